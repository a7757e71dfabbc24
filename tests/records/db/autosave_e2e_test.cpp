// "Старт" and "Стоп" of the real main frame on the simulated board with
// saving to the database on: the autosave parts of the recording entered
// into the autosave database of a server of the test's own; with that
// server stopped, one message, the parts intact and the program going on;
// with the server back, the next recording's series entered.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/profile.h"
#include "records/dbsettings.h"
#include "resources/resource.h"
#include "tests/app/ui/liveframe_fixture.h"
#include "tests/records/db/dbserver_support.h"
#include "tests/support/testhome.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AutoSaveSeriesRun : public LiveFrameTest {
 protected:
  static void SetUpTestSuite() {
    server.folder = vz::test::TestHome() + "/series-server";
    std::string out;
    ASSERT_EQ(vz::test::RunCommand(Start() + " 2>&1", &out), 0) << out;
  }
  static void TearDownTestSuite() {
    vz::test::RunCommand(vz::test::DbServerScript() + " stop '" + server.folder + "'");
  }
  static std::string Start() {
    return vz::test::DbServerScript() + " start '" + server.folder + "' verlun_test '" + server.PasswordFile() +
           "' verlun_series='" + vz::test::SchemaFile("autosave") + "'";
  }

  void SetUp() override {
    cfg.CompressV = 3;
    for (auto& e : cfg.Calibration[0]) e = {0, 0, 1000, 0};
    cfg.DopChan.DopKoef = 1000;
    ASSERT_NO_FATAL_FAILURE(SetUpBoardAndFrame(true));
    // The program waits in analysis mode, as after start-up.
    frame->m_bBoardInit = 1;
    frame->OnAnalysisMode();
    autoSave.AutoSaveUse = 1;
    autoSave.AutoSaveUseMySQL = 1;
    autoSave.AutoSaveCompression = 2;
    autoSave.AutoSaveCompressionAuto = 0;
    host.autoSaveDir = dir;
    fs::remove_all(vz::MapPath(dir));
    // The connection settings as the operator leaves them, the password in its own file.
    vz::DbConnectionSettings s = server.Settings("verlun_series");
    ASSERT_TRUE(vz::SaveDbSettings(vz::AppProfile(), vz::DbKind::AutoSave, s));
    server.Sql("verlun_series", "DELETE FROM MAIN; DELETE FROM DEFECT; DELETE FROM DEFECT_FULL; DELETE FROM TUBE; "
                                "DELETE FROM OPERATOR; DELETE FROM ECP; DELETE FROM SYSCONF; DELETE FROM POROGI;");
  }
  void TearDown() override {
    StopFrame();
    ReleaseFrame();
  }

  // "Старт", a recording of three parts or more, "Стоп", through the frame's commands.
  void Record() {
    frame->UpdateCommandUI();
    frame->CommandAction(vz::res::ID_START)->trigger();
    ASSERT_TRUE(frame->m_bAcquiring) << "enabled " << frame->CommandAction(vz::res::ID_START)->isEnabled() << " "
                                     << (messages.Texts().empty() ? "" : messages.Texts()[0]);
    frame->Live().processor.recordsPerPart = 16;
    for (int t = 0; t < 80; ++t) Tick(6);
    frame->UpdateCommandUI();
    frame->CommandAction(vz::res::ID_STOP)->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(frame->m_bAcquiring);
    clock.Advance(2000);  // the next recording's parts are named for a later second
  }
  std::map<std::string, std::string> Parts() const {
    std::map<std::string, std::string> parts;
    for (const auto& e : fs::directory_iterator(vz::MapPath(dir))) parts[e.path().filename().string()] = FileText(e.path());
    return parts;
  }
  std::string Sql(const std::string& s) { return server.Sql("verlun_series", s); }

  static vz::test::DbServer server;
  const std::string dir = "D:\\SeriesRun";
};

vz::test::DbServer AutoSaveSeriesRun::server;

