// The main frame as the host of the windows of other folders: what the
// display windows, their dialog bars and the display-settings sheet, the
// settings pages and the records windows ask of it, answered from its
// members and windows.
#include <QAbstractItemView>
#include <QComboBox>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <algorithm>

#include "acquisition/vxdtest.h"
#include "app/serialthread.h"
#include "app/ui/alarmdialog.h"
#include "app/ui/mainfrm.h"
#include "displays/cexplane.h"
#include "displays/colorscheme.h"
#include "displays/ui/cexsettingsaccess.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/windowplacement.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/ui/zazorunwrapper.h"
#include "displays/unwdisplayconfig.h"
#include "processing/dataprocessing.h"
#include "records/ui/cprintprotocolchildwnd.h"
#include "records/ui/cprintprotocolview.h"
#include "records/ui/dlgidentchildwnd.h"
#include "settings/hardwarerecord.h"
#include "settings/sysconfiguration.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"

// ----- the display windows -----

void CMainFrame::AdoptDisplayWindow(QMdiSubWindow* window) {
  // Without an MDI area the window is left as it was, and the caller is not told;
  // AdoptRecordsWindow reports that case.
  if (m_pMdiArea) m_pMdiArea->addSubWindow(window);
}

// Clears the frame's pointer to a display window without deleting the window. The result tells
// whether the frame held it, so an unknown or already forgotten window gives false.
bool CMainFrame::ForgetDisplayWindow(const QWidget* window) {
  bool held = false;
  // The pointer is taken by reference so that the member itself becomes null. The cast to QWidget
  // makes both sides of the comparison the same base type; the window is compared by address and
  // not called.
  auto forget = [&](auto*& pointer) {
    if (pointer && static_cast<const QWidget*>(pointer) == window) {
      pointer = nullptr;
      held = true;
    }
  };
  // Planes are numbered from 1, so the loop starts at slot 1 and matches the range that
  // ComplexPlane accepts.
  for (int n = 1; n <= 4; ++n) forget(m_pCexUnwrapper[n]);
  forget(m_pTimeUnwrapper);
  forget(m_pFragmentUnwrapper);
  forget(m_pZazorUnwrapper);
  forget(m_pColumnUnwrapper);
  forget(m_pUnwConfigDlg);
  return held;
}

// The range check comes before the array access, so 0 or 5 gives null just as a closed plane does.
// Methods below rely on this and test only the returned pointer.
CCexUnwrapper* CMainFrame::ComplexPlane(int number) const {
  return number >= 1 && number <= 4 ? m_pCexUnwrapper[number] : nullptr;
}
CTimeUnwrapper* CMainFrame::TimeSweep() const { return m_pTimeUnwrapper; }
CFragmentUnwrapper* CMainFrame::Fragment() const { return m_pFragmentUnwrapper; }
CColumnUnwrapper* CMainFrame::BarChart() const { return m_pColumnUnwrapper; }
CZazorUnwrapper* CMainFrame::Gap() const { return m_pZazorUnwrapper; }
CUnwConfigDlg* CMainFrame::DisplaySettingsSheet() const { return m_pUnwConfigDlg; }

void CMainFrame::RedrawDisplays(int kind, int reset) { RedrawUnwrappers(kind, reset); }
void CMainFrame::CloseFragmentWindowOfFrame() { CloseFragmentWindow(); }
void CMainFrame::RefreshCommands() { RequestCommandUpdate(); }
QMenuBar* CMainFrame::FrameMenuBar() const { return menuBar(); }
// The viewport is the widget that holds the subwindows, so its rectangle is the area they can
// occupy, without the scroll bars of the MDI area.
QWidget* CMainFrame::WindowAreaWidget() const { return m_pMdiArea ? m_pMdiArea->viewport() : nullptr; }

