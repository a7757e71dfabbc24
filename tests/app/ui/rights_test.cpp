// The rights in the real main frame on the simulated board, given the way a
// site gives them: the user's group list handed to the rights check. An
// administrator has every settings page, every load and every save; an
// operator has the pages that change settings locked, the loads of
// settings files disabled ("Загрузить установку...", the settings frame's
// and the hardware sheet's "Открыть") and the saves open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "app/userrights.h"
#include "displays/ui/cexpage.h"
#include "displays/ui/colorspage.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/tfpage.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "resources/resource.h"
#include "settings/settingshooks.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"

namespace {

struct RightsCase {
  const char* who;
  std::vector<std::string> groups;
  bool administrator;
};
void PrintTo(const RightsCase& c, std::ostream* os) { *os << c.who; }

class FrameRights : public ::testing::TestWithParam<RightsCase> {
 protected:
  void SetUp() override {
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    ASSERT_TRUE(theApp.InitInstance({"-metr"}));
    frame = theApp.m_pMainFrame;
    ASSERT_NE(frame, nullptr);
    frame->SetUserRights(vz::JoinGroupList(GetParam().groups));
    frame->showNormal();
    QApplication::processEvents();
    saved = vz::Hooks();
    // Every file dialog a command opens is noted and cancelled.
    vz::DisplayHost::SetFileDialogHook([this](bool save, const std::string& filter) {
      dialogs.push_back(std::string(save ? "save " : "open ") + filter);
      return std::string();
    });
    vz::Hooks().askOpenFileName = [this](const std::string& filter, const std::string&, const std::string&) {
      dialogs.push_back("open " + filter);
      return std::string();
    };
    vz::Hooks().askSaveFileName = [this](const std::string& filter, const std::string&, const std::string&) {
      dialogs.push_back("save " + filter);
      return std::string();
    };
  }
  void TearDown() override {
    vz::Hooks() = saved;
    vz::DisplayHost::SetFileDialogHook(nullptr);
    theApp.DeleteMainFrame();
  }
  // Runs a modal sheet by its command; `inside` runs while it is shown.
  void RunModal(int command, QDialog* sheet, const std::function<void()>& inside) {
    bool ran = false;
    QTimer::singleShot(0, sheet, [&] {
      ran = true;
      inside();
      sheet->reject();
    });
    frame->OnCommand(command);
    EXPECT_TRUE(ran);
  }
  // A menu command as the operator chooses it: nothing happens while it is disabled.
  bool Choose(int command) {
    frame->UpdateCommandUI();
    QAction* action = frame->CommandAction(command);
    if (!action || !action->isEnabled()) return false;
    action->trigger();
    QApplication::processEvents();
    return true;
  }
  static void ShowAllTabs(QTabWidget* tabs) {
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QApplication::processEvents();
    }
  }
  // A click on a button; a disabled button takes none.
  std::vector<std::string> DialogsOfClick(QPushButton* button) {
    dialogs.clear();
    EXPECT_NE(button, nullptr);
    if (button) QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    return dialogs;
  }

  CMainFrame* frame = nullptr;
  vz::MessageRecorder messages;
  vz::SettingsHooks saved;
  std::vector<std::string> dialogs;
};

