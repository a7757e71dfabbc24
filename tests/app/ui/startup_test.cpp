// Start-up of the application object: with no board library the board
// messages are shown and the main window still comes up, in analysis mode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "acquisition/vxdtest.h"
#include "app/aboutversion.h"
#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "app/userrights.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/zazorunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/usergroups.h"
#include "resources/resource.h"
#include "settings/settingshooks.h"
#include "settings/sysconfiguration.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/board/simboard.h"
#include "tests/support/testhome.h"

namespace {

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
  }
  void TearDown() override {
    theApp.DeleteMainFrame();
    theApp.m_boardLibraryPath.clear();
  }
  // Start-up as on a machine without the board library.
  void WithoutBoardLibrary() {
    theApp.m_boardLibraryPath =
        std::filesystem::path(vz::test::TestHome()) / "no-board" / "liblcomp.so";
  }
  vz::MessageRecorder messages_;
};

TEST_F(StartUpTest, WithoutBoardShowsTheBoardMessagesAndTheMainWindow) {
  WithoutBoardLibrary();
  ASSERT_TRUE(theApp.InitInstance({}));
  CMainFrame* frame = theApp.m_pMainFrame;
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(messages_.Texts(),
            (std::vector<std::string>{"CallCreateInstance failed.Карта занята другим приложением",
                                      "Ошибка! Плата не сконфигурирована!"}));
  EXPECT_EQ(frame->m_bBoardInit2, 0);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(theApp.m_nCmdShow, 3);  // fresh profile: maximised
  EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(frame->m_bAnalysisMode, 1);
  EXPECT_EQ(frame->m_bAcquiring, 0);
  // Analysis mode: "Стоп" disabled, the protocol command available.
  EXPECT_FALSE(frame->CommandAction(vz::res::ID_STOP)->isEnabled());
  EXPECT_TRUE(frame->CommandAction(vz::res::ID_FILE_PRINT)->isEnabled());
}

TEST_F(StartUpTest, WithTheSimulatedBoardTheBoardIsSetUpSilently) {
  ASSERT_TRUE(theApp.InitInstance({}));
  CMainFrame* frame = theApp.m_pMainFrame;
  EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
  EXPECT_EQ(frame->m_bBoardInit2, 1);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->m_bAnalysisMode, 1);
  EXPECT_TRUE(frame->CommandAction(vz::res::ID_START)->isEnabled());
}

// "Выход" while acquiring: the acquisition is stopped first (its recording
// completed), then the destroy handler removes the temporary files; the
// automatic data file stays; the exit code is 18.
TEST_F(StartUpTest, ExitWhileAcquiringStopsFirstAndCleansUp) {
  ASSERT_TRUE(theApp.InitInstance({}));
  CMainFrame* frame = theApp.m_pMainFrame;
  ASSERT_EQ(frame->m_bBoardInit2, 1);
  frame->OnCommand(vz::res::ID_START);
  ASSERT_EQ(frame->m_bAcquiring, 1) << (messages_.Texts().empty() ? "" : messages_.Texts()[0]);
  ASSERT_TRUE(std::filesystem::exists(vz::MapPath("c:\\verluntemp.tmp")));
  frame->OnCommand(vz::res::ID_APP_EXIT_VERLUN);
  EXPECT_EQ(frame->m_bAcquiring, 0);
  EXPECT_EQ(frame->ExitCode(), 18);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_FALSE(std::filesystem::exists(vz::MapPath("c:\\verluntemp.tmp")));
  EXPECT_FALSE(std::filesystem::exists(vz::MapPath("C:\\datavrn.vrn")));
  EXPECT_FALSE(std::filesystem::exists(vz::MapPath("C:\\compdata.vrn")));
  EXPECT_TRUE(std::filesystem::exists(vz::MapPath("C:\\autodata.vrn")));
}

TEST_F(StartUpTest, SettingsFrameExistsAndMetrologyFollowsTheCommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    bool metrology;
  };
  const Case cases[] = {{{}, false}, {{"-metrology"}, true}, {{"-METR"}, false}};
  for (const Case& c : cases) {
    WithoutBoardLibrary();
    ASSERT_TRUE(theApp.InitInstance(c.arguments));
    CMainFrame* frame = theApp.m_pMainFrame;
    ASSERT_NE(frame->m_pSysPropertyFrame, nullptr);
    ASSERT_NE(frame->m_pSysPropertyFrame->Sheet(), nullptr);
    EXPECT_EQ(frame->m_pSysPropertyFrame->Sheet()->MetrologyMode(), c.metrology)
        << theApp.m_strCmdLine;
    theApp.DeleteMainFrame();
  }
}