bool CMainFrame::InAnalysisMode() const { return m_bAnalysisMode != 0; }
bool CMainFrame::IsAcquiring() const { return m_bAcquiring != 0; }
bool CMainFrame::IsRecording() const { return m_bRecording != 0; }
bool CMainFrame::IsAutomatic() const { return m_bAutomatic != 0; }
bool CMainFrame::BoardSetUp() const { return m_bBoardInit != 0; }
bool CMainFrame::Administrator() const { return m_bAdministrator != 0; }
int32_t CMainFrame::SampleCountOfFrame() const { return m_nSamples; }
std::string CMainFrame::StartupDirectory() const { return m_strCurrentDir; }
void CMainFrame::StoreRecordLength(int64_t frames) { m_nRecordLength = frames; }
int CMainFrame::SavedFragmentCompression() const { return m_nSavedFragCompression; }
bool CMainFrame::FitMode() const { return m_bFitMode != 0; }
void CMainFrame::LeaveFitMode() { m_bFitMode = 0; }
void CMainFrame::RefitRecordingToSweep() { RefitTimeSweep(); }

int CMainFrame::ActivePlane() const { return m_nActiveCex; }
// The number is stored unchecked. One outside 1 to 4 makes ComplexPlane return null later, and the
// active-plane methods then give their fallback values.
void CMainFrame::SetActivePlane(int number) { m_nActiveCex = number; }
QPoint CMainFrame::CalibrationMarker() const { return m_ptCalibrMarker; }
void CMainFrame::SetCalibrationMarker(QPoint point) { m_ptCalibrMarker = point; }

// A missing combo box gives -1, the same value Qt returns when nothing is selected.
int CMainFrame::RangeComboSelection() const { return m_pDiapazonCombo ? m_pDiapazonCombo->currentIndex() : -1; }
// The list view is visible only while the list is dropped down, which is what tells an open list
// from a closed one.
bool CMainFrame::RangeComboDroppedDown() const {
  return m_pDiapazonCombo && m_pDiapazonCombo->view() && m_pDiapazonCombo->view()->isVisible();
}
int CMainFrame::RangeScale(int index) const { return DiapazonToScale(index); }

CAcquisition* CMainFrame::AcquisitionObject() const { return m_pAcquisition; }
void CMainFrame::CopyLastBlock(ProcessedBlock& out) const { GetLastBlock(out); }
// The span travels in a QPoint whose x becomes the first value of the pair and y the second;
// neither is a screen coordinate.
std::pair<int32_t, int32_t> CMainFrame::MarkedSpan() const {
  const QPoint s = GetTimeSweepSpan();
  return {s.x(), s.y()};
}
int CMainFrame::CorrectGap(int value) const { return GapCorrection(value); }

// On false the output record is left untouched, so the caller must check the result before using
// it. The settings come from the sheet, and a frame without a sheet counts as having none.
bool CMainFrame::CopySysConfig(SysConfiguration& out) const {
  if (!m_pSysPropertyFrame || !m_pSysPropertyFrame->Sheet()) return false;
  m_pSysPropertyFrame->Sheet()->GetSysConfig(out);
  return true;
}

bool CMainFrame::CopyHardwareRecord(HardwareRecord& out) const {
  if (!m_pConfigurationDlg) return false;
  out = m_pConfigurationDlg->m_HardwareRecord;
  return true;
}

// The returned object belongs to this method. A call made after the settings frame has changed
// deletes it, so callers should ask again rather than keep the pointer.
vz::CexSettingsAccess* CMainFrame::ComplexPlaneSettings() {
  if (!m_pSysPropertyFrame || !m_pSysPropertyFrame->Sheet()) return nullptr;
  // One access object for the settings frame in use; a new frame gets a new one.
  static vz::SystemSheetCexAccess* access = nullptr;
  static CSysPropertyFrame* of = nullptr;
  // The pointer starts as null and the frame is known to exist here, so the first call creates the
  // access object. Later calls for the same frame reuse it.
  if (of != m_pSysPropertyFrame) {
    delete access;
    access = new vz::SystemSheetCexAccess(m_pSysPropertyFrame);
    of = m_pSysPropertyFrame;
  }
  return access;
}