TEST_P(FrameRights, SettingsPagesFollowTheRights) {
  const bool admin = GetParam().administrator;
  EXPECT_EQ(frame->m_bAdministrator, admin ? 1 : 0);

  // The program settings: every page but the graduation page.
  ASSERT_TRUE(Choose(vz::res::ID_PROGRAM_SETTINGS));
  CSystemConfigDlg& program = *frame->m_pSysPropertyFrame->Sheet();
  ShowAllTabs(program.Tabs());
  CSettingsPage* guarded[] = {&program.m_CentreDlg,  &program.m_KalibrovkaDlg, &program.m_CompressDlg,
                              &program.m_PorogiDlg,  &program.m_DopChanDlg,    &program.m_VihodDlg};
  for (CSettingsPage* page : guarded) EXPECT_EQ(page->isEnabled(), admin) << page->metaObject()->className();
  EXPECT_TRUE(program.m_GraduirovkaDlg.isEnabled());

  // The hardware settings, the autosave page with its database box among them.
  CConfigurationDlg* hardware = frame->m_pConfigurationDlg;
  RunModal(vz::res::ID_HARDWARE_SETTINGS, hardware, [&] {
    EXPECT_EQ(hardware->m_ChannelsDlg.isEnabled(), admin);
    EXPECT_EQ(hardware->m_BistrodeystvieDlg.isEnabled(), admin);
    EXPECT_EQ(hardware->m_AutoSaveCfgDlg.isEnabled(), admin);
  });

  // The display settings.
  CUnwConfigDlg* display = frame->m_pUnwConfigDlg;
  RunModal(vz::res::ID_DISPLAY_SETTINGS, display, [&] {
    EXPECT_EQ(display->TFPage()->isEnabled(), admin);
    EXPECT_EQ(display->CexPage()->isEnabled(), admin);
    EXPECT_EQ(display->ColorsPage()->isEnabled(), admin);
  });
}

TEST_P(FrameRights, SettingsFilesLoadOnlyForAnAdministratorAndSaveForAll) {
  const bool admin = GetParam().administrator;
  const std::vector<std::string> none;

  // "Загрузить установку..." of the menu; "Сохранить установку..." for all.
  dialogs.clear();
  EXPECT_EQ(Choose(vz::res::ID_LOAD_SETTINGS), admin);
  EXPECT_EQ(dialogs.size(), admin ? 1u : 0u);
  dialogs.clear();
  EXPECT_TRUE(Choose(vz::res::ID_SAVE_SETTINGS));
  EXPECT_EQ(dialogs.size(), 1u);

  // The settings frame's "Открыть" (*.clp) and "Сохранить".
  ASSERT_TRUE(Choose(vz::res::ID_PROGRAM_SETTINGS));
  CSysPropertyFrame* settings = frame->m_pSysPropertyFrame;
  EXPECT_EQ(DialogsOfClick(settings->findChild<QPushButton*>("SysParamsLoad")).size(), admin ? 1u : 0u);
  EXPECT_EQ(DialogsOfClick(settings->findChild<QPushButton*>("SysParamsSave")).size(), 1u);

  // The hardware sheet's "Открыть" (*.clb) and "Сохранить".
  CConfigurationDlg* hardware = frame->m_pConfigurationDlg;
  RunModal(vz::res::ID_HARDWARE_SETTINGS, hardware, [&] {
    EXPECT_EQ(DialogsOfClick(hardware->findChild<QPushButton*>("HardwareButton2")).size(), admin ? 1u : 0u);
    EXPECT_EQ(DialogsOfClick(hardware->findChild<QPushButton*>("HardwareButton1")).size(), 1u);
  });

  // The display sheet's "Открыть" (*.cgr) and "Сохранить", as they were.
  CUnwConfigDlg* display = frame->m_pUnwConfigDlg;
  RunModal(vz::res::ID_DISPLAY_SETTINGS, display, [&] {
    EXPECT_EQ(DialogsOfClick(display->Button(2)).size(), admin ? 1u : 0u);
    EXPECT_EQ(DialogsOfClick(display->Button(1)).size(), 1u);
  });
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts()[0];
}

INSTANTIATE_TEST_SUITE_P(
    Groups, FrameRights,
    ::testing::Values(RightsCase{"LinuxAdministrator", {"users", "dk904-admins"}, true},
                      RightsCase{"LinuxOperatorBeforeAdministrator", {"dk904-operators", "dk904-admins"}, false},
                      RightsCase{"NeitherGroup", {"users", "audio"}, false}),
    [](const ::testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.who); });

}  // namespace
