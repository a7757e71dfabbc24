/*
 * Opens, shows, closes and reopens two MDI windows, the bar chart and the gap window. The frame's
 * pointers m_pColumnUnwrapper and m_pZazorUnwrapper are the record of what is open: null means
 * closed. The toggles and the start-up restore go through the Open functions, which create a
 * window only when its pointer is null.
 */
#include "app/ui/barwindows.h"

#include <QMdiArea>

#include "app/ui/mainfrm.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/windowplacement.h"
#include "displays/ui/zazorunwrapper.h"
#include "platform/profile.h"

namespace vz {
namespace {

void ShowState(QWidget* w, int state) {
  switch (state) {
    case 0: w->hide(); break;
    case 2: w->showMinimized(); break;
    case 3: w->showMaximized(); break;
    default: w->showNormal(); break;
  }
}

}  // namespace

CColumnUnwrapper* OpenBarChart(CMainFrame& frame, int showState, bool* created) {
  if (created) *created = false;
  if (!frame.m_pColumnUnwrapper) {
    auto* w = new CColumnUnwrapper(&frame);
    // Added here only if the constructor has not already put the window into an MDI area.
    if (frame.MdiArea() && !w->mdiArea()) frame.MdiArea()->addSubWindow(w);
    frame.m_pColumnUnwrapper = w;
    w->RestoreWindowPosition();
    if (frame.m_bAcquiring) w->ResetData();
    if (created) *created = true;
  }
  // Applies to a window that was already open as well; -1 leaves its visibility alone.
  if (showState >= 0) ShowState(frame.m_pColumnUnwrapper, showState);
  return frame.m_pColumnUnwrapper;
}

CZazorUnwrapper* OpenGapWindow(CMainFrame& frame, int showState, bool* created) {
  if (created) *created = false;
  if (!frame.m_pZazorUnwrapper) {
    auto* w = new CZazorUnwrapper(&frame);
    if (frame.MdiArea() && !w->mdiArea()) frame.MdiArea()->addSubWindow(w);
    frame.m_pZazorUnwrapper = w;
    w->RestoreState();
    if (frame.m_bAcquiring) w->ResetData();
    if (created) *created = true;
  }
  if (showState >= 0) ShowState(frame.m_pZazorUnwrapper, showState);
  return frame.m_pZazorUnwrapper;
}

void CloseBarChart(CMainFrame& frame) {
  CColumnUnwrapper* w = frame.m_pColumnUnwrapper;
  // Cleared before the delete, so that code run during destruction finds null in the frame and not
  // a half-destroyed window.
  frame.m_pColumnUnwrapper = nullptr;
  delete w;  // its destruction saves its place
}

void CloseGapWindow(CMainFrame& frame) {
  CZazorUnwrapper* w = frame.m_pZazorUnwrapper;
  frame.m_pZazorUnwrapper = nullptr;
  delete w;
}

void ToggleBarChart(CMainFrame& frame) {
  if (frame.m_pColumnUnwrapper) {
    CloseBarChart(frame);
  } else {
    // Opened by its command, the window is shown even when its section
    // keeps it hidden.
    const int state = vz::StoredShowState("ColumnUnwrapper", 1);
    OpenBarChart(frame, state == 0 ? 1 : state);
  }
  frame.RequestCommandUpdate();
}

void ToggleGapWindow(CMainFrame& frame) {
  if (frame.m_pZazorUnwrapper) {
    CloseGapWindow(frame);
  } else {
    // A stored 0 becomes 1, or the command would open a window nobody sees; 2 and 3 pass through.
    const int state = vz::StoredShowState("ZazorUnwrapper", 1);
    OpenGapWindow(frame, state == 0 ? 1 : state);
  }
  frame.RequestCommandUpdate();
}

void RestoreBarWindows(CMainFrame& frame) {
  ProfileFile& profile = AppProfile();
  // Unlike the toggles, start-up keeps a state of 0: the window is then created but stays hidden.
  if (profile.GetInt("MainFrame", "ZazorUwOpened", 0) != 0)
    OpenGapWindow(frame, vz::StoredShowState("ZazorUnwrapper", 0));
  if (profile.GetInt("MainFrame", "ColumnUwOpened", 0) != 0)
    OpenBarChart(frame, vz::StoredShowState("ColumnUnwrapper", 0));
}

}  // namespace vz
