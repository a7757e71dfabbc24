// CMainFrame: the window state kept in the profile section "MainFrame" (the
// main window's rectangle and show state, which windows were open, the
// control-mode compression, the range), the restore of the windows at
// start-up and the repaint after the main window is first shown.
// The window-layout record with its *.wpc files, and the eight layout
// commands.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/ui/mainfrm.h"
#include "app/ui/barwindows.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/windowplacement.h"
#include "displays/ui/zazorunwrapper.h"
#include "app/windowlayout.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "records/tubenumbering.h"
#include "resources/resource.h"
#include "settings/recordfile.h"
#include "settings/storedranges.h"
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

// A layout's place never makes a window smaller than its controls need: a
// window placed smaller grows to that size, leftwards and downwards from the
// place, kept inside the client area where it fits there.
void GrowToNeededSize(QWidget* w, const QRect& area) {
  const QSize need = w->minimumSizeHint().expandedTo(w->minimumSize());
  QRect g = w->geometry();
  if (g.width() >= need.width() && g.height() >= need.height()) return;
  const int width = std::max(g.width(), need.width()), height = std::max(g.height(), need.height());
  int left = g.right() + 1 - width, top = g.top();
  if (top + height > area.bottom() + 1) top = area.bottom() + 1 - height;
  left = std::max(left, area.left());
  top = std::max(top, area.top());
  w->setGeometry(QRect(left, top, width, height));
}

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
  m_nControlCompression = vz::InStoredRange(profile.GetInt(kSection, "ContrCompress", 1), vz::kControlCompressionRange, 1);
  m_nTubeNumber = std::clamp(profile.GetInt("PlanConfiguration", "OborNomTrubi", 1), 0, vz::kMaxTubeNumber);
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
    const int state = vz::StoredShowState("CexUnwrapper 1", 1);
    auto* plane = new CCexUnwrapper(1, this);
    if (m_pMdiArea && !plane->mdiArea()) m_pMdiArea->addSubWindow(plane);
    m_pCexUnwrapper[1] = plane;
    plane->RestoreWindowState();
    ShowWithState(plane, state);
  }

  // 3. The time sweep.
  if (profile.GetInt(kSection, "TimeUwOpened", 1) != 0 && !m_pTimeUnwrapper) {
    const int state = vz::StoredShowState("TimeUnwrapper", 1);
    auto* sweep = new CTimeUnwrapper;
    if (m_pMdiArea && !sweep->mdiArea()) m_pMdiArea->addSubWindow(sweep);
    m_pTimeUnwrapper = sweep;
    sweep->RestoreState();
    ShowWithState(sweep, state);
  }

  // 4. The fragment.
  if (profile.GetInt(kSection, "FragmentUwOpened", 0) != 0 && !m_pFragmentUnwrapper) {
    const int state = vz::StoredShowState("FragmentUnwrapper", 1);
    ShowWithState(OpenFragmentWindow(), state);
  }

  // 5.-6. The gap display and the bar chart.
  vz::RestoreBarWindows(*this);
  RequestCommandUpdate();
}

void CMainFrame::RepaintAllWindows() {
  // Every open display window is drawn again at once, then the settings
  // frame and the main window.
  RedrawUnwrappers(0, 0);
  if (m_pSysPropertyFrame && m_pSysPropertyFrame->isVisible()) m_pSysPropertyFrame->update();
  update();
}

void CMainFrame::KeepWindowsInClientArea() {
  if (!m_pMdiArea) return;
  for (QMdiSubWindow* w : m_pMdiArea->subWindowList()) {
    if (w->isMaximized() || w->isMinimized()) continue;
    vz::PlaceWithinClientArea(*w);
  }
}

// ----- window layouts -----

