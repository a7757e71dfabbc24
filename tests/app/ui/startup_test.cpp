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

namespace {

class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
  }
  void TearDown() override { theApp.DeleteMainFrame(); }
  vz::MessageRecorder messages_;
};

TEST_F(StartUpTest, WithoutBoardShowsTheBoardMessagesAndTheMainWindow) {
  ASSERT_TRUE(theApp.InitInstance({}));
  CMainFrame* frame = theApp.m_pMainFrame;
  ASSERT_NE(frame, nullptr);
  const std::vector<std::string> texts = messages_.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Ошибка! Плата не сконфигурирована!");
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

TEST_F(StartUpTest, RightsFromTheGroupDatabase) {
  ASSERT_TRUE(theApp.InitInstance({}));
  const int expected =
      vz::AdministratorFlagFromGroupList(vz::JoinGroupList(vz::CurrentUserGroups()));
  EXPECT_EQ(theApp.m_pMainFrame->m_bAdministrator, expected);
  EXPECT_EQ(CMainFrame::GetUserGroups(), vz::JoinGroupList(vz::CurrentUserGroups()));
}

TEST_F(StartUpTest, StoredShowStateIsUsed) {
  ASSERT_TRUE(vz::AppProfile().WriteInt("MainFrame", "WinState", 1));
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
