#include "app/ui/verlunrz_b.h"

#include <QApplication>
#include <QScreen>
#include <clocale>

#include "acquisition/vxdtest.h"
#include "app/aboutversion.h"
#include "app/commandline.h"
#include "app/ui/aboutdlg.h"
#include "app/ui/mainfrm.h"
#include "platform/instance.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "settings/hardwarerecord.h"

CVerlunRZApp theApp;

namespace {

// Show commands as the profile stores them (1 normal, 2 minimised, 3 maximised).
void ShowWithCommand(CMainFrame* frame, int cmdShow) {
  switch (cmdShow) {
    case 3:
      // Where no window manager maximises, the window still takes the screen.
      if (QScreen* screen = frame->screen()) frame->setGeometry(screen->availableGeometry());
      frame->showMaximized();
      break;
    case 2:
    case 6:
    case 7:
      frame->showMinimized();
      break;
    default:
      // 0 would hide the main window for good; it is shown normally.
      frame->showNormal();
      break;
  }
}

}  // namespace

bool CVerlunRZApp::InitInstance(const std::vector<std::string>& arguments) {
  // 1. The user's locale for everything except numbers, which the program
  // formats itself with the decimal comma.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  // One program on a home: a second would replace the first one's files
  // under it. Nothing of the home is touched before the lock is held.
  std::string refusal;
  if (!vz::LockHome(refusal)) {
    vz::ShowMessage(refusal, vz::MsgIcon::Stop);
    return false;
  }
  // What earlier runs' writers left half done goes; folders others may
  // write to are named.
  vz::RemoveLeftovers();
  if (const std::string open = vz::DriveFoldersOpenToOthers(); !open.empty())
    vz::ShowMessage(open, vz::MsgIcon::Exclamation);
  // 2. The profile (made on first use).
  vz::ProfileFile& profile = vz::AppProfile();
  // 3. The main window's show command.
  m_nCmdShow = profile.GetInt("MainFrame", "WinState", 3);
  // 4. The time sweep's document template adds nothing that is used here.
  // 5. The main frame; its window creation builds the bars and controls.
  m_strCmdLine = vz::JoinCommandLine(arguments);
  auto* frame = new CMainFrame;
  if (frame->OnCreate() == -1) {
    delete frame;
    return false;
  }
  // 6.
  m_pMainFrame = frame;
  if (!m_boardLibraryPath.empty() && frame->m_pAcquisition)
    frame->m_pAcquisition->SetBoardLibraryPath(m_boardLibraryPath);
  // 7. Automatic saving: prepare its data directory.
  if (profile.GetInt("AutoSaveCfg", "AutoSaveUse", 1) != 0) {
    std::string dir = profile.GetString("AutoSaveCfg", "AutoSaveDir", "");
    if (dir.empty()) dir = AutoSaveSettings{}.AutoSaveDir;
    if (!vz::MapPathInsideDrives(dir)) {
      // Refused before anything is made there; the default folder serves.
      const std::string fallback = AutoSaveSettings{}.AutoSaveDir;
      vz::ShowMessage(vz::OutsideDrivesText("AutoSaveDir", dir) + " Данные автосохранения записываются в каталог " +
                          fallback + ".",
                      vz::MsgIcon::Exclamation);
      dir = fallback;
    }
    frame->SetAutoSaveDirectory(dir);
    if (!frame->PrepareDatabaseDirectory()) {
      DeleteMainFrame();
      return false;
    }
  }
  // 8. Board set-up; a failure has shown its messages and start-up goes on.
  if (frame->m_bBoardInit == 0) {
    const int result = frame->SetUpBoard() ? 1 : 0;
    frame->m_bBoardInit = result;
    frame->m_bBoardInit2 = result;
  }
  // 9. The windows as the profile records them.
  frame->RestoreWindows();
  // 10. A settings frame not restored is created hidden.
  if (!frame->m_pSysPropertyFrame) frame->CreateHiddenSettingsFrame();
  // 11. Metrology mode: the graduation page.
  if (vz::HasMetrologySwitch(m_strCmdLine)) frame->SetMetrologyMode(1);
  // 12. Show the main window and repaint the display windows.
  ShowWithCommand(frame, m_nCmdShow);
  // The windows were placed before the client area had its size.
  frame->KeepWindowsInClientArea();
  frame->update();
  frame->RepaintAllWindows();
  // 13. Rights from the group database.
  frame->SetUserRights(CMainFrame::GetUserGroups());
  // 14. The program starts in analysis mode.
  frame->OnAnalysisMode();
  frame->UpdateCommandUI();
  return true;
}

std::string CVerlunRZApp::AboutText() {
  return vz::AboutVersionText(vz::ProgramVersion(),
                              vz::FileLastWriteDate(vz::ProgramPath().string()));
}

void CVerlunRZApp::OnAppAbout() {
  CAboutDlg dialog(QString::fromStdString(AboutText()),
                   m_pMainFrame ? static_cast<QWidget*>(m_pMainFrame) : nullptr);
  dialog.exec();
}

void CVerlunRZApp::DeleteMainFrame() {
  CMainFrame* frame = m_pMainFrame;
  m_pMainFrame = nullptr;
  // The display windows and the settings frame keep their state as they go:
  // one write of the profile for all of them.
  vz::ProfileBatch profileWrites(vz::AppProfile());
  delete frame;
}
