#include "tests/records/db/dbserver_support.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/cp1251.h"
#include "tests/support/testhome.h"

namespace vz::test {

namespace {

std::string OsUser() {
  const passwd* pw = ::getpwuid(::getuid());
  return pw ? pw->pw_name : "root";
}

std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = ::pclose(pipe);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

std::string DbServer::Sql(const std::string& database, const std::string& statements) const {
  static int counter = 0;
  const std::string file = TestHome() + "/sql-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".sql";
  {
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

const DbServer& SharedServer() {
  static const DbServer server{[] {
    const char* dir = std::getenv("VZ_TEST_DB_DIR");
    return std::string(dir ? dir : "");
  }()};
  return server;
}

}  // namespace vz::test