namespace {

constexpr const char* kLayoutFilter = "VERLUN Data Files (*.wpc)|*.wpc||";
constexpr const char* kCannotSave = "Невозможно сохранить данные в файл.";

int ShowStateOf(const QWidget* w) {
  if (w->isMinimized()) return 2;
  if (w->isMaximized()) return 3;
  return 1;
}

vz::Rect ToLayoutRect(const QRect& r) {
  return vz::Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The normal-position rectangle of a time sweep (kept by the window while
// it starts maximised).
QRect SweepNormalRect(const CTimeUnwrapper& sweep) {
  if (sweep.isMaximized() && !sweep.m_rcRestore.isEmpty()) return sweep.m_rcRestore;
  return sweep.geometry();
}

}  // namespace

QRect CMainFrame::LayoutClientRect() const {
  const int menu = m_pMenuBar && m_pMenuBar->isVisible() ? m_pMenuBar->height() : 0;
  return QRect(0, 0, width(), height() - menu);
}

void CMainFrame::GetWindowLayout(WindowLayout& out) {
  out = WindowLayout{};
  // Complex plane 1, the time sweep, the fragment, the settings frame (when
  // visible), the bar chart and the gap display; zeros for a closed window.
  if (CCexUnwrapper* plane = m_pCexUnwrapper[1]) {
    vz::SetLayoutRect(out.Cex1Rect, ToLayoutRect(plane->NormalRect()));
    out.Cex1Show = ShowStateOf(plane);
  }
  if (CTimeUnwrapper* sweep = m_pTimeUnwrapper) {
    vz::SetLayoutRect(out.TimeSweepRect, ToLayoutRect(SweepNormalRect(*sweep)));
    out.TimeSweepShow = ShowStateOf(sweep);
  }
  if (CFragmentUnwrapper* frag = m_pFragmentUnwrapper) {
    const QRect g = frag->isMaximized() && !frag->m_rcRestore.isEmpty() ? frag->m_rcRestore : frag->geometry();
    vz::SetLayoutRect(out.FragmentRect, ToLayoutRect(g));
    out.FragmentShow = ShowStateOf(frag);
  }
  if (m_pSysPropertyFrame && m_pSysPropertyFrame->isVisible()) {
    vz::SetLayoutRect(out.SettingsRect, ToLayoutRect(m_pSysPropertyFrame->NormalRect()));
    out.SettingsShow = ShowStateOf(m_pSysPropertyFrame);
  }
  if (CColumnUnwrapper* bars = m_pColumnUnwrapper) {
    const QRect r = bars->isMaximized() || bars->isMinimized() ? bars->normalGeometry() : bars->geometry();
    vz::SetLayoutRect(out.BarChartRect, ToLayoutRect(r));
    out.BarChartShow = ShowStateOf(bars);
  }
  if (CZazorUnwrapper* gap = m_pZazorUnwrapper) {
    const QRect r = gap->isMaximized() || gap->isMinimized() ? gap->normalGeometry() : gap->geometry();
    vz::SetLayoutRect(out.GapRect, ToLayoutRect(r));
    out.GapShow = ShowStateOf(gap);
  }
}

namespace {

// A window of a layout takes its place as a normal window; a place without
// area cannot be set. A stored place (of a *.wpc or *.cfg record) is
// brought within the main window's client area first.
bool PlaceWindow(QWidget* w, const vz::Rect& r, bool stored = false) {
  if (r.Width() <= 0 || r.Height() <= 0) return false;
  if (w->isMaximized() || w->isMinimized()) w->showNormal();
  w->setGeometry(stored ? vz::WithinWindowArea(r) : QRect(r.left, r.top, r.Width(), r.Height()));
  return true;
}

// Shows a window with a stored show state (0 hidden, 2 minimised, 3 maximised, else normal).
void ShowLayoutState(QWidget* w, int state) {
  switch (state) {
    case 2: w->showMinimized(); break;
    case 3: w->showMaximized(); break;
    default: w->showNormal(); break;
  }
}

}  // namespace

void CMainFrame::ApplyWindowLayout(WindowLayout layout) {
  // The time sweep, complex plane 1, the fragment, the settings frame, the
  // bar chart and the gap display, in this order. Show state 0 closes a
  // window (the settings frame is hidden); any other state opens it when
  // needed, places it and shows it with that state.
  if (layout.TimeSweepShow == 0) {
    delete m_pTimeUnwrapper;  // its destruction saves its state and clears the pointer
    m_pTimeUnwrapper = nullptr;
  } else {
    if (!m_pTimeUnwrapper) {
      auto* sweep = new CTimeUnwrapper;
      if (m_pMdiArea && !sweep->mdiArea()) m_pMdiArea->addSubWindow(sweep);
      m_pTimeUnwrapper = sweep;
      sweep->RestoreState();
    }
    m_pTimeUnwrapper->m_rcRestore = QRect();
    PlaceWindow(m_pTimeUnwrapper, vz::LayoutRect(layout.TimeSweepRect), true);
    ShowLayoutState(m_pTimeUnwrapper, layout.TimeSweepShow);
  }
  if (layout.Cex1Show == 0) {
    if (m_pCexUnwrapper[1]) ToggleComplexPlane(1);
  } else {
    if (!m_pCexUnwrapper[1]) {
      auto* plane = new CCexUnwrapper(1, this);
      if (m_pMdiArea && !plane->mdiArea()) m_pMdiArea->addSubWindow(plane);
      m_pCexUnwrapper[1] = plane;
      plane->RestoreWindowState();
    }
    PlaceWindow(m_pCexUnwrapper[1], vz::LayoutRect(layout.Cex1Rect), true);
    ShowLayoutState(m_pCexUnwrapper[1], layout.Cex1Show);
  }
  if (layout.FragmentShow == 0) {
    CloseFragmentWindow();
  } else {
    OpenFragmentWindow()->m_rcRestore = QRect();
    PlaceWindow(m_pFragmentUnwrapper, vz::LayoutRect(layout.FragmentRect), true);
    ShowLayoutState(m_pFragmentUnwrapper, layout.FragmentShow);
  }
  if (layout.SettingsShow == 0) {
    if (m_pSysPropertyFrame && m_pSysPropertyFrame->isVisible()) m_pSysPropertyFrame->hide();
  } else if (m_pSysPropertyFrame) {
    PlaceWindow(m_pSysPropertyFrame, vz::LayoutRect(layout.SettingsRect), true);
    ShowLayoutState(m_pSysPropertyFrame, layout.SettingsShow);
  }
  if (layout.BarChartShow == 0) {
    vz::CloseBarChart(*this);
  } else {
    CColumnUnwrapper* bars = vz::OpenBarChart(*this, -1);
    bars->m_rcRestore = QRect();
    PlaceWindow(bars, vz::LayoutRect(layout.BarChartRect), true);
    ShowLayoutState(bars, layout.BarChartShow);
  }
  if (layout.GapShow == 0) {
    vz::CloseGapWindow(*this);
  } else {
    CZazorUnwrapper* gap = vz::OpenGapWindow(*this, -1);
    gap->m_rcRestore = QRect();
    PlaceWindow(gap, vz::LayoutRect(layout.GapRect), true);
    ShowLayoutState(gap, layout.GapShow);
  }
  RequestCommandUpdate();
}

void CMainFrame::OnSaveLayout() {
  const std::string name = AskSaveFileName(kLayoutFilter);
  if (name.empty()) return;
  WindowLayout layout;
  GetWindowLayout(layout);
  std::string error;
  if (!vz::WriteFileAtomically(vz::MapPathForWriting(name), &layout, sizeof layout, error))
    vz::ShowMessage(kCannotSave, vz::MsgIcon::Exclamation);
}

void CMainFrame::OnLoadLayout() {
  const std::string name = AskOpenFileName(kLayoutFilter);
  if (name.empty()) return;
  // A file that cannot be opened ends the command quietly.
  std::ifstream in(vz::MapPath(name), std::ios::binary);
  if (!in) return;
  char bytes[sizeof(WindowLayout)] = {};
  in.read(bytes, sizeof bytes);
  const size_t got = static_cast<size_t>(in.gcount());
  WindowLayout layout;
  std::string error;
  if (!vz::ParseWindowLayout(bytes, got, layout, error)) {
    vz::ShowMessage(error, vz::MsgIcon::Stop);
    return;
  }
  ApplyWindowLayout(layout);
}

// ----- the eight layout commands -----

void CMainFrame::ArrangeLayout(int command) {
  const QRect c = LayoutClientRect();
  const vz::LayoutPlan plan = vz::PlanLayout(command, ToLayoutRect(c));
  using W = vz::LayoutWindow;

  // The windows of the plan, created where needed (restored from their
  // sections), in the plan's order.
  for (const vz::LayoutPlacement& p : plan.placements) {
    QWidget* window = nullptr;
    bool created = false;
    switch (p.window) {
      case W::Settings:
        if (!m_pSysPropertyFrame) m_pSysPropertyFrame = new CSysPropertyFrame(m_pMdiArea);
        window = m_pSysPropertyFrame;
        break;
      case W::TimeSweep:
        if (!m_pTimeUnwrapper) {
          auto* sweep = new CTimeUnwrapper;
          if (m_pMdiArea && !sweep->mdiArea()) m_pMdiArea->addSubWindow(sweep);
          m_pTimeUnwrapper = sweep;
          sweep->RestoreState();
          created = true;
        }
        m_pTimeUnwrapper->m_rcRestore = QRect();
        window = m_pTimeUnwrapper;
        break;
      case W::Cex1:
      case W::Cex2:
      case W::Cex3:
      case W::Cex4: {
        const int n = 1 + static_cast<int>(p.window) - static_cast<int>(W::Cex1);
        if (!m_pCexUnwrapper[n]) {
          auto* plane = new CCexUnwrapper(n, this);
          if (m_pMdiArea && !plane->mdiArea()) m_pMdiArea->addSubWindow(plane);
          m_pCexUnwrapper[n] = plane;
          plane->RestoreWindowState();
          created = true;
        }
        window = m_pCexUnwrapper[n];
        break;
      }
      case W::Fragment:
        created = !m_pFragmentUnwrapper;
        window = OpenFragmentWindow();
        break;
      case W::Gap:
        window = vz::OpenGapWindow(*this, -1, &created);
        break;
      case W::BarChart:
        window = vz::OpenBarChart(*this, -1, &created);
        break;
    }
    if (!window) continue;
    if (!PlaceWindow(window, p.rect)) vz::ShowMessage(p.message, vz::MsgIcon::Information);
    else GrowToNeededSize(window, m_pMdiArea ? m_pMdiArea->viewport()->rect() : QRect(QPoint(0, 0), c.size()));
    if (p.window == W::Settings) {
      if (!window->isVisible()) window->show();
      continue;
    }
    if (!window->isVisible()) window->show();
    if (created && p.clearWhenCreated) {
      if (p.window == W::TimeSweep) m_pTimeUnwrapper->ResetData();
      else if (p.window == W::Cex1) m_pCexUnwrapper[1]->ClearData();
      else if (p.window == W::Fragment) m_pFragmentUnwrapper->ResetData();
    }
  }

  // Command 32827: the time sweep alone, maximised when it had to be opened.
  if (plan.maximiseTimeSweepWhenCreated && !m_pTimeUnwrapper) {
    auto* sweep = new CTimeUnwrapper;
    if (m_pMdiArea && !sweep->mdiArea()) m_pMdiArea->addSubWindow(sweep);
    m_pTimeUnwrapper = sweep;
    sweep->RestoreState();
    sweep->showMaximized();
  }

  for (W w : plan.closed) {
    switch (w) {
      case W::TimeSweep:
        delete m_pTimeUnwrapper;
        m_pTimeUnwrapper = nullptr;
        break;
      case W::Cex1:
      case W::Cex2:
      case W::Cex3:
      case W::Cex4: {
        const int n = 1 + static_cast<int>(w) - static_cast<int>(W::Cex1);
        if (m_pCexUnwrapper[n]) ToggleComplexPlane(n);
        break;
      }
      case W::Gap:
        vz::CloseGapWindow(*this);
        break;
      case W::BarChart:
        vz::CloseBarChart(*this);
        break;
      case W::Fragment:
        CloseFragmentWindow();
        break;
      default:
        break;
    }
  }

  if (plan.settings == vz::SettingsFrameAction::Hide && m_pSysPropertyFrame &&
      m_pSysPropertyFrame->isVisible())
    m_pSysPropertyFrame->hide();
  RequestCommandUpdate();
}

void CMainFrame::OnLayoutCalibration() { ArrangeLayout(vz::res::ID_LAYOUT_CALIBRATION); }
void CMainFrame::OnLayoutControl() { ArrangeLayout(vz::res::ID_LAYOUT_CONTROL); }
void CMainFrame::OnLayoutSweepFragmentPlane() { ArrangeLayout(vz::res::ID_LAYOUT_SWEEP_FRAGMENT_PLANE); }
void CMainFrame::OnLayoutTwoPlanesAndSettings() { ArrangeLayout(vz::res::ID_LAYOUT_TWO_PLANES_AND_SETTINGS); }
void CMainFrame::OnLayoutPlaneAndSettings() { ArrangeLayout(vz::res::ID_LAYOUT_PLANE_AND_SETTINGS); }
void CMainFrame::OnLayoutTimeSweep() { ArrangeLayout(vz::res::ID_LAYOUT_TIME_SWEEP); }
void CMainFrame::OnLayoutFourPlanes() { ArrangeLayout(vz::res::ID_LAYOUT_FOUR_PLANES); }
void CMainFrame::OnLayoutSweepPlaneSettings() { ArrangeLayout(vz::res::ID_LAYOUT_SWEEP_PLANE_SETTINGS); }