TEST_F(AutoSaveSeriesRun, StopEntersTheSeriesAndAStoppedServerCostsNothingButOneMessage) {
  ASSERT_NO_FATAL_FAILURE(Record());
  const auto first = Parts();
  ASSERT_GE(first.size(), 3u);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM DEFECT_FULL"), std::to_string(first.size()) + "\n");
  EXPECT_EQ(Sql("SELECT no_defect_records FROM DEFECT"), std::to_string(first.size()) + "\n");
  // The chain: the DEFECT row names the first part, each row the part after it.
  EXPECT_EQ(Sql("SELECT f.Defect_datafile LIKE '%" + first.begin()->first + "' FROM DEFECT d JOIN DEFECT_FULL f "
                "ON f.id=d.defect_full"),
            "1\n");
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM DEFECT_FULL WHERE Last_entry=0"), "1\n");
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM MAIN m JOIN TUBE t ON t.id=m.tube JOIN ECP e ON e.id=m.ECP "
                "JOIN SYSCONF s ON s.id=m.sysconf"),
            "1\n");

  // The server stops before the next "Стоп".
  vz::test::RunCommand(vz::test::DbServerScript() + " stop '" + server.folder + "'");
  ASSERT_NO_FATAL_FAILURE(Record());
  ASSERT_EQ(messages.Texts().size(), 1u) << messages.Texts()[0] << "|" << messages.Texts()[1];
  EXPECT_NE(messages.Texts()[0].find("не внесена в базу данных"), std::string::npos) << messages.Texts()[0];
  EXPECT_TRUE(frame->m_bAnalysisMode) << "the program goes on in analysis mode";
  const auto second = Parts();
  EXPECT_GE(second.size(), first.size() + 3);
  for (const auto& [name, bytes] : first) EXPECT_EQ(second.at(name), bytes) << name;

  // With the server back, the next "Стоп" enters its own series.
  std::string out;
  ASSERT_EQ(vz::test::RunCommand(Start() + " 2>&1", &out), 0) << out;
  messages.Clear();
  ASSERT_NO_FATAL_FAILURE(Record());
  EXPECT_TRUE(messages.Texts().empty());
  const auto third = Parts();
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM DEFECT"), "2\n");
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM DEFECT_FULL"),
            std::to_string(first.size() + third.size() - second.size()) + "\n");
}

// The rows of a recording carry the tube recorded: the operator types the
// next tube into the toolbar while the tube still passes.
TEST_F(AutoSaveSeriesRun, TheRowsCarryTheTubeRecordedNotTheOneTypedMeanwhile) {
  frame->m_pTubeNumberEdit->setText("41");
  frame->m_pControlNumberEdit->setText("7");
  frame->UpdateCommandUI();
  frame->CommandAction(vz::res::ID_START)->trigger();
  ASSERT_TRUE(frame->m_bAcquiring);
  frame->Live().processor.recordsPerPart = 16;
  for (int t = 0; t < 40; ++t) Tick(6);
  frame->UpdateCommandUI();
  ASSERT_TRUE(frame->m_pTubeNumberEdit->isEnabled());
  frame->m_pTubeNumberEdit->selectAll();
  QTest::keyClicks(frame->m_pTubeNumberEdit, "50");
  frame->m_pControlNumberEdit->selectAll();
  QTest::keyClicks(frame->m_pControlNumberEdit, "9");
  for (int t = 0; t < 40; ++t) Tick(6);
  frame->CommandAction(vz::res::ID_STOP)->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
  EXPECT_EQ(Sql("SELECT Tube_no, Control_no FROM TUBE"), "41\t7\n");
}

// The password lives in its own file, readable by the user alone, and
// nowhere in the profile, the server's logs or any process's arguments.
TEST_F(AutoSaveSeriesRun, ThePasswordIsKeptOnlyInItsOwnFile) {
  ASSERT_NO_FATAL_FAILURE(Record());
  const std::string password = server.Password();
  ASSERT_FALSE(password.empty());
  EXPECT_EQ(FileText(vz::ProfilePath()).find(password), std::string::npos);
  EXPECT_NE(FileText(vz::ProfilePath()).find("[AutoSaveDatabase]"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((vz::ConfigDir() / "autosave-database.pwd").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(vz::LoadDbSettings(vz::AppProfile(), vz::DbKind::AutoSave).password, password);
  for (const auto& e : fs::directory_iterator(server.folder)) {
    if (e.path().extension() == ".log") {
      EXPECT_EQ(FileText(e.path()).find(password), std::string::npos) << e.path();
    }
  }
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string args = FileText(e.path() / "cmdline");
    EXPECT_EQ(args.find(password), std::string::npos) << e.path();
  }
  // No driver trace is asked for.
  EXPECT_EQ(FileText(vz::ProgramDir() / "odbcinst.ini").find("Trace"), std::string::npos);
  // The default password is not kept at all.
  vz::DbConnectionSettings s = vz::LoadDbSettings(vz::AppProfile(), vz::DbKind::AutoSave);
  s.password = "mopren_sak";
  ASSERT_TRUE(vz::SaveDbSettings(vz::AppProfile(), vz::DbKind::AutoSave, s));
  EXPECT_FALSE(fs::exists(vz::ConfigDir() / "autosave-database.pwd"));
  EXPECT_EQ(vz::LoadDbSettings(vz::AppProfile(), vz::DbKind::AutoSave).password, "mopren_sak");
}

}  // namespace
