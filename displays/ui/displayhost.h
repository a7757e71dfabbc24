#pragma once
// How the display windows and the display-settings sheet reach what they
// need of the main frame and the acquisition layer, in one place: the main
// frame as the displays see it (null when there is none), the channel
// counts of the current layout and the file-name dialogs.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include <QPoint>

class CAcquisition;
class CCexUnwrapper;
class CColumnUnwrapper;
class CFragmentUnwrapper;
class CTimeUnwrapper;
class CUnwConfigDlg;
class CZazorUnwrapper;
class QMenuBar;
class QMdiSubWindow;
class QRect;
class QWidget;
struct SysConfiguration;
struct HardwareRecord;
struct ProcessedBlock;

namespace vz {

class CexSettingsAccess;
struct ProgressSink;

// What the display windows, their dialog bars and the display-settings sheet
// ask of the main frame: the windows it keeps, its modes, the values the
// displays share through it, the acquisition object and the workers. The
// main frame implements it; DisplayHost::Frame() finds it.
class DisplayFrame {
 public:
  // A new display window joins the frame's multi-document area.
  virtual void AdoptDisplayWindow(QMdiSubWindow* window) = 0;
  // A display window or the display-settings sheet goes away: the frame
  // forgets its pointer to it; true when the frame held it.
  virtual bool ForgetDisplayWindow(const QWidget* window) = 0;
  // The open windows the frame keeps (null when not open); planes 1..4.
  virtual CCexUnwrapper* ComplexPlane(int number) const = 0;
  virtual CTimeUnwrapper* TimeSweep() const = 0;
  virtual CFragmentUnwrapper* Fragment() const = 0;
  virtual CColumnUnwrapper* BarChart() const = 0;
  virtual CZazorUnwrapper* Gap() const = 0;
  virtual CUnwConfigDlg* DisplaySettingsSheet() const = 0;
  // Redraws the open windows of a kind (0 the usual set, 1..4 plane n,
  // 5 time sweep, 6 fragment, 7 bar chart, 8 gap); reset restarts the bars.
  virtual void RedrawDisplays(int kind, int reset) = 0;
  // Closes the fragment window as the frame's own command does.
  virtual void CloseFragmentWindowOfFrame() = 0;
  // The menus and the toolbar are brought up to date soon.
  virtual void RefreshCommands() = 0;
  // The frame's menu bar (the corner buttons of a maximised window).
  virtual QMenuBar* FrameMenuBar() const = 0;
  // The widget whose area holds the windows (the multi-document area's
  // viewport); null without one.
  virtual QWidget* WindowAreaWidget() const = 0;

  // Modes and values of the frame.
  virtual bool InAnalysisMode() const = 0;
  virtual bool IsAcquiring() const = 0;
  virtual bool IsRecording() const = 0;
  virtual bool IsAutomatic() const = 0;
  virtual bool BoardSetUp() const = 0;
  virtual bool Administrator() const = 0;
  virtual int32_t SampleCountOfFrame() const = 0;
  virtual std::string StartupDirectory() const = 0;
  // Raw frames of the recording as the time sweep's analysis picture found them.
  virtual void StoreRecordLength(int64_t frames) = 0;
  // The fragment's compression kept while analysis mode sets its own.
  virtual int SavedFragmentCompression() const = 0;
  // Fit to window: whether it is on; a compression step of a dialog bar
  // ends it; the recording fitted to the time sweep's width again.
  virtual bool FitMode() const = 0;
  virtual void LeaveFitMode() = 0;
  virtual void RefitRecordingToSweep() = 0;
  // The complex plane last restored or focused (1..4, 0 none) and the
  // calibration marker (client pixels of that plane).
  virtual int ActivePlane() const = 0;
  virtual void SetActivePlane(int number) = 0;
  virtual QPoint CalibrationMarker() const = 0;
  virtual void SetCalibrationMarker(QPoint point) = 0;
  // The range combo box: its selection (-1 without one), whether its list
  // is dropped down, and a range index as a scale.
  virtual int RangeComboSelection() const = 0;
  virtual bool RangeComboDroppedDown() const = 0;
  virtual int RangeScale(int index) const = 0;

  // The acquisition object (null without one) and the processed data.
  virtual CAcquisition* AcquisitionObject() const = 0;
  virtual void CopyLastBlock(ProcessedBlock& out) const = 0;
  // Raw frames (first, last) of the span shown: the time sweep's marker,
  // narrowed to the fragment window's sub-marker while that window is open
  // (the frame's GetTimeSweepSpan). The span under the time sweep's own
  // marker alone is DisplayServices::timeSweepMarkerSpan.
  virtual std::pair<int32_t, int32_t> MarkedSpan() const = 0;
  virtual int CorrectGap(int value) const = 0;

