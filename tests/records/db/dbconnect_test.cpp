// The connection to a database server as an administrator meets it: with
// the driver manager's trace switched on, the trace holds the program's
// statements and no piece of the password; settings that cannot go into
// the connection text are refused with a message that names them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp1251.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "records/dbconnection.h"
#include "tests/records/db/dbserver_support.h"
#include "tests/support/testhome.h"

namespace {

namespace fs = std::filesystem;
using vz::test::SharedServer;

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<DbResultRecord> SmallRecord(int tube) {
  auto r = std::make_unique<DbResultRecord>();
  vz::CopyToField(r->plan.Operator, "Иванов");
  r->plan.OborNomTrubi = tube;
  r->hardware.AdcChannels = 5;
  r->hardware.DopChan = 1;
  r->hardware.GeneralUsil = 4;
  r->hardware.DopChanUsil = 16;
  r->hardware.AdcFreq = 150;
  r->scale = 10;
  r->fileName = "d:\\data\\t" + std::to_string(tube) + ".fdr";
  r->time = std::tm{};
  r->time.tm_year = 126;
  r->time.tm_mday = 1;
  return r;
}

class DbConnect : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(SharedServer().folder.empty()) << "the database server fixture did not run";
    name = SharedServer().FreshDatabase("results");
  }
  std::string Sql(const std::string& s) { return SharedServer().Sql(name, s); }

  std::string name;
  vz::MessageRecorder messages;
};

// The pieces of eight bytes of `secret` that `text` holds (shorter pieces
// of a hexadecimal password would also be met in the trace's handles).
std::vector<std::string> PiecesOf(const std::string& secret, const std::string& text) {
  std::vector<std::string> found;
  for (size_t i = 0; i + 8 <= secret.size(); ++i)
    if (text.find(secret.substr(i, 8)) != std::string::npos) found.push_back(secret.substr(i, 8));
  return found;
}

// The administrator switches the trace on in odbcinst.ini: the trace shows
// the connection and the statements, and no piece of the password, also of
// one that holds ";" and braces (the driver manager hides a password only
// up to its first ";", so such a connection is left out of the trace).
TEST_F(DbConnect, TheDriverManagersTraceHoldsNoPieceOfThePassword) {
  const fs::path dir = fs::path(vz::test::TestHome()) / "odbc-trace";
  fs::create_directories(dir);
  const fs::path log = dir / "sql.log";
  {
    std::ofstream ini(dir / "odbcinst.ini", std::ios::binary);
    ini << "[ODBC]\nTrace=Yes\nTraceFile=" << log.string() << "\n\n" << FileText(vz::ProgramDir() / "odbcinst.ini");
  }
  const char* before = std::getenv("ODBCSYSINI");
  const std::string kept = before ? before : "";
  ::setenv("ODBCSYSINI", dir.c_str(), 1);

  const std::string odd = "Xk7;Qz}9{Wm;Lp5";
  Sql("CREATE USER IF NOT EXISTS 'odd_trace'@'localhost' IDENTIFIED BY '" + odd + "'; GRANT SELECT, INSERT ON `" +
      name + "`.* TO 'odd_trace'@'localhost'");
  struct Case {
    const char* what;
    std::string user;
    std::string password;
    bool connectionTraced;
  };
  const Case cases[] = {{"the account's own password", "verlun_test", SharedServer().Password(), true},
                        {"a password with ';' and braces", "odd_trace", odd, false}};
  int tube = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log);
    vz::CDbConnection db;
    vz::DbConnectionSettings s = SharedServer().Settings(name);
    s.user = c.user;
    s.password = c.password;
    db.SetSettings(vz::DbKind::Results, s);
    const auto record = SmallRecord(tube++);
    EXPECT_GT(db.AddFullRecord(*record), 0) << db.LastErrorText();
    db.Close(vz::DbKind::Results);
    const std::string trace = FileText(log);
    EXPECT_NE(trace.find("INSERT INTO `MAIN`"), std::string::npos) << "the statements are traced";
    EXPECT_EQ(trace.find("SQLDriverConnect") != std::string::npos, c.connectionTraced);
    EXPECT_EQ(trace.find("PASSWORD="), std::string::npos);
    EXPECT_EQ(PiecesOf(c.password, trace), std::vector<std::string>{});
  }
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
  Sql("DROP USER 'odd_trace'@'localhost'");
  if (before) ::setenv("ODBCSYSINI", kept.c_str(), 1);
  else ::unsetenv("ODBCSYSINI");
}

// A setting of the profile or the password file that holds a NUL byte, or
// that makes the connection text longer than 32,767 bytes, is refused
// before anything is sent: the message names the setting, nothing connects.
TEST_F(DbConnect, ASettingThatCannotGoIntoTheConnectionTextIsRefusedByName) {
  const std::string nul("ab\0cd", 5);
  const std::string huge(40000, 'a');
  struct Case {
    const char* key;       // the profile key, or nullptr for the password file
    std::string value;
    const char* named;     // what the message names
    const char* problem;   // and what it says of it
  };
  const Case cases[] = {
      {"Server", nul, "\"Server\"", "нулевой байт"},
      {"Socket", nul, "\"Socket\"", "нулевой байт"},
      {"Database", nul, "\"Database\"", "нулевой байт"},
      {"User", nul, "\"User\"", "нулевой байт"},
      {nullptr, nul, "autosave-database.pwd", "нулевой байт"},
      {"Server", huge, "\"Server\"", "32767"},
      {"Socket", huge, "\"Socket\"", "32767"},
      {"Database", huge, "\"Database\"", "32767"},
      {"User", huge, "\"User\"", "32767"},
      {nullptr, huge, "autosave-database.pwd", "32767"},
  };
  const fs::path passwordFile = vz::ConfigDir() / "autosave-database.pwd";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key ? c.key : "password") + (c.value.size() > 5 ? " too long" : " with NUL"));
    vz::DbConnectionSettings s = SharedServer().Settings("verlun_autosave");
    ASSERT_TRUE(vz::SaveDbSettings(vz::AppProfile(), vz::DbKind::AutoSave, s));
    if (c.key) {
      ASSERT_TRUE(vz::AppProfile().WriteString("AutoSaveDatabase", c.key, c.value));
    } else {
      std::ofstream out(passwordFile, std::ios::binary | std::ios::trunc);
      out << c.value << "\n";
    }
    vz::CDbConnection db;
    db.SetSettings(vz::DbKind::AutoSave, vz::LoadDbSettings(vz::AppProfile(), vz::DbKind::AutoSave));
    bool ran = false;
    EXPECT_LT(db.RunSave(vz::DbKind::AutoSave, [&] { ran = true; return 0; }), 0);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(db.IsOpen(vz::DbKind::AutoSave));
    const std::string& text = db.LastErrorText();
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    EXPECT_NE(text.find(c.problem), std::string::npos) << text;
    EXPECT_NE(text.find(c.key ? "[AutoSaveDatabase]" : "autosave-database.pwd"), std::string::npos) << text;
  }
  // Values that are each short but together too long: the longest is named.
  vz::DbConnectionSettings s = SharedServer().Settings("verlun_autosave");
  s.database = std::string(17000, 'd');
  s.user = std::string(17001, 'u');
  vz::CDbConnection db;
  db.SetSettings(vz::DbKind::AutoSave, s);
  EXPECT_LT(db.RunSave(vz::DbKind::AutoSave, [] { return 0; }), 0);
  EXPECT_NE(db.LastErrorText().find("\"User\""), std::string::npos) << db.LastErrorText();
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
}

}  // namespace