// With whenStarted set, a thread that has not started is left alone; without it, the thread is
// resumed whatever its state. A missing thread ends the call in both cases.
void CMainFrame::RaiseIndicator(int level, bool whenStarted) {
  SerialThread* t = m_pIndicatorThread;
  if (!t || (whenStarted && !t->Started())) return;
  // The thread is resumed before the level is handed to it.
  t->Resume();
  t->WaitIndicator(level);
}

void CMainFrame::PulseOutputs(bool whenStarted) {
  SerialThread* t = m_pOutputThread;
  if (!t || (whenStarted && !t->Started())) return;
  t->RequestOutputPulses();
}

// In automatic mode the returned sink is empty, so compression then has no progress display from
// the frame.
vz::ProgressSink CMainFrame::CompressionProgress() const {
  if (m_bAutomatic) return {};
  return AnalysisProgress();
}

// ----- the settings pages -----

CSysPropertyFrame* CMainFrame::SettingsFrame() const { return m_pSysPropertyFrame; }
int CMainFrame::DisplayChannelCount(int kind) const { return vz::DisplayHost::ChannelCount(kind); }
// Uses the same conversion as RangeScale, but for the range index the frame holds rather than the
// combo box selection.
int CMainFrame::CurrentRangeScale() const { return DiapazonToScale(m_nDiapazonIndex); }
void CMainFrame::PlaceAtStoredRect(QWidget& window, const vz::Rect& stored, QSize least) {
  vz::PlaceStoredRect(window, stored, least);
}
void CMainFrame::DecimateAndFilterAgain() { DecimateAndFilter(0); }
// The channel is narrowed to eight bits, so it must lie within 0 to 255; 256 would arrive as 0.
QPoint CMainFrame::ChannelPoint(int channel) const { return GetChannelPoint(static_cast<uint8_t>(channel)); }
QPoint CMainFrame::RotatedChannel(int x, int y, int channel, const SysConfiguration& configuration) const {
  return RotateChannel(x, y, channel, configuration);
}

// The three progress calls do nothing when there is no progress thread, so callers need not test
// for one.
void CMainFrame::ShowProgress(const std::string& caption, int range, int position) {
  if (m_pProgressThread) m_pProgressThread->PostTextCommand(caption, range, position);
}
void CMainFrame::SetProgressPosition(int position) {
  if (m_pProgressThread) m_pProgressThread->SetProgressPosition(position);
}
void CMainFrame::EndProgress() {
  if (m_pProgressThread) m_pProgressThread->EndProgress();
}

void CMainFrame::ClearAllDisplays() { OnClearAllWindows(); }

// Only a request flag is set here; nothing is cleared during the call. An invalid number or a
// closed plane is ignored. The sweep and fragment requests below work the same way.
void CMainFrame::RequestPlaneClear(int number) {
  if (CCexUnwrapper* plane = ComplexPlane(number)) plane->m_bClearRequest = 1;
}
void CMainFrame::RequestTimeSweepClear() {
  if (m_pTimeUnwrapper) m_pTimeUnwrapper->m_bClear = 1;
}
void CMainFrame::RequestFragmentClear() {
  if (m_pFragmentUnwrapper) m_pFragmentUnwrapper->m_bClear = 1;
}
// Each open window keeps its own array of levels, so both are zeroed to keep them in step.
void CMainFrame::ResetTraceAlarmLevels() {
  if (m_pTimeUnwrapper) m_pTimeUnwrapper->m_nTraceLevel.fill(0);
  if (m_pFragmentUnwrapper) m_pFragmentUnwrapper->m_nTraceLevel.fill(0);
}
void CMainFrame::HideAlarmWindow() {
  if (m_pAlarmDialog && m_pAlarmDialog->isVisible()) m_pAlarmDialog->hide();
}

// Turns the marker's place on the screen into a frame number: scroll position plus marker
// position, times the compression. Scroll 100, marker 20 and compression 4 give 480. A closed
// sweep gives 0, which is also a valid marker result.
int64_t CMainFrame::SweepMarkerFrame() const {
  CTimeUnwrapper* sweep = m_pTimeUnwrapper;
  if (!sweep) return 0;
  // Widening the first operand makes both the sum and the product 64-bit, so a long recording does
  // not overflow 32 bits.
  return (static_cast<int64_t>(sweep->m_nScrollPos) + sweep->m_nMarkerPos) * sweep->Compression();
}