  // The settings sheets, as the displays read them: false or null without them.
  virtual bool CopySysConfig(SysConfiguration& out) const = 0;
  virtual bool CopyHardwareRecord(HardwareRecord& out) const = 0;
  virtual CexSettingsAccess* ComplexPlaneSettings() = 0;

  // The workers. The indicator takes the level (resumed once more first);
  // the outputs get their pulses. `whenStarted` leaves a worker alone that
  // has not started yet.
  virtual void RaiseIndicator(int level, bool whenStarted) = 0;
  virtual void PulseOutputs(bool whenStarted) = 0;
  // The progress window as a compression of the recording drives it
  // (nothing in automatic operation).
  virtual ProgressSink CompressionProgress() const = 0;

 protected:
  ~DisplayFrame() = default;
};

// What a complex plane changes and reads in the settings pages: the
// calibration page (method, channel, marker switch, reference of method 0,
// gains and phase shifts), the centring page (centre offsets) and the
// additional-channel page. Implemented over the program-settings sheet.
class CexSettingsAccess {
 public:
  virtual ~CexSettingsAccess() = default;
  // The program-settings sheet is visible and its active page is the calibration page.
  virtual bool CalibrationPageShown() const = 0;
  virtual int CalibrationMethod() const = 0;   // 0 "Метка", 1, 2
  virtual int CalibrationChannel() const = 0;  // the page's selected channel
  virtual bool MarkerSwitch() const = 0;       // "ShowMetka"
  virtual bool CalibrationInitialised() const = 0;
  virtual void SetMarkerReference(int32_t amplitude, int32_t phase) = 0;  // table 0, entry 0
  virtual void UpdateCalibrationPage(int channel, int method) = 0;
  virtual void UpdateMethodControls() = 0;
  virtual void ResetCalibration() = 0;          // CKalibrovkaDlg::OnReset
  virtual int32_t Gain(int channel) const = 0;  // table 0 gain coefficient x 1000
  virtual void SetGain(int channel, int32_t gain) = 0;
  virtual int32_t PhaseShift(int channel) const = 0;
  virtual void SetPhaseShift(int channel, int32_t shift) = 0;
  // Centring page: the centre offset of a main channel (mV).
  virtual bool CentringInitialised() const = 0;
  virtual int CentringChannel() const = 0;
  virtual void GetCentre(int channel, int32_t& x, int32_t& y) const = 0;
  virtual void SetCentre(int channel, int32_t x, int32_t y) = 0;
  virtual void SelectCentringChannel(int channel) = 0;
  // Additional-channel page.
  virtual bool DopChanInitialised() const = 0;
  virtual void GetDopCentre(int32_t& x, int32_t& y) const = 0;
  virtual void SetDopCentre(int32_t x, int32_t y) = 0;
  virtual int32_t DopGain() const = 0;
  virtual void SetDopGain(int32_t gain) = 0;
  virtual int32_t DopShift() const = 0;
  virtual void SetDopShift(int32_t shift) = 0;
  virtual void UpdateDopDerivedValues() = 0;
  // CSysPropertyFrame::ApplySettings and CGraduirovkaDlg::SetPhase.
  virtual void ApplySettings() = 0;
  virtual void GraduationSetPhase(int32_t phase) = 0;
};

// The services of other folders the displays call. Whoever builds a service
// installs its call here; an empty call means the service is not there
// (no sheet, no block, no worker), and the displays fall back as their
// rules say.
struct DisplayServices {
  // CSystemConfigDlg::GetSysConfig; false without a program-settings sheet.
  std::function<bool(SysConfiguration&)> getSysConfig;
  // The hardware-settings sheet's record; false without the sheet.
  std::function<bool(HardwareRecord&)> getHardwareRecord;
  // CAcquisition::GetChannelCount(kind).
  std::function<int(int kind)> channelCount;
  // The main frame's GetLastBlock.
  std::function<void(ProcessedBlock&)> getLastBlock;
  // The main frame's WaitIndicator(level) after resuming the indicator worker once more.
  std::function<void(int level)> waitIndicator;
  // Command 2 into the output worker's command word, resumed until it runs.
  std::function<void()> startOutputs;
  // The main frame's GetTimeSweepSpan: raw frames (first, last) of the span shown.
  std::function<std::pair<int32_t, int32_t>()> timeSweepSpan;
  // The raw frames (first, last) under the time sweep's own marker, not
  // narrowed by the fragment; (0, 0) without a time sweep.
  std::function<std::pair<int32_t, int32_t>()> timeSweepMarkerSpan;
  // The compression the analysis picture follows: the fragment window's when
  // one is open, otherwise the time sweep's; 0 when neither is open.
  std::function<int()> analysisSourceCompression;
  // The processed analysis data "c:\verlundfil.tmp" is open and readable.
  std::function<bool()> analysisFileReadable;
  // CAcquisition::OpenTempFileForReading(dest, offset, bytes, source) -> frames.
  std::function<int(void* dest, int64_t offset, int64_t bytes, int source)> openTempFileForReading;
  // The settings pages a complex plane works with; null without them.
  std::function<CexSettingsAccess*()> cexSettings;
  // "SpeedIndex" (kHz) of the hardware settings and "CompressV" of the filtering page.
  std::function<int()> speedIndexKHz;
  std::function<int()> compressV;
  // Full path of the decimated display file's source ("c:\verlundfil.tmp"):
  // its frames, for the scroll adjustment of a compression step; -1 when absent.
  std::function<int64_t()> processedFileFrames;

