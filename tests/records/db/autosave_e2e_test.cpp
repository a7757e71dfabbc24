// "Старт" and "Стоп" of the real main frame on the simulated board with
// saving to the database on: the autosave parts of the recording entered
// into the autosave database of a server of the test's own; with that
// server stopped, one message, the parts intact and the program going on;
// with the server back, the next recording's series entered. A server that
// accepts but does not answer, or a lock that another client holds, costs
// "Стоп" a bounded wait, and the recording's files are finished before the
// series goes to the server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/profile.h"
#include "records/dbsettings.h"
#include "records/odbcdatabase.h"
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

  // "Старт" and a recording of three parts or more, through the frame's commands.
  void StartAndRecord() {
    frame->UpdateCommandUI();
    frame->CommandAction(vz::res::ID_START)->trigger();
    ASSERT_TRUE(frame->m_bAcquiring) << "enabled " << frame->CommandAction(vz::res::ID_START)->isEnabled() << " "
                                     << (messages.Texts().empty() ? "" : messages.Texts()[0]);
    frame->Live().processor.recordsPerPart = 16;
    for (int t = 0; t < 80; ++t) Tick(6);
  }
  // "Стоп" through its command; stopSeconds tells how long it took.
  void Stop() {
    frame->UpdateCommandUI();
    const auto start = std::chrono::steady_clock::now();
    frame->CommandAction(vz::res::ID_STOP)->trigger();
    stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QApplication::processEvents();
    EXPECT_FALSE(frame->m_bAcquiring);
    clock.Advance(2000);  // the next recording's parts are named for a later second
  }
  // "Старт", a recording of three parts or more, "Стоп".
  void Record() {
    ASSERT_NO_FATAL_FAILURE(StartAndRecord());
    Stop();
  }
  // The parts of `before` are still there, unchanged, and the last
  // recording added three parts or more.
  void ExpectPartsKept(const std::map<std::string, std::string>& before) {
    const auto after = Parts();
    EXPECT_GE(after.size(), before.size() + 3);
    for (const auto& [name, bytes] : before) {
      ASSERT_TRUE(after.count(name)) << name;
      EXPECT_EQ(after.at(name), bytes) << name;
    }
  }
  // The one message of a series that did not go in, holding `reason`.
  void ExpectOneSeriesMessage(const std::string& reason) {
    ASSERT_EQ(messages.Texts().size(), 1u) << (messages.Texts().empty() ? "" : messages.Texts()[1]);
    EXPECT_NE(messages.Texts()[0].find("не внесена в базу данных"), std::string::npos) << messages.Texts()[0];
    EXPECT_NE(messages.Texts()[0].find(reason), std::string::npos) << messages.Texts()[0];
    EXPECT_TRUE(frame->m_bAnalysisMode) << "the program goes on in analysis mode";
  }
  std::map<std::string, std::string> Parts() const {
    std::map<std::string, std::string> parts;
    std::error_code ec;
    for (fs::directory_iterator it(vz::MapPath(dir), ec), end; !ec && it != end; it.increment(ec))
      parts[it->path().filename().string()] = FileText(it->path());
    return parts;
  }
  std::string Sql(const std::string& s) { return server.Sql("verlun_series", s); }

  static vz::test::DbServer server;
  const std::string dir = "D:\\SeriesRun";
  double stopSeconds = 0;
};

// "Стоп" waits for the database server about 15 s at most; the bound leaves
// room for a loaded machine. A stopped server goes on by itself after
// kServerStopLimit seconds, so that a wait without limit ends too.
constexpr double kStopBoundSeconds = 20;
constexpr int kServerStopLimit = 60;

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

