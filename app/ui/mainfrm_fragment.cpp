// The main frame's fragment window: its command, opening and closing.
#include <QMdiArea>

#include "app/ui/mainfrm.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/windowplacement.h"
#include "platform/profile.h"

// Keeps at most one fragment window, held in m_pFragmentUnwrapper. Opening returns the held window
// or creates, stores and restores a new one, leaving it to the caller to show it. The command
// works as a toggle: it closes a held window, otherwise opens one, shows it by its stored state
// and redraws or resets data by mode.
CFragmentUnwrapper* CMainFrame::OpenFragmentWindow() {
  if (m_pFragmentUnwrapper) return m_pFragmentUnwrapper;
  auto* w = new CFragmentUnwrapper;
  if (m_pMdiArea && !w->mdiArea()) m_pMdiArea->addSubWindow(w);
  m_pFragmentUnwrapper = w;
  w->RestoreState();
  return w;
}

void CMainFrame::CloseFragmentWindow() {
  CFragmentUnwrapper* w = m_pFragmentUnwrapper;
  if (!w) return;
  delete w;  // its destruction saves its state and clears the pointer
  m_pFragmentUnwrapper = nullptr;
}

void CMainFrame::OnFragment() {
  if (m_pFragmentUnwrapper) {
    CloseFragmentWindow();
    RequestCommandUpdate();
    return;
  }
  CFragmentUnwrapper* w = OpenFragmentWindow();
  // State 0 makes no show call; 1 and unlisted values show it normally.
  switch (vz::StoredShowState("FragmentUnwrapper", 1)) {
    case 0: break;
    case 2: w->showMinimized(); break;
    case 3: w->showMaximized(); break;
    default: w->showNormal(); break;
  }
  if (m_bAnalysisMode) {
    w->DlgBar().m_nCompression = 1;
    for (int kind : {6, 1, 2, 3, 4, 5}) RedrawUnwrappers(kind, 0);
  } else if (m_bRecording) {
    w->ResetData();
  }
  RequestCommandUpdate();
}