  // Services of the main frame's window management whose classes live in
  // other folders.
  // Runs the hardware-settings sheet modally; its result is not used.
  std::function<void()> runHardwareSheet;
  // Stops the board's streaming and closes the device (board library).
  std::function<void()> stopAndCloseBoard;
  // CAcquisition::InitBoard with the hardware sheet's record; true on success
  // (a failure has shown its message).
  std::function<bool()> initBoard;
  // The mixing page's three mix records: their first words := 0.
  std::function<void()> clearMixFirstWords;
  // Creates the settings frame when missing, shows it and focuses it.
  std::function<void()> showProgramSettings;
  // Runs the planning sheet modally.
  std::function<void()> runPlanningSheet;
  // The centring page's "Всё" (CCentreDlg::OnCentreAll).
  std::function<void()> centreAll;
};
DisplayServices& DisplayHooks();

class DisplayHost {
 public:
  // The program's main frame: the one set explicitly, else the top-level
  // window that is a display frame; null when there is none.
  static DisplayFrame* Frame();
  static void SetFrame(QWidget* frame);

  // CAcquisition::GetChannelCount: 0 channel pairs, 1 data channels of a
  // frame (with the additional channel), 2 main channels.
  static int ChannelCount(int kind);
  // Analysis-mode and acquiring flags of the main frame (0 without one).
  static bool AnalysisMode();
  static bool Acquiring();
  // The range combo box's selection (-1 without a combo box).
  static int RangeSelection();
  static bool RangeDroppedDown();
  // The area that holds the windows, in its own coordinates: the main
  // window's client area once the main window is shown; before that (at
  // start-up) the screen's available area, the most it can become, and
  // `provisional` is set; empty without either.
  static QRect WindowArea(bool* provisional = nullptr);
  static CexSettingsAccess* CexSettings();
  // A whole copy of the configuration (false without a program-settings
  // sheet), the hardware record (false without the hardware sheet).
  static bool GetSysConfig(SysConfiguration& out);
  static bool GetHardwareRecord(HardwareRecord& out);
  // The threshold indication and the outputs, as a display raises them:
  // the indicator worker resumed once more, then the main frame's WaitIndicator;
  // the output worker's command 2, resumed until it runs.
  static void RaiseIndication(int level);
  static void StartOutputs();
  // The analysis picture's sources: the processed analysis data is open and
  // readable; reading a span of it (frames read); the compression it follows.
  static bool AnalysisFileReadable();
  static int ReadAnalysisData(void* dest, int64_t offset, int64_t bytes);
  static int AnalysisSourceCompression();
  // Frames of the processed display file "c:\verlundfil.tmp"; -1 when it does not exist.
  static int64_t ProcessedFileFrames();
  // The display-settings sheet: the main frame's, or one set explicitly.
  static CUnwConfigDlg* DisplaySheet();
  static void SetDisplaySheet(CUnwConfigDlg* sheet);
  // Whether the displays work inside the program (a main frame, or a host
  // set up by a test): decides the fall-backs of the drawings.
  static bool HostPresent();
  static void SetHostPresent(bool present);

  // The open and save dialogs: the caller's filter ("Name (*.ext)|*.ext||"),
  // the default extension of that file kind, read-only box hidden,
  // overwrite prompt; empty when cancelled.
  static std::string AskOpenFileName(const std::string& filter);
  static std::string AskSaveFileName(const std::string& filter);
  // The dialogs starting at a file (its folder, its name proposed); an
  // empty name starts them as above.
  static std::string AskOpenFileName(const std::string& filter, const std::string& initialName);
  static std::string AskSaveFileName(const std::string& filter, const std::string& initialName);
  // Tests answer the dialogs: (save?, filter) -> path.
  using FileDialogHook = std::function<std::string(bool save, const std::string& filter)>;
  static void SetFileDialogHook(FileDialogHook hook);
};

}  // namespace vz
