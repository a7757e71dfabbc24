/*
 * Drives a MariaDB server for the database tests through a script, the mariadb command-line client
 * and process signals. Statements from the tests run as the operating system's user, while the
 * settings handed to the program name the account verlun_test with its password from a file. A
 * held lock and a stopped server last as long as their object: the constructor waits or signals,
 * and the destructor undoes it.
 */
#include "tests/records/db/dbserver_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/cp1251.h"
#include "tests/support/testhome.h"

namespace vz::test {

namespace {

std::string OsUser() {
  const passwd* pw = ::getpwuid(::getuid());
  return pw ? pw->pw_name : "root";
}

// A quote inside the text closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

std::string DbServerScript() { return std::string(VZ_SOURCE_DIR) + "/tools/dbserver"; }
std::string SchemaFile(const std::string& schema) {
  return std::string(VZ_SOURCE_DIR) + "/records/schema/" + schema + ".sql";
}

std::string DbServer::Password() const {
  std::ifstream in(PasswordFile());
  std::string line;
  std::getline(in, line);
  return line;
}

// The statements reach the client through a file, so they need no shell quoting. Error output is
// mixed into the result; a failure marks the test as failed but still returns the text.
std::string DbServer::Sql(const std::string& database, const std::string& statements) const {
  static int counter = 0;
  const std::string file = TestHome() + "/sql-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".sql";
  {
    // The block closes the stream, so the file is complete before the client reads it.
    std::ofstream out(file, std::ios::binary);
    out << Utf8ToCp1251(statements);
  }
  std::string command = "mariadb --no-defaults --socket=" + ShellQuoted(Socket()) + " --user=" + ShellQuoted(OsUser()) +
                        " --batch --skip-column-names --default-character-set=cp1251 ";
  if (!database.empty()) command += ShellQuoted(database) + " ";
  command += "< " + ShellQuoted(file) + " 2>&1";
  std::string output;
  const int rc = RunCommand(command, &output);
  std::remove(file.c_str());
  EXPECT_EQ(rc, 0) << "mariadb client: " << Cp1251ToUtf8(output) << "\nfor: " << statements;
  return Cp1251ToUtf8(output);
}

std::string DbServer::FreshDatabase(const std::string& schema) const {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "t_";
  for (char c : std::string(info ? info->test_suite_name() : "x") + "_" + (info ? info->name() : "y")) {
    name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  }
  // The server allows names of 64 characters. A longer one keeps its first 50 and gets a hash of
  // the whole name, at most 56 in all, so tests with the same beginning stay apart.
  if (name.size() > 60) name = name.substr(0, 50) + "_" + std::to_string(std::hash<std::string>{}(name) % 100000);
  std::ifstream in(SchemaFile(schema), std::ios::binary);
  std::stringstream tables;
  tables << in.rdbuf();
  Sql("", "DROP DATABASE IF EXISTS `" + name + "`; CREATE DATABASE `" + name +
              "` CHARACTER SET cp1251 COLLATE cp1251_general_ci;"
              " GRANT SELECT, INSERT, UPDATE, DELETE ON `" + name + "`.* TO 'verlun_test'@'localhost';");
  Sql(name, tables.str());
  return name;
}

DbConnectionSettings DbServer::Settings(const std::string& database) const {
  DbConnectionSettings s;
  s.server = "localhost";
  s.socket = Socket();
  s.database = database;
  s.user = "verlun_test";
  s.password = Password();
  return s;
}

// Gives 0 when the file is missing or holds no number.
pid_t DbServer::Pid() const {
  std::ifstream in(folder + "/mysqld.pid");
  long pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

// Table locks and transactions end with their session, so one client runs the statements and then
// sleeps in the same connection.
HeldLock::HeldLock(const DbServer& server, const std::string& database, const std::string& statements)
    : server_(server) {
  static int counter = 0;
  marker_ = "held_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  const std::string script = statements + "; SELECT SLEEP(90) AS " + marker_ + ";";
  const std::string socket = "--socket=" + server.Socket();
  const std::string user = "--user=" + OsUser();
  std::vector<std::string> args = {"mariadb", "--no-defaults", socket, user, "--batch", database, "-e", script};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  if (::posix_spawnp(&pid_, "mariadb", &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&files);
  if (pid_ < 0) return;
  // The client sleeps once its statements ran: its connection shows the marker.
  for (int i = 0; i < 300 && connection_.empty(); ++i) {
    // This query's own text holds the marker too; the condition on STATE keeps it out of the
    // result. The wait is about 15 s, 300 looks 50 ms apart, plus the queries' time.
    std::string id = server_.Sql("", "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE '%AS " +
                                         marker_ + "%' AND STATE='User sleep'");
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    if (!id.empty()) connection_ = id;
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

HeldLock::~HeldLock() {
  if (pid_ < 0) return;
  // The client may have ended by itself, its sleep over.
  if (!connection_.empty()) {
    // Ends the session on the server itself, since the lock belongs to it and not to the client
    // process.
    RunCommand("mariadb --no-defaults --socket=" + ShellQuoted(server_.Socket()) + " --user=" +
               ShellQuoted(OsUser()) + " -e " + ShellQuoted("KILL CONNECTION " + connection_) + " >/dev/null 2>&1");
  }
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

StoppedServer::StoppedServer(const DbServer& server, int limitSeconds) : pid_(server.Pid()) {
  // A pid of 0 or below would address process groups, so it is refused before the signal.
  if (pid_ <= 0 || ::kill(pid_, SIGSTOP) != 0) {
    pid_ = 0;
    return;
  }
  // Wakes the server after the limit even while the test's own thread is blocked waiting for it.
  watchdog_ = std::thread([this, limitSeconds] {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::seconds(limitSeconds), [this] { return done_; });
    ::kill(pid_, SIGCONT);
  });
}

StoppedServer::~StoppedServer() {
  if (pid_ <= 0) return;
  {
    // Setting the flag under the mutex keeps the wake-up from falling between the watchdog's check
    // and its wait.
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  watchdog_.join();
  ::kill(pid_, SIGCONT);
}

// The folder is read from the environment at the first call and kept; it is empty when the
// variable is unset.
const DbServer& SharedServer() {
  static const DbServer server{[] {
    const char* dir = std::getenv("VZ_TEST_DB_DIR");
    return std::string(dir ? dir : "");
  }()};
  return server;
}

}  // namespace vz::test