// The file goes to the scheme path built from the start-up directory. On false, error is where the
// writer can leave its reason.
bool CMainFrame::WriteThresholdScheme(int32_t threshold1, int32_t threshold2, std::string& error) {
  return vz::WriteSchemeFile(vz::SystemSchemePath(m_strCurrentDir), vz::MakeThresholdScheme(threshold1, threshold2),
                             &error);
}

int CMainFrame::ActivePlaneNumber() const { return m_nActiveCex; }
bool CMainFrame::ActivePlaneOpen() const { return ComplexPlane(m_nActiveCex) != nullptr; }

// Takes an index from 0, unlike the plane numbers from 1 used elsewhere: index 0 is plane 1.
// Without a settings sheet the answer comes from the freshly initialised record.
int CMainFrame::PlaneMainChannel(int planeIndex) const {
  UnwDisplayConfig display{};
  if (CUnwConfigDlg* sheet = vz::DisplayHost::DisplaySheet()) sheet->GetDisplaySettings(display);
  // An index outside the four entries uses the nearest one: -1 reads entry 0 and 7 reads entry 3.
  return display.CexWindows[std::clamp(planeIndex, 0, 3)].MainChannel;
}

void CMainFrame::ShowActivePlaneMarker(bool xorMode) {
  if (CCexUnwrapper* plane = ComplexPlane(m_nActiveCex)) plane->ShowCalibrationMarker(xorMode);
}
void CMainFrame::DrawActivePlaneMarker(int x, int y) {
  if (CCexUnwrapper* plane = ComplexPlane(m_nActiveCex)) plane->DrawCalibrationMarker(x, y);
}
// An empty rectangle means that the active plane is not open.
QRect CMainFrame::ActivePlaneClientRect() const {
  CCexUnwrapper* plane = ComplexPlane(m_nActiveCex);
  return plane ? plane->ClientRect() : QRect();
}
QPoint CMainFrame::PlaneCounts(QPoint point, int number) const {
  return ScreenToPlane(point, static_cast<uint8_t>(number));
}
int CMainFrame::DecimateForActivePlane(int16_t* frames, int count) const {
  CCexUnwrapper* plane = ComplexPlane(m_nActiveCex);
  return plane ? plane->DecimateMinMax(frames, count) : 0;
}
// The fallback is 1, not 0, so that scaling or dividing by the factor leaves a value unchanged
// when no plane is open.
int CMainFrame::ActivePlaneCompression() const {
  CCexUnwrapper* plane = ComplexPlane(m_nActiveCex);
  return plane ? plane->CompressionFactor() : 1;
}
int32_t CMainFrame::ActivePlaneValueToPixels(int32_t value) const {
  CCexUnwrapper* plane = ComplexPlane(m_nActiveCex);
  return plane ? plane->ValueToPixels(value) : 0;
}

namespace {
QPoint Point(const vz::PlanePoint& p) { return QPoint(p.x, p.y); }

// One search of the active plane: the point it finds and the two peaks it
// leaves on the plane for the channel.
template <typename Find>
vz::SettingsHost::PlaneSearch SearchPlane(CCexUnwrapper* plane, int channel, Find find) {
  vz::SettingsHost::PlaneSearch found;
  // With no plane open the default result goes back and the search is not run.
  if (!plane) return found;
  // Bounds the index into the two peak arrays: 20 reads entry 15 and -1 reads entry 0.
  const int ch = std::clamp(channel, 0, 15);
  // The search must run before the peaks are copied, because it writes them on the plane; copied
  // earlier, they would belong to the previous search.
  found.result = Point(find(*plane, &found.found));
  found.peak1 = Point(plane->m_ptPeak1[ch]);
  found.peak2 = Point(plane->m_ptPeak2[ch]);
  return found;
}
}  // namespace