TEST_F(StartUpTest, RightsFromTheGroupDatabase) {
  WithoutBoardLibrary();
  ASSERT_TRUE(theApp.InitInstance({}));
  const int expected =
      vz::AdministratorFlagFromGroupList(vz::JoinGroupList(vz::CurrentUserGroups()));
  EXPECT_EQ(theApp.m_pMainFrame->m_bAdministrator, expected);
  EXPECT_EQ(CMainFrame::GetUserGroups(), vz::JoinGroupList(vz::CurrentUserGroups()));
  // The centring page follows the rights as a whole.
  EXPECT_EQ(theApp.m_pMainFrame->m_pSysPropertyFrame->Sheet()->m_CentreDlg.isEnabled(),
            expected == 1);
}

TEST_F(StartUpTest, StoredShowStateIsUsed) {
  ASSERT_TRUE(vz::AppProfile().WriteInt("MainFrame", "WinState", 1));
  WithoutBoardLibrary();
  ASSERT_TRUE(theApp.InitInstance({"-metrology"}));
  EXPECT_EQ(theApp.m_nCmdShow, 1);
  EXPECT_TRUE(theApp.m_pMainFrame->isVisible());
  EXPECT_FALSE(theApp.m_pMainFrame->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(theApp.m_strCmdLine, "-metrology");
}

// The windows the profile records as open come back at start-up, and the
// settings sheet has designed its filters, whether its frame is shown or
// kept hidden (filtered channels would otherwise run unfiltered).
TEST_F(StartUpTest, WindowsRestoredFromTheProfileAndFiltersDesigned) {
  struct Key {
    const char* section;
    const char* key;
    int value;
  };
  struct Case {
    const char* name;
    std::vector<Key> profile;
    bool settingsShown;
    bool plane1;
    int mainTaps, dopTaps;
  };
  const Case cases[] = {
      {"empty profile", {}, true, true, 448, 448},
      {"complex plane 2 recorded as open is not restored",
       {{"MainFrame", "CexUwOpened 2", 1}}, true, true, 448, 448},
      {"settings frame closed at the last exit",
       {{"MainFrame", "SysPropFrameOpened", 0}}, false, true, 448, 448},
      {"plane 1 closed, band-pass main filter",
       {{"MainFrame", "CexUwOpened 1", 0}, {"CompressSysConfiguration", "HighPassVkl", 1}},
       true, false, 476, 448},
      {"all filters off", {{"CompressSysConfiguration", "LowPassVkl", 0},
                           {"CompressSysConfiguration", "ZazorPassVkl", 0}},
       true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    for (const Key& k : c.profile) ASSERT_TRUE(vz::AppProfile().WriteInt(k.section, k.key, k.value));
    WithoutBoardLibrary();
    ASSERT_TRUE(theApp.InitInstance({}));
    CMainFrame* frame = theApp.m_pMainFrame;
    ASSERT_NE(frame->m_pSysPropertyFrame, nullptr);
    EXPECT_EQ(frame->m_pSysPropertyFrame->isVisible(), c.settingsShown);
    EXPECT_EQ(frame->m_pCexUnwrapper[1] != nullptr, c.plane1);
    if (c.plane1) {
      EXPECT_TRUE(frame->m_pCexUnwrapper[1]->isVisible());
    }
    for (int n = 2; n <= 4; ++n) EXPECT_EQ(frame->m_pCexUnwrapper[n], nullptr) << n;
    ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
    EXPECT_TRUE(frame->m_pTimeUnwrapper->isVisible());
    auto config = std::make_unique<SysConfiguration>();
    frame->m_pSysPropertyFrame->Sheet()->GetSysConfig(*config);
    EXPECT_EQ(config->Filter.MainTaps, c.mainTaps);
    EXPECT_EQ(config->Filter.DopTaps, c.dopTaps);
    EXPECT_EQ(config->Filter.MainInterleave > 0, c.mainTaps > 0);
    // The board messages, nothing else.
    EXPECT_EQ(messages_.Texts(),
              (std::vector<std::string>{"CallCreateInstance failed.Карта занята другим приложением",
                                        "Ошибка! Плата не сконфигурирована!"}));
    messages_.Clear();
    theApp.DeleteMainFrame();
  }
}

// The filters are designed for the rate on the sampling-rate page, also
// before the hardware record has been built from it.
TEST_F(StartUpTest, FiltersDesignedForTheSamplingRatePage) {
  WithoutBoardLibrary();
  ASSERT_TRUE(theApp.InitInstance({}));
  CMainFrame* frame = theApp.m_pMainFrame;
  const auto& design = vz::Hooks().designFilters;
  ASSERT_TRUE(design);
  const int channels = CAcquisition::GetChannelCount(1);
  for (int rate : {150, 400}) {
    frame->m_pConfigurationDlg->m_BistrodeystvieDlg.SpeedIndex = rate;
    auto record = std::make_unique<FilterDesign>();
    record->LowPassVkl = 1;
    record->LowFPassV = 180;
    record->ZazorPassVkl = 1;
    record->ZazorPassV = 15;
    design(*record);
    // The additional channel's low-pass at 15 Hz needs D x f >= 0.015.
    const double f = 15.0 * 3 * 2 * channels / (rate * 1000.0);
    EXPECT_EQ(record->DopInterleave, std::max(1, static_cast<int>(0.015 / f))) << rate;
    EXPECT_EQ(record->DopTaps, 448) << rate;
  }
  EXPECT_EQ(frame->m_pConfigurationDlg->m_HardwareRecord.AdcFreq, 150);
}

// What the main window leaves in the profile comes back at the next start:
// rectangle and show state, the open windows, the numbers and the range.
TEST_F(StartUpTest, WindowStateRoundTripsThroughTheProfile) {
  ASSERT_TRUE(vz::AppProfile().WriteInt("MainFrame", "WinState", 1));
  vz::WriteProfileRect(vz::Rect{30, 40, 830, 840}, "MainFrame", "Rectangle");
  ASSERT_TRUE(vz::AppProfile().WriteString("PlanConfiguration", "OborNomTrubi", "42"));
  ASSERT_TRUE(vz::AppProfile().WriteString("PlanConfiguration", "OborNomKontrola", "К-7"));
  WithoutBoardLibrary();
  ASSERT_TRUE(theApp.InitInstance({}));
  CMainFrame* frame = theApp.m_pMainFrame;
  EXPECT_EQ(frame->geometry(), QRect(30, 40, 800, 800));
  EXPECT_EQ(frame->m_pTubeNumberEdit->text(), "42");
  EXPECT_EQ(frame->m_pControlNumberEdit->text(), "К-7");
  frame->ToggleComplexPlane(1);  // closed by the operator
  frame->ToggleComplexPlane(3);
  frame->m_nDiapazonIndex = 7;
  frame->close();
  theApp.DeleteMainFrame();

  vz::ProfileFile& p = vz::AppProfile();
  EXPECT_EQ(p.GetString("MainFrame", "Rectangle"), "30,40,830,840,");
  EXPECT_EQ(p.GetInt("MainFrame", "WinState", -1), 1);
  const std::pair<const char*, int> opened[] = {
      {"CexUwOpened 1", 0}, {"CexUwOpened 2", 0},   {"CexUwOpened 3", 1},
      {"CexUwOpened 4", 0}, {"TimeUwOpened", 1},    {"ColumnUwOpened", 0},
      {"FragmentUwOpened", 0}, {"ZazorUwOpened", 0}, {"MainDiapazon", 7}};
  for (const auto& [key, value] : opened) EXPECT_EQ(p.GetInt("MainFrame", key, -1), value) << key;
  EXPECT_TRUE(p.HasKey("MainFrame", "ContrCompress"));

  ASSERT_TRUE(theApp.InitInstance({}));
  frame = theApp.m_pMainFrame;
  EXPECT_EQ(frame->m_pCexUnwrapper[1], nullptr);
  EXPECT_EQ(frame->m_pCexUnwrapper[3], nullptr);  // planes 2 to 4 are never restored
  EXPECT_EQ(frame->m_pDiapazonCombo->currentIndex(), 7);
  EXPECT_EQ(frame->geometry(), QRect(30, 40, 800, 800));
}

// A maximised window keeps its normal rectangle for the first restore; a
// stored rectangle without area cannot place the window and says so.
TEST_F(StartUpTest, MainWindowRectangleFromTheProfile) {
  struct Case {
    const char* name;
    int winState;
    const char* rectangle;
    bool maximised;
    QRect restore;  // empty: none kept
    bool message;
  };
  const Case cases[] = {
      {"maximised", 3, "20,30,820,830,", true, QRect(20, 30, 800, 800), false},
      {"normal, final comma", 1, "20,30,820,830,", false, QRect(), false},
      {"normal, without the final comma", 1, "20,30,820,830", false, QRect(), false},
      {"normal, rectangle without area", 1, "20,30,20,30,", false, QRect(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    ASSERT_TRUE(vz::AppProfile().WriteInt("MainFrame", "WinState", c.winState));
    ASSERT_TRUE(vz::AppProfile().WriteString("MainFrame", "Rectangle", c.rectangle));
    WithoutBoardLibrary();
    ASSERT_TRUE(theApp.InitInstance({}));
    CMainFrame* frame = theApp.m_pMainFrame;
    EXPECT_EQ(bool(frame->windowState() & Qt::WindowMaximized), c.maximised);
    EXPECT_EQ(frame->m_rcRestore, c.restore);
    if (!c.maximised && !c.message) {
      EXPECT_EQ(frame->geometry(), QRect(20, 30, 800, 800));
    }
    const std::vector<std::string> texts = messages_.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Невозможно восстановить позицию главного окна"),
              c.message ? 1 : 0);
    messages_.Clear();
    theApp.DeleteMainFrame();
  }
}

// Automatic saving prepares its directory at start-up; a directory that
// cannot be prepared ends the program, unless automatic saving is off.
TEST_F(StartUpTest, AutoSaveDirectoryDecidesTheStart) {
  std::error_code ec;
  const std::filesystem::path blocker = vz::MapPath("c:\\blocker");
  std::filesystem::create_directories(blocker.parent_path(), ec);
  { std::ofstream(blocker) << "a file, not a folder"; }
  struct Case {
    const char* name;
    int use;
    const char* dir;
    bool starts;
    std::vector<std::string> messages;  // after the board messages
  };
  const Case cases[] = {
      {"on, default directory", 1, "", true, {}},
      {"on, a file in the way", 1, "c:\\blocker", false,
       {"c:\\blocker не является каталогом. Работа с базой данных невозможна"}},
      {"off, a file in the way", 0, "c:\\blocker", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(vz::ProfilePath(), ec);
    std::filesystem::remove_all(vz::MapPath("C:\\Verlun_RZB_data"), ec);
    vz::ResetProfilesForTests();
    ASSERT_TRUE(vz::AppProfile().WriteInt("AutoSaveCfg", "AutoSaveUse", c.use));
    ASSERT_TRUE(vz::AppProfile().WriteString("AutoSaveCfg", "AutoSaveDir", c.dir));
    WithoutBoardLibrary();
    EXPECT_EQ(theApp.InitInstance({}), c.starts);
    EXPECT_EQ(theApp.m_pMainFrame != nullptr, c.starts);
    EXPECT_EQ(messages_.Texts(), c.messages.empty() && c.starts
                                     ? (std::vector<std::string>{
                                           "CallCreateInstance failed.Карта занята другим приложением",
                                           "Ошибка! Плата не сконфигурирована!"})
                                     : c.messages);
    EXPECT_EQ(std::filesystem::is_directory(vz::MapPath("C:\\Verlun_RZB_data")),
              c.use == 1 && c.starts);
    messages_.Clear();
    theApp.DeleteMainFrame();
  }
}

// "AutoSaveDir" is taken as Windows resolves it on its drive; a folder that
// lies outside the drive folders is refused with a message naming the
// setting, before anything is created, and the default folder is used.
TEST_F(StartUpTest, AutoSaveDirectoryOutsideTheDrivesIsRefused) {
  namespace fs = std::filesystem;
  const fs::path home = vz::test::TestHome();
  const fs::path climbed = (vz::DriveRoot() / "c" / ".." / ".." / "..").lexically_normal() / "escape";
  struct Case {
    std::string dir;
    bool refused;
    fs::path madeFolder;  // the folder prepared for the parts
    fs::path neverMade;
  };
  const Case cases[] = {
      {"C:\\..\\..\\..\\escape", false, vz::DriveRoot() / "c" / "escape", climbed},
      {(home / "outside-parts").string(), true, vz::MapPath("C:\\Verlun_RZB_data"), home / "outside-parts"},
      {"relative-parts", true, vz::MapPath("C:\\Verlun_RZB_data"), fs::current_path() / "relative-parts"},
      {(vz::DriveRoot() / "e" / "parts").string(), false, vz::DriveRoot() / "e" / "parts", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    std::error_code ec;
    fs::remove(vz::ProfilePath(), ec);
    fs::remove_all(vz::DriveRoot(), ec);
    if (!c.neverMade.empty()) fs::remove(c.neverMade, ec);  // an empty folder an earlier run made
    vz::ResetProfilesForTests();
    ASSERT_TRUE(vz::AppProfile().WriteString("AutoSaveCfg", "AutoSaveDir", c.dir));
    WithoutBoardLibrary();
    ASSERT_TRUE(theApp.InitInstance({}));
    CMainFrame* frame = theApp.m_pMainFrame;
    std::vector<std::string> texts = messages_.Texts();
    const auto naming = std::count_if(texts.begin(), texts.end(), [&](const std::string& t) {
      return t.find("AutoSaveDir") != std::string::npos && t.find(c.dir) != std::string::npos;
    });
    EXPECT_EQ(naming, c.refused ? 1 : 0) << (texts.empty() ? "" : texts.back());
    EXPECT_EQ(texts.size(), c.refused ? 3u : 2u) << "the board messages and the refusal";
    EXPECT_TRUE(fs::is_directory(c.madeFolder)) << c.madeFolder;
    if (!c.neverMade.empty()) {
      EXPECT_FALSE(fs::exists(c.neverMade)) << c.neverMade;
    }
    EXPECT_EQ(frame->m_pConfigurationDlg->m_AutoSaveSettings.AutoSaveDir,
              c.refused ? std::string("C:\\Verlun_RZB_data") : c.dir);
    messages_.Clear();
    theApp.DeleteMainFrame();
  }
}

// The values the display windows keep in their own sections come back
// within their ranges, silently: a value the windows could never have
// written is taken as its default, and a recording runs with it.
TEST_F(StartUpTest, StoredWindowValuesOutsideTheirRangesAreTakenSilently) {
  for (const char* stored : {"0", "-1", "2147483647", "-2147483648", "99999999999"}) {
    SCOPED_TRACE(stored);
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    vz::ProfileFile& p = vz::AppProfile();
    for (const char* key : {"FragmentUwOpened", "ColumnUwOpened", "ZazorUwOpened"}) ASSERT_TRUE(p.WriteInt("MainFrame", key, 1));
    ASSERT_TRUE(p.WriteString("MainFrame", "ContrCompress", stored));
    for (const char* section : {"CexUnwrapper 1", "TimeUnwrapper", "FragmentUnwrapper", "ColumnUnwrapper", "ZazorUnwrapper"})
      ASSERT_TRUE(p.WriteString(section, "WinState", std::strcmp(stored, "0") == 0 ? "7" : stored));
    for (const char* section : {"CexUnwrapper 1", "TimeUnwrapper", "FragmentUnwrapper"})
      ASSERT_TRUE(p.WriteString(section, "CompressValue", stored));
    ASSERT_TRUE(p.WriteString("TimeUnwrapper", "TuFragValue", stored));
    lcomp::ISimulator* sim = simboard::Fresh(true, "ramp");
    ASSERT_NE(sim, nullptr);
    ASSERT_TRUE(theApp.InitInstance({}));
    CMainFrame* frame = theApp.m_pMainFrame;
    EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
    ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
    ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
    ASSERT_NE(frame->m_pFragmentUnwrapper, nullptr);
    ASSERT_NE(frame->m_pColumnUnwrapper, nullptr);
    ASSERT_NE(frame->m_pZazorUnwrapper, nullptr);
    // The defaults: plane compression 1, fragment 4000 frames, and each
    // window shown as its section's default says.
    EXPECT_EQ(frame->m_pCexUnwrapper[1]->CompressionFactor(), 1);
    const int sweep = frame->m_pTimeUnwrapper->DlgBar().m_nCompression;
    EXPECT_TRUE(sweep >= 1 && sweep <= 500) << sweep;
    EXPECT_EQ(frame->m_pTimeUnwrapper->DlgBar().m_nFragment, 4000);
    EXPECT_TRUE(frame->m_nControlCompression >= 1 && frame->m_nControlCompression <= 500) << frame->m_nControlCompression;
    for (QMdiSubWindow* w : std::initializer_list<QMdiSubWindow*>{frame->m_pCexUnwrapper[1], frame->m_pTimeUnwrapper,
                                                                 frame->m_pFragmentUnwrapper})
      EXPECT_TRUE(w->isVisible() && !w->isMaximized() && !w->isMinimized()) << w->windowTitle().toStdString();
    EXPECT_FALSE(frame->m_pColumnUnwrapper->isVisible());
    EXPECT_FALSE(frame->m_pZazorUnwrapper->isVisible());
    // A recording with these windows open.
    vz::FakeClock clock{100000};
    frame->OnCommand(vz::res::ID_START);
    ASSERT_EQ(frame->m_bAcquiring, 1);
    for (int t = 0; t < 600; ++t) {
      sim->Advance(static_cast<uint64_t>(1 + t % 4) * 32);
      clock.Advance(1);
      frame->OnTimer(1);
    }
    frame->OnCommand(vz::res::ID_STOP);
    EXPECT_EQ(frame->m_bAnalysisMode, 1);
    EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
    messages_.Clear();
    theApp.DeleteMainFrame();
  }
}

// Temporaries that earlier runs' writers left in the drive folders and
// beside the profile are removed at start-up; everything else stays, and so
// does a temporary newer than this run's start.
TEST_F(StartUpTest, LeftoversOfEarlierRunsAreRemoved) {
  namespace fs = std::filesystem;
  const fs::path home = vz::test::TestHome();
  const fs::path c = vz::MapPath("c:\\");
  const fs::path autoSave = vz::MapPath("d:\\AutoSave\\");
  const fs::path deep = vz::MapPath("C:\\Verlun_RZB_data\\2024\\05");
  for (const fs::path& d : {c, autoSave, deep}) fs::create_directories(d);
  struct Planted {
    fs::path path;
    bool removed;
  };
  const Planted planted[] = {
      {autoSave / "rec1.vrn.~5444_1", true},
      {autoSave / ".set1.cfg.uuSgkB", true},
      {c / "verluntemp.tmp.new", true},
      {c / ".datavrn.vrn.Q1w2E3", true},
      {deep / ".C240501_101010.cvrn.abcdef", true},
      {home / "VerlunRZ.ini.64OxrQ", true},
      {home / "win.ini.k9k9k9", true},
      {home / "results-database.pwd.new", true},
      {home / ".autosave-database.pwd.Zx81Qa", true},
      {autoSave / ".REC4.VRN.a1b2c3", true},
      // Not the writers' names: kept.
      {autoSave / "rec1.vrn", false},
      {autoSave / "notes.txt", false},
      {deep / "C240501_101010.cvrn", false},
      {c / ".hidden", false},
      {c / "VerlunRZ.ini.64OxrQ", false},   // the profile's temporaries lie beside it only
      {home / ".keep.cfg.aaaaaa.txt", false},
      // The operator's own hidden files of the same shape, at any depth.
      {autoSave / ".notes.backup", false},
      {c / ".report.draft1", false},
      {deep / ".list.txt.Ab12Cd", false},
      {c / ".autosave-database.pwd.Zx81Qa", false},  // the passwords lie beside the profile only
      {home / "outside.vrn.~1_1", true},
  };
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
  for (const Planted& p : planted) {
    { std::ofstream(p.path) << "leftover"; }
    fs::last_write_time(p.path, old);
  }
  // Of this run (written after its start): kept.
  const fs::path current = autoSave / "rec2.vrn.~77_1";
  { std::ofstream(current) << "being written"; }
  fs::last_write_time(current, fs::file_time_type::clock::now() + std::chrono::hours(1));
  // A link with a leftover's name is no file of the writers: its target stays.
  const fs::path target = home / "linked-target";
  { std::ofstream(target) << "target"; }
  fs::create_symlink(target, autoSave / "rec3.vrn.~9_9");

  WithoutBoardLibrary();
  ASSERT_TRUE(theApp.InitInstance({}));
  for (const Planted& p : planted) EXPECT_EQ(fs::exists(p.path), !p.removed) << p.path;
  EXPECT_TRUE(fs::exists(current));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(messages_.Texts().size(), 2u) << "the board messages only";
  std::error_code ec;
  for (const Planted& p : planted) fs::remove(p.path, ec);
  fs::remove(current, ec);
  fs::remove(target, ec);
  fs::remove(autoSave / "rec3.vrn.~9_9", ec);
}

// A drive folder that others may write to is reported once at start-up:
// anyone could plant links there in place of the recording's files.
TEST_F(StartUpTest, DriveFoldersWritableByOthersAreReported) {
  namespace fs = std::filesystem;
  const fs::path c = vz::DriveRoot() / "c";
  const fs::path d = vz::DriveRoot() / "d";
  fs::create_directories(c);
  fs::create_directories(d);
  struct Case {
    unsigned rootMode, cMode, dMode;
    std::vector<fs::path> reported;
  };
  const Case cases[] = {
      {0700, 0700, 0700, {}},
      {0755, 0750, 0700, {}},
      {0700, 0777, 0700, {c}},
      {0700, 0770, 0703, {c, d}},
      {0722, 0700, 0700, {vz::DriveRoot()}},
  };
  for (const Case& k : cases) {
    ::chmod(vz::DriveRoot().c_str(), k.rootMode);
    ::chmod(c.c_str(), k.cMode);
    ::chmod(d.c_str(), k.dMode);
    WithoutBoardLibrary();
    ASSERT_TRUE(theApp.InitInstance({}));
    std::vector<std::string> texts = messages_.Texts();
    std::vector<std::string> reports;
    for (const std::string& t : texts)
      if (t.find("другим пользователям") != std::string::npos) reports.push_back(t);
    ASSERT_EQ(reports.size(), k.reported.empty() ? 0u : 1u) << std::oct << k.cMode;
    for (const fs::path& p : k.reported)
      EXPECT_NE(reports[0].find(p.string() + " "), std::string::npos) << reports[0];
    if (k.reported.size() == 1 && k.reported[0] == c) {
      EXPECT_EQ(reports[0].find(d.string() + " "), std::string::npos) << reports[0];
    }
    messages_.Clear();
    theApp.DeleteMainFrame();
  }
  ::chmod(vz::DriveRoot().c_str(), 0700);
  ::chmod(c.c_str(), 0700);
  ::chmod(d.c_str(), 0700);
}

// A start-up that ends before the main window is shown leaves the window
// layout of the last run as it was: nothing of the frame is saved.
TEST_F(StartUpTest, AFailedStartUpKeepsTheSavedWindowLayout) {
  std::error_code ec;
  const std::filesystem::path blocker = vz::MapPath("c:\\blocker");
  std::filesystem::create_directories(blocker.parent_path(), ec);
  { std::ofstream(blocker) << "a file, not a folder"; }
  vz::ProfileFile& p = vz::AppProfile();
  ASSERT_TRUE(p.WriteInt("AutoSaveCfg", "AutoSaveUse", 1));
  ASSERT_TRUE(p.WriteString("AutoSaveCfg", "AutoSaveDir", "c:\\blocker"));
  const std::pair<const char*, const char*> layout[] = {
      {"Rectangle", "30,40,830,840,"}, {"WinState", "1"},       {"CexUwOpened 1", "0"},
      {"CexUwOpened 3", "1"},          {"TimeUwOpened", "0"},   {"FragmentUwOpened", "1"},
      {"ContrCompress", "23"},         {"MainDiapazon", "6"}};
  for (const auto& [key, value] : layout) ASSERT_TRUE(p.WriteString("MainFrame", key, value));
  WithoutBoardLibrary();
  EXPECT_FALSE(theApp.InitInstance({}));
  EXPECT_EQ(theApp.m_pMainFrame, nullptr);
  vz::ResetProfilesForTests();
  for (const auto& [key, value] : layout)
    EXPECT_EQ(vz::AppProfile().GetString("MainFrame", key), value) << key;
  EXPECT_FALSE(vz::AppProfile().HasKey("MainFrame", "CexUwOpened 2"));
}

TEST_F(StartUpTest, AboutTextCarriesVersionAndProgramDate) {
  const std::string text = CVerlunRZApp::AboutText();
  EXPECT_EQ(text, vz::AboutVersionText(vz::ProgramVersion(),
                                       vz::FileLastWriteDate(vz::ProgramPath().string())));
  EXPECT_EQ(text.rfind("Верлун РЗ. Версия ", 0), 0u);
  EXPECT_NE(text.find("-B от "), std::string::npos);
  // "dd.mm.yy" after "от ".
  EXPECT_EQ(text.size() - (text.find("-B от ") + std::string("-B от ").size()), 8u);
}

}  // namespace
