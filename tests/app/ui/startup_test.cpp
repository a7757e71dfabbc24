// Start-up of the application object: with no board library the board
// messages are shown and the main window still comes up, in analysis mode.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <filesystem>
#include <string>

#include "app/aboutversion.h"
#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "app/userrights.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/usergroups.h"
#include "resources/resource.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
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
