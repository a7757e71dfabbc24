// CMainFrame: display-window management. Opening and closing the display
// windows, redraw by kind, clearing, the settings commands, the hardware
// set-up again, and the shared conversions and file dialogs.
#include <QComboBox>
#include <QDialog>
#include <memory>
#include <QMdiArea>
#include <cstdio>
#include <cstring>

#include "acquisition/vxdtest.h"
#include "app/ui/mainfrm.h"
#include "app/ui/barwindows.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/windowplacement.h"
#include "displays/ui/zazorunwrapper.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "displays/cexplane.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/profile.h"
#include "processing/processedblock.h"
#include "records/ui/planirovaniedlg.h"

namespace {

// Names the profile section of one plane, so n = 2 gives "CexUnwrapper 2" and each plane keeps its
// own stored state.
std::string CexSection(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "CexUnwrapper %d", n);
  return buf;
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

// Opens plane n if its slot is empty and closes it otherwise. The planes use slots 1 to 4, and any
// other number is ignored.
void CMainFrame::ToggleComplexPlane(int n) {
  if (n < 1 || n > 4) return;
  if (CCexUnwrapper* open = m_pCexUnwrapper[n]) {
    // The slot is emptied before the delete, so that code running during the window's destruction
    // already finds the plane closed.
    m_pCexUnwrapper[n] = nullptr;
    delete open;  // its destroy handling saves its state
    RequestCommandUpdate();
    return;
  }
  // A window opened by its command is shown, also when its section holds
  // no "WinState" yet (a hidden window would answer the command with nothing).
  const int state = vz::StoredShowState(CexSection(n).c_str(), 1);
  auto* plane = new CCexUnwrapper(n, this);
  m_pCexUnwrapper[n] = plane;
  plane->RestoreWindowState();
  // The show state is applied after RestoreWindowState, so it has the last word on how the window
  // appears.
  ShowWithState(plane, state);
  if (m_bAcquiring) plane->ClearData();
  RequestCommandUpdate();
}

void CMainFrame::OnComplexPlane1() { ToggleComplexPlane(1); }
void CMainFrame::OnComplexPlane2() { ToggleComplexPlane(2); }
void CMainFrame::OnComplexPlane3() { ToggleComplexPlane(3); }
void CMainFrame::OnComplexPlane4() { ToggleComplexPlane(4); }

// The time sweep is opened by start-up, the layouts and analysis mode.
void CMainFrame::OnTimeSweep() {}

void CMainFrame::OnGap() { vz::ToggleGapWindow(*this); }
void CMainFrame::OnBarChart() { vz::ToggleBarChart(*this); }

// RedrawOrder turns the kind into a sequence of windows, which are redrawn in that order; closed
// ones are skipped. Only the bar chart makes use of reset.
void CMainFrame::RedrawUnwrappers(int kind, int reset) {
  for (vz::DisplayWindow w : vz::RedrawOrder(kind)) {
    switch (w) {
      case vz::DisplayWindow::TimeSweep:
        if (m_pTimeUnwrapper) m_pTimeUnwrapper->RedrawNow();
        break;
      case vz::DisplayWindow::Cex1:
      case vz::DisplayWindow::Cex2:
      case vz::DisplayWindow::Cex3:
      case vz::DisplayWindow::Cex4: {
        // Relies on Cex1 to Cex4 being consecutive enumerators: Cex3 lies 2 above Cex1, so n = 1 +
        // 2 = 3.
        const int n = 1 + static_cast<int>(w) - static_cast<int>(vz::DisplayWindow::Cex1);
        if (m_pCexUnwrapper[n]) m_pCexUnwrapper[n]->RedrawPlot();
        break;
      }
      case vz::DisplayWindow::Fragment:
        if (m_pFragmentUnwrapper) m_pFragmentUnwrapper->RedrawNow();
        break;
      case vz::DisplayWindow::BarChart:
        if (m_pColumnUnwrapper) m_pColumnUnwrapper->RedrawNow(reset != 0);
        break;
      case vz::DisplayWindow::Gap:
        if (m_pZazorUnwrapper) m_pZazorUnwrapper->RedrawNow();
        break;
    }
  }
}

// Only raises request flags; nothing is erased in this call. Of the complex planes just number 1
// is asked to clear, while planes 2 to 4 keep their contents.
void CMainFrame::OnClearAllWindows() {
  if (m_pCexUnwrapper[1]) m_pCexUnwrapper[1]->m_bClearRequest = 1;
  if (m_pTimeUnwrapper) m_pTimeUnwrapper->m_bClear = 1;
  if (m_pFragmentUnwrapper) m_pFragmentUnwrapper->m_bClear = 1;
  if (m_pColumnUnwrapper) m_pColumnUnwrapper->m_bClear = 1;
  if (m_pZazorUnwrapper) m_pZazorUnwrapper->m_bClear = 1;
}

void CMainFrame::OnProgramSettings() {
  // An installed hook replaces the frame's own handling completely, so the settings frame below is
  // then not created here.
  if (auto& h = vz::DisplayHooks(); h.showProgramSettings) return h.showProgramSettings();
  if (!m_pSysPropertyFrame) m_pSysPropertyFrame = new CSysPropertyFrame(MdiArea());
  m_pSysPropertyFrame->show();
  m_pSysPropertyFrame->raise();
  m_pSysPropertyFrame->setFocus();
}

namespace {
void RedrawAfterSheet(CMainFrame* f) {
  if (!f->m_bAnalysisMode) return;
  // Runs only in analysis mode. Kind 6 is drawn both first and last, and reset stays 0 throughout.
  for (int kind : {6, 1, 2, 3, 4, 5, 6}) f->RedrawUnwrappers(kind, 0);
}
}  // namespace

void CMainFrame::OnDisplaySettings() {
  // The flag is set for as long as the modal dialog runs. exec() keeps processing events, so other
  // code of the frame can run meanwhile and see it.
  m_bUnwConfigShown = 1;
  if (m_pUnwConfigDlg) {
    m_pUnwConfigDlg->LoadDisplaySettingsFromProfile();
    m_pUnwConfigDlg->exec();
  }
  m_bUnwConfigShown = 0;
  RedrawAfterSheet(this);
}

void CMainFrame::OnControlInformation() {
  m_bPlanShown = 1;
  if (auto& h = vz::DisplayHooks(); h.runPlanningSheet) h.runPlanningSheet();
  else if (m_pPlanirovanieDlg) m_pPlanirovanieDlg->exec();
  m_bPlanShown = 0;
  RedrawAfterSheet(this);
}

// The order matters: the sheet is edited first, then acquisition stops, the board is closed if it
// was set up, and it is initialised again from the edited record. Since the sheet's result is
// ignored, cancelling it also restarts the board.
void CMainFrame::OnHardwareSettings() {
  auto& h = vz::DisplayHooks();
  if (h.runHardwareSheet) h.runHardwareSheet();
  else if (m_pConfigurationDlg) m_pConfigurationDlg->exec();  // its result is not used
  if (m_bAcquiring) OnStop();
  if (m_bBoardInit2) {
    if (h.stopAndCloseBoard) h.stopAndCloseBoard();
    else if (m_pAcquisition) m_pAcquisition->StopBoard();
    m_bBoardStopped = 1;
  }
  // Stays false when there is neither a hook nor both the acquisition and the configuration
  // dialog; both board flags then drop to 0 and the displays are left as they were.
  bool ok = false;
  if (h.initBoard) ok = h.initBoard();
  else if (m_pAcquisition && m_pConfigurationDlg) ok = m_pAcquisition->InitBoard(m_pConfigurationDlg->m_HardwareRecord);
  m_bBoardInit = ok ? 1 : 0;
  m_bBoardInit2 = ok ? 1 : 0;
  if (m_bBoardInit) {
    // The main channels decide; the count of channel pairs is never 0.
    if (vz::DisplayHost::ChannelCount(2) == 0) {
      // Toggling only the occupied slots closes the open planes and opens none.
      for (int n = 1; n <= 4; ++n)
        if (m_pCexUnwrapper[n]) ToggleComplexPlane(n);
    }
    if (m_pTimeUnwrapper) m_pTimeUnwrapper->m_bClear = 1;
    AdjustDisplaysToChannels();
  }
  RequestCommandUpdate();
}

// With no channels of kind 2, this removes channel choices from the live display record that would
// point at channels no longer there. The labels of open planes are refreshed in either case.
void CMainFrame::AdjustDisplaysToChannels() {
  if (vz::DisplayHost::ChannelCount(2) == 0) {
    if (m_pUnwConfigDlg) {
      UnwDisplayConfig& r = m_pUnwConfigDlg->LiveRecord();
      for (CexWindowSettings& w : r.CexWindows) {
        std::memset(w.ActiveChannels, 0, sizeof w.ActiveChannels);
        w.MainChannel = 0;
      }
      // Trace 0 loses only its Y and keeps its other member, whereas traces 1 to 6 are zeroed
      // entirely.
      r.TimeFragment.ActiveTraces[0].Y = 0;
      for (int k = 1; k <= 6; ++k) r.TimeFragment.ActiveTraces[k] = {0, 0};
    }
    if (auto& h = vz::DisplayHooks(); h.clearMixFirstWords) h.clearMixFirstWords();
  }
  for (int n = 1; n <= 4; ++n)
    if (m_pCexUnwrapper[n]) m_pCexUnwrapper[n]->UpdateChannelLabel();
}

void CMainFrame::OnCentre() {
  if (auto& h = vz::DisplayHooks(); h.centreAll) h.centreAll();
}

void CMainFrame::OnFitToWindow() {
  if (!m_pTimeUnwrapper) return;
  CDlgBar& bar = m_pTimeUnwrapper->DlgBar();
  // Entering fit mode saves the current compression before it is recalculated; leaving puts that
  // value back. While m_bFitMode is set, m_nSavedTimeCompression therefore holds the setting from
  // before the fit.
  if (!m_bFitMode) {
    m_nSavedTimeCompression = bar.m_nCompression;
    m_pTimeUnwrapper->UpdateCompressionFactor();
  } else {
    bar.m_nCompression = m_nSavedTimeCompression;
    bar.UpdateData(false);
    m_pTimeUnwrapper->CompressData(true);
  }
  m_bFitMode = !m_bFitMode;
  m_pTimeUnwrapper->RedrawNow();
}

void CMainFrame::RefitTimeSweep() {
  if (!m_bFitMode || !m_pTimeUnwrapper) return;
  CDlgBar& bar = m_pTimeUnwrapper->DlgBar();
  // The fit is recalculated from the saved compression, not from the previous fit's result. The
  // saved value itself is left alone, so OnFitToWindow can still restore it.
  bar.m_nCompression = m_nSavedTimeCompression;
  bar.UpdateData(false);
  m_pTimeUnwrapper->UpdateCompressionFactor();
}

int CMainFrame::DiapazonToScale(int index) const { return vz::DiapazonToScale(index); }

// An invalid or closed plane gives (0, 0), which is also a valid point, so callers cannot tell the
// two apart.
QPoint CMainFrame::ScreenToPlane(QPoint point, uint8_t plane) const {
  if (plane < 1 || plane > 4 || !m_pCexUnwrapper[plane]) return QPoint(0, 0);
  const CCexUnwrapper* w = m_pCexUnwrapper[plane];
  const QRect c = w->ClientRect();
  int scale = w->m_nScale;
  // During acquisition the window's own scale counts. Otherwise the range combo box decides, or
  // the last stored index when there is no combo box.
  if (!m_bAcquiring) scale = vz::DiapazonToScale(m_pDiapazonCombo ? m_pDiapazonCombo->currentIndex() : m_nDiapazonIndex);
  const vz::PlanePoint p = vz::ScreenToPlane(point.x(), point.y(), c.width(), c.height(), scale);
  return QPoint(p.x, p.y);
}

QPoint CMainFrame::GetChannelPoint(uint8_t channel) const {
  auto& h = vz::DisplayHooks();
  if (!h.getLastBlock) return QPoint(0, 0);
  // Allocated on the heap because the block carries its whole array of values, which would be a
  // heavy load for the stack.
  auto block = std::make_unique<ProcessedBlock>();
  h.getLastBlock(*block);
  const int n = vz::DisplayHost::ChannelCount(1);
  if (block->count == 0 || n <= 0 || channel >= n) return QPoint(0, 0);
  // Each time step holds three values for each of the n channels, and the last step is wanted.
  // With count = 10, n = 4 and channel = 2, at = 9 * 3 * 4 + 3 * 2 = 114, so values 114 and 115
  // form the point. The 64-bit arithmetic keeps a large count from overflowing before the range
  // check.
  const int64_t at = (int64_t{block->count} - 1) * 3 * n + 3 * channel;
  // Tests at + 1 because two neighbouring values are read.
  if (at + 1 >= kBlockValues) return QPoint(0, 0);
  return QPoint(block->values[at], block->values[at + 1]);
}

std::string CMainFrame::AskOpenFileName(const std::string& filter) { return vz::DisplayHost::AskOpenFileName(filter); }
std::string CMainFrame::AskSaveFileName(const std::string& filter) { return vz::DisplayHost::AskSaveFileName(filter); }
