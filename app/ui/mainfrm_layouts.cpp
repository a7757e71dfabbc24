// CMainFrame: the window state kept in the profile section "MainFrame" (the
// main window's rectangle and show state, which windows were open, the
// control-mode compression, the range), the restore of the windows at
// start-up and the repaint after the main window is first shown.
// The layout commands and the *.wpc files are placeholders in
// mainfrm_standins.cpp.
#include <QMdiArea>
#include <cstdio>
#include <string>

#include "app/ui/mainfrm.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"

namespace {

constexpr const char* kSection = "MainFrame";

std::string CexOpenedKey(int n) {
  char key[32];
  std::snprintf(key, sizeof key, "CexUwOpened %d", n);
  return key;
}

vz::Rect ToProfileRect(const QRect& r) {
  return vz::Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect FromProfileRect(const vz::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Shows a window with a stored show state (0 hidden, 2 minimised, 3 maximised, else normal).
void ShowWithState(QWidget* w, int state) {
  switch (state) {
    case 0: w->hide(); break;
    case 2: w->showMinimized(); break;
    case 3: w->showMaximized(); break;
    default: w->showNormal(); break;
  }
}

}  // namespace

void CMainFrame::RestoreWindowRect() {
  vz::ProfileFile& profile = vz::AppProfile();
  // 1. The normal-position rectangle, the current one when none is stored.
  vz::Rect rect;
  vz::GetProfileRect(rect, kSection, "Rectangle", ToProfileRect(geometry()));
  // 3. A maximised start keeps it for the first restore; otherwise it is
  // the window's place now. A rectangle without area cannot be a place.
  if (profile.GetInt(kSection, "WinState", 3) == 3) {
    m_rcRestore = FromProfileRect(rect);
  } else if (rect.Width() > 0 && rect.Height() > 0) {
    setGeometry(FromProfileRect(rect));
  } else {
    vz::ShowMessage("Невозможно восстановить позицию главного окна", vz::MsgIcon::Information);
  }
  // 4. Compression of control mode, tube and control number.
  m_nControlCompression = profile.GetInt(kSection, "ContrCompress", 1);
  m_nTubeNumber = profile.GetInt("PlanConfiguration", "OborNomTrubi", 1);
  m_strControlNumber = profile.GetString("PlanConfiguration", "OborNomKontrola", "1");
}

void CMainFrame::SaveWindowState() {
  vz::ProfileFile& profile = vz::AppProfile();
  vz::ProfileBatch batch(profile);
  // 2. A minimised window keeps the last place and the open windows as they were.
  if (!isMinimized()) {
    QRect normal = geometry();
    if (isMaximized()) normal = m_rcRestore.isEmpty() ? normalGeometry() : m_rcRestore;
    vz::WriteProfileRect(ToProfileRect(normal), kSection, "Rectangle");
    profile.WriteInt(kSection, "WinState", isMaximized() ? 3 : 1);
    for (int n = 1; n <= 4; ++n) profile.WriteInt(kSection, CexOpenedKey(n), m_pCexUnwrapper[n] ? 1 : 0);
    profile.WriteInt(kSection, "TimeUwOpened", m_pTimeUnwrapper ? 1 : 0);
    profile.WriteInt(kSection, "ColumnUwOpened", m_pColumnUnwrapper ? 1 : 0);
    profile.WriteInt(kSection, "FragmentUwOpened", m_pFragmentUnwrapper ? 1 : 0);
    profile.WriteInt(kSection, "ZazorUwOpened", m_pZazorUnwrapper ? 1 : 0);
  }
  // 3.
  profile.WriteInt(kSection, "ContrCompress", m_nControlCompression);
  profile.WriteInt(kSection, "MainDiapazon", m_nDiapazonIndex);
}

void CMainFrame::RestoreWindows() {
  // The settings pages design their filters through the frame while they
  // read the profile, so the frame's calls are in place first.
  InstallAnalysisHooks();
  vz::ProfileFile& profile = vz::AppProfile();

  // 1. The settings frame; showing it lets its sheet read the profile.
  if (profile.GetInt(kSection, "SysPropFrameOpened", 1) != 0) {
    if (!m_pSysPropertyFrame) m_pSysPropertyFrame = new CSysPropertyFrame(m_pMdiArea);
    m_pSysPropertyFrame->ShowAsRestored();
    // Kept hidden by its own show state: the sheet still reads the profile.
    if (!m_pSysPropertyFrame->isVisible() && m_pSysPropertyFrame->Sheet())
      m_pSysPropertyFrame->Sheet()->LoadFromProfile();
  }

  // 2. Complex plane 1 only; planes 2 to 4 are never restored.
  if (profile.GetInt(kSection, CexOpenedKey(1), 1) != 0 && !m_pCexUnwrapper[1]) {
    const int state = profile.GetInt("CexUnwrapper 1", "WinState", 1);
    auto* plane = new CCexUnwrapper(1, this);
    if (m_pMdiArea && !plane->mdiArea()) m_pMdiArea->addSubWindow(plane);
    m_pCexUnwrapper[1] = plane;
    plane->RestoreWindowState();
    ShowWithState(plane, state);
  }

  // 3. The time sweep.
  if (profile.GetInt(kSection, "TimeUwOpened", 1) != 0 && !m_pTimeUnwrapper) {
    const int state = profile.GetInt("TimeUnwrapper", "WinState", 1);
    auto* sweep = new CTimeUnwrapper;
    if (m_pMdiArea && !sweep->mdiArea()) m_pMdiArea->addSubWindow(sweep);
    m_pTimeUnwrapper = sweep;
    sweep->RestoreState();
    ShowWithState(sweep, state);
  }

  // 4.-6. hook: the fragment ("FragmentUwOpened" default 0, "FragmentUnwrapper"
  // / "WinState" default 1), the gap display ("ZazorUwOpened" 0,
  // "ZazorUnwrapper" / "WinState" 0) and the bar chart ("ColumnUwOpened" 0,
  // "ColumnUnwrapper" / "WinState" 0) join here once those windows exist.
  RequestCommandUpdate();
}

void CMainFrame::RepaintAllWindows() {
  // Every open display window is drawn again at once, then the settings
  // frame and the main window.
  RedrawUnwrappers(0, 0);
  if (m_pSysPropertyFrame && m_pSysPropertyFrame->isVisible()) m_pSysPropertyFrame->update();
  update();
}