// Another client holds a lock on what the series needs: "Стоп" gives up
// after a bounded wait with the series' one message, enters nothing of the
// series, and keeps the parts; once the lock is gone the next series goes in.
TEST_F(AutoSaveSeriesRun, ALockHeldByAnotherClientCostsStopABoundedWaitAndOneMessage) {
  struct Case {
    const char* what;
    const char* statements;
  };
  const Case cases[] = {
      {"the part table locked for writing", "LOCK TABLES DEFECT_FULL WRITE"},
      {"the part table's rows locked in a transaction", "BEGIN; SELECT * FROM DEFECT_FULL FOR UPDATE"},
      {"the tables that the lookups read, locked for writing",
       "LOCK TABLES OPERATOR WRITE, TUBE WRITE, ECP WRITE, SYSCONF WRITE, POROGI WRITE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.Clear();
    const auto before = Parts();
    const std::string rows = Sql("SELECT COUNT(*) FROM DEFECT_FULL");
    {
      vz::test::HeldLock lock(server, "verlun_series", c.statements);
      ASSERT_TRUE(lock.Held());
      ASSERT_NO_FATAL_FAILURE(Record());
      EXPECT_LT(stopSeconds, kStopBoundSeconds);
    }
    ExpectOneSeriesMessage("Lock wait timeout");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM DEFECT_FULL"), rows);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM DEFECT"), "0\n");
    ExpectPartsKept(before);
  }
  messages.Clear();
  ASSERT_NO_FATAL_FAILURE(Record());
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM DEFECT"), "1\n");
}

// A server that accepts connections but answers nothing (here stopped with
// SIGSTOP), whether "Стоп" finds the connection of an earlier series open
// or has to open one: a bounded wait and the series' one message, the parts
// kept; with the server answering again the next series goes in.
TEST_F(AutoSaveSeriesRun, AServerThatStopsAnsweringCostsStopABoundedWaitAndOneMessage) {
  for (const bool connected : {false, true}) {
    SCOPED_TRACE(connected ? "connection open from the series before" : "no connection yet");
    if (connected) {
      messages.Clear();
      ASSERT_NO_FATAL_FAILURE(Record());
      ASSERT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
    }
    messages.Clear();
    const auto before = Parts();
    {
      vz::test::StoppedServer stopped(server, kServerStopLimit);
      ASSERT_TRUE(stopped.Stopped());
      ASSERT_NO_FATAL_FAILURE(Record());
      EXPECT_LT(stopSeconds, kStopBoundSeconds);
    }
    ExpectOneSeriesMessage("Lost connection");
    ExpectPartsKept(before);
  }
  messages.Clear();
  ASSERT_NO_FATAL_FAILURE(Record());
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM DEFECT"), "2\n");
}

// While "Стоп" waits for the server, the recording's files already hold
// their final headers: the configuration that changed during the
// recording is in them, and nothing of them changes after the wait.
TEST_F(AutoSaveSeriesRun, TheRecordingsFilesAreFinishedBeforeTheSeriesGoesToTheServer) {
  const std::vector<std::string> files = {"c:\\verluntemp.tmp", "C:\\datavrn.vrn", "C:\\autodata.vrn"};
  std::map<std::string, std::string> during;
  {
    vz::test::HeldLock lock(server, "verlun_series", "LOCK TABLES DEFECT_FULL WRITE");
    ASSERT_TRUE(lock.Held());
    ASSERT_NO_FATAL_FAILURE(StartAndRecord());
    host.config.Porogi.PrPorogY += 7;
    // The watcher asks on a connection of its own, opened beforehand: a
    // client started for every look takes too long on a busy machine to
    // see the program's wait for the lock (a few seconds at most).
    vz::OdbcDatabase look;
    ASSERT_NO_THROW(look.Open(vz::BuildConnectText(server.Settings("verlun_series")), true, 5));
    std::atomic<bool> done{false};
    std::thread watcher([&] {
      const vz::DbStatement waiting{"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE "
                                    "USER='verlun_test' AND STATE='Waiting for table metadata lock'",
                                    {}};
      try {
        while (!done) {
          const vz::DbResult r = look.Execute(waiting);
          if (!r.rows.empty() && r.rows[0][0].value_or("0") != "0") {
            for (const std::string& f : files) during[f] = FileText(vz::MapPath(f));
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      } catch (const vz::DbError& e) {
        ADD_FAILURE() << "the watcher's connection failed: " << e.what();
      }
    });
    Stop();
    done = true;
    watcher.join();
  }
  ASSERT_EQ(during.size(), files.size()) << "the program never waited for the lock";
  for (const std::string& f : files) {
    const std::string final = FileText(vz::MapPath(f));
    EXPECT_GT(final.size(), 0u) << f;
    EXPECT_TRUE(during.at(f) == final) << f << ": " << during.at(f).size() << " bytes then, " << final.size() << " now";
  }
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