// The lambda captures by reference, which holds because SearchPlane calls it before returning and
// does not keep it.
vz::SettingsHost::PlaneSearch CMainFrame::ActivePlanePeakToPeak(const int16_t* frames, int count, int channel) {
  return SearchPlane(ComplexPlane(m_nActiveCex), channel, [&](CCexUnwrapper& plane, bool* ok) {
    return plane.FindPeakToPeak(frames, count, channel, ok);
  });
}

vz::SettingsHost::PlaneSearch CMainFrame::ActivePlaneMaxPoint(const int16_t* frames, int count, int channel) {
  return SearchPlane(ComplexPlane(m_nActiveCex), channel, [&](CCexUnwrapper& plane, bool* ok) {
    return plane.FindMaxPoint(frames, count, channel, ok);
  });
}

// ----- the records windows -----

QWidget* CMainFrame::HostWidget() { return this; }

// The result tells the caller whether the MDI area took the window; on false it is still the
// caller's to place.
bool CMainFrame::AdoptRecordsWindow(QMdiSubWindow* window) {
  if (!m_pMdiArea) return false;
  m_pMdiArea->addSubWindow(window);
  return true;
}

// Only the frame's pointers are cleared, by address as in ForgetDisplayWindow; the window is not
// deleted.
void CMainFrame::ForgetRecordsWindow(const QWidget* window) {
  if (m_pProtocolWnd && static_cast<const QWidget*>(m_pProtocolWnd) == window) m_pProtocolWnd = nullptr;
  if (m_pIdentWnd && static_cast<const QWidget*>(m_pIdentWnd) == window) m_pIdentWnd = nullptr;
}

CPrintProtocolChildWnd* CMainFrame::ProtocolWindow() const { return m_pProtocolWnd; }
// The member has the opposite sense of the argument: true stores 0 and false stores 1.
void CMainFrame::SetPreparingProtocol(bool preparing) { m_bNotPreparingProtocol = preparing ? 0 : 1; }
void CMainFrame::DeletePrintView() {
  delete m_pPrintView;
  // Clearing the pointer lets a repeated call delete null, which does nothing.
  m_pPrintView = nullptr;
}
void CMainFrame::PreviewProtocol() { PrepareProtocol(); }
void CMainFrame::PrintProtocolCommand() { OnPrepareProtocol(); }
int CMainFrame::ThinToDefectList(int16_t* frames, int count, vz::DefectCounts& counts) {
  return BuildDefectList(frames, count, counts);
}

// Only the value 1 counts as confirmed, unlike the mode flags above, where anything but 0 is true.
bool CMainFrame::IdentificationConfirmed() const { return m_bIdentConfirmed == 1; }
void CMainFrame::SetIdentificationConfirmed(bool confirmed) { m_bIdentConfirmed = confirmed ? 1 : 0; }
void CMainFrame::SetPrintAfterSave(bool print) { m_bPrintAfterSave = print ? 1 : 0; }
std::string CMainFrame::SaveName() const { return m_strSaveName; }
void CMainFrame::SetSaveName(const std::string& name) { m_strSaveName = name; }
void CMainFrame::SetFileMode(int mode) { m_nFileMode = mode; }
void CMainFrame::OpenFile() { OnFileOpen(); }
bool CMainFrame::SaveFile(bool raw) { return SaveData(raw); }
bool CMainFrame::LastSaveFailed() const { return m_bSaveFailed; }
// Leaves a flag for later; the restart itself does not happen in this call.
void CMainFrame::RequestAutomaticRestart() { m_bAutoRestart = 1; }

int32_t CMainFrame::RecordTubeNumber() const { return m_nRecordTubeNumber; }
std::string CMainFrame::RecordControlNumber() const { return m_strRecordControlNumber; }
std::string CMainFrame::SavedPath() const { return m_strSavedPath; }
CPlanirovanieDlg* CMainFrame::PlanningSheet() const { return m_pPlanirovanieDlg; }
// Open means that the window exists, so a minimised or hidden sweep also counts.
bool CMainFrame::TimeSweepOpen() const { return m_pTimeUnwrapper != nullptr; }
void CMainFrame::ShowStatusMessage(const QString& text) {
  if (m_pStatusBar) m_pStatusBar->showMessage(text);
}
