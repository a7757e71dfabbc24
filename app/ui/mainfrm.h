#pragma once
// CMainFrame: the program's main window and the owner of almost all shared
// state (sheets, acquisition object, database connection holder, alarm
// window, one pointer per display window, mode flags, tube and control
// numbers, range index, newest processed block, worker threads).
//
// This is the ONE header of the class. Its implementation is split by
// concern into app/ui/mainfrm_<concern>.cpp:
//   mainfrm.cpp              construction, bars, status panes, number edits,
//                            close guard, destroy handler (main frame)
//   mainfrm_commands.cpp     command table, dispatch and update rules (main frame)
//   mainfrm_acquisition.cpp  Start/Stop, timer, ProcessBlock (live acquisition)
//   mainfrm_windows.cpp      display-window management (displays)
//   mainfrm_analysis.cpp     analysis mode, decimation and filtering
//   mainfrm_fragment.cpp     the fragment window's command, opening and closing
//   mainfrm_files.cpp        opening recordings, protocol files and autosave series
//   mainfrm_settingsfiles.cpp  settings files (*.cfg) and the range list
//   mainfrm_save.cpp         saving data and protocol files through the
//                            identification window
//   mainfrm_protocol.cpp     the protocol command and its window
//   mainfrm_layouts.cpp      window state and layouts
//   mainfrm_database.cpp     the autosave series into the database at Stop
//   mainfrm_wiring.cpp       where the frame meets the classes of other folders
//                            (sheets, acquisition object, workers)
//   mainfrm_hosts.cpp        the frame as the host of the display windows,
//                            the settings pages and the records windows
// Other developers: add members and methods with small edits inside the block
// of your concern below; keep the blocks tidy.
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/commandstate.h"
#include "displays/ui/displayhost.h"
#include "records/ui/recordshost.h"
#include "settings/ui/settingshost.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;

// Sheets and windows of other folders.
class CConfigurationDlg;       // hardware-settings sheet (settings/ui)
class CSysPropertyFrame;       // settings frame hosting CSystemConfigDlg (settings/ui)
class CUnwConfigDlg;           // display-settings sheet (displays/ui)
class CPlanirovanieDlg;        // planning sheet (records/ui)
class CAlarmDialog;            // alarm window (app/ui/alarmdialog.h)
class CAcquisition;            // acquisition object (acquisition/)
namespace vz {
class CDbConnection;           // database connection holder (records/)
}
class CCexUnwrapper;           // complex plane 1..4 (displays/ui)
class CTimeUnwrapper;          // time sweep
class CFragmentUnwrapper;      // fragment
class CZazorUnwrapper;         // gap display
class CColumnUnwrapper;        // bar chart
class CDlgIdentChildWnd;       // identification window (records/ui)
class CPrintProtocolChildWnd;  // protocol preparation window (records/ui)
class CPrintProtocolView;      // print view (records/ui)
class SerialThread;            // worker threads (app/serialthread.h)
class CStatusLabel;            // platform/ui/statuslabel.h
class CMainToolBar;            // app/ui/maintoolbar.h
class CWorkerBridge;           // app/ui/workerbridge.h
class CFrameAcquisitionHost;   // app/ui/frameacquisitionhost.h
// Live acquisition (processing/): the newest block, the configuration block
// and the acquisition life cycle behind Start, the tick and Stop.
struct ProcessedBlock;
struct SysConfiguration;
namespace vz { class LiveAcquisition; }
namespace vz { class DisplayDataAhead; }  // processing/decimation.h
// Analysis mode (processing/): the filter record, the threshold-event counts
// and the progress window as the processing drives it.
struct FilterDesign;
// Window layouts (app/windowlayout.h).
struct WindowLayout;
namespace vz { struct DefectCounts; struct ProgressSink; }

class CMainFrame : public QMainWindow, public vz::DisplayFrame, public vz::SettingsHost, public vz::RecordsHost {
  Q_OBJECT

 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  // ======================================================================
  // Construction, bars and commands (main frame, mainfrm.cpp / mainfrm_commands.cpp)
  // ======================================================================

  // Window creation: bars, status panes, range combo, number edits, window
  // rectangle from the profile, worker threads. -1 aborts the start-up, 0 is success.
  int OnCreate();
  bool CreateStatusPanes();
  // Colours the status label: "Yellow", "Red", anything else white. Safe to
  // call from the indicator worker: the colours are handed to the
  // user-interface thread.
  bool SetIndicatorColor(const std::string& name);
  void OnChangeTubeNumber();
  void OnChangeControlNumber();
  // "Выход": the orderly shutdown of closing the main window; the process ends with code 18.
  void OnExit();
  // The destroy handler's work, in its order; runs once (closing, "Выход" or destruction).
  void OnDestroy();
  // Carries out one command of the command table by its id.
  void OnCommand(int id);
  // The frame's state as the command table reads it.
  vz::CommandState GetCommandState() const;
  // Re-evaluates every update rule and applies it to menus, toolbar and edits;
  // runs before a menu shows, on RequestCommandUpdate and on a short idle timer.
  void UpdateCommandUI();
  // Asks for UpdateCommandUI soon (coalesced); call after changing a flag the table reads.
  void RequestCommandUpdate();
  QAction* CommandAction(int id) const;
  QMenu* Popup(int index) const;  // the popups of the menu bar, 0 = "Ф&aйл"
  QMdiArea* MdiArea() const { return m_pMdiArea; }
  // Exit code the program ends with (18 after "Выход", else 0).
  int ExitCode() const { return m_nExitCode; }

  // ----- users' rights (set once at start-up) -----
  // The user's groups from the group database, each followed by ";".
  static std::string GetUserGroups();
  // The rights check on a group list ("name;" each): the administrator
  // flag, then the settings sheets, the centring page and the commands
  // that follow it.
  void SetUserRights(const std::string& groupList);

  // ----- start-up steps that reach other folders (CVerlunRZApp::InitInstance) -----
  void SetAutoSaveDirectory(const std::string& dir);  // into the hardware sheet's AutoSaveSettings
  bool SetUpBoard();                       // CAcquisition::InitBoard with the sheet's HardwareRecord
  void CreateHiddenSettingsFrame();        // CSysPropertyFrame, hidden
  void SetMetrologyMode(int on);           // CSystemConfigDlg::SetMetrologyMode
  void EnableCentringPage(bool enable);    // the centring page as a whole
  void ApplyUserRights();                  // the administrator flag into the settings sheets

  // ======================================================================
  // Members, in the order of the frame's table (initial values as stated)
  // ======================================================================
  CConfigurationDlg* m_pConfigurationDlg = nullptr;   // hardware settings "Аппаратные настройки", owned
  CSysPropertyFrame* m_pSysPropertyFrame = nullptr;   // settings frame, created at start-up or by 32806
  CUnwConfigDlg* m_pUnwConfigDlg = nullptr;           // "Настройки разверток", owned
  CPlanirovanieDlg* m_pPlanirovanieDlg = nullptr;     // "Информация о контроле", owned
  CAlarmDialog* m_pAlarmDialog = nullptr;             // alarm window, hidden child of the frame
  CAcquisition* m_pAcquisition = nullptr;             // acquisition object, owned
  std::string m_strCurrentDir;                        // current directory when the window was created

  // Display windows: null means not open. Each window clears its own pointer
  // when it is destroyed.
  CTimeUnwrapper* m_pTimeUnwrapper = nullptr;
  CFragmentUnwrapper* m_pFragmentUnwrapper = nullptr;
  CZazorUnwrapper* m_pZazorUnwrapper = nullptr;
  CCexUnwrapper* m_pCexUnwrapper[5] = {};             // used as 1..4; entry 0 is never set
  CColumnUnwrapper* m_pColumnUnwrapper = nullptr;

  QStatusBar* m_pStatusBar = nullptr;                 // status bar
  QLabel* m_pTubePane = nullptr;                      // pane 1 (id 7), "ТРУБА"
  CStatusLabel* m_pStatusLabel = nullptr;             // pane 2 (id 6), "ДЕФЕКТ"
  QComboBox* m_pDiapazonCombo = nullptr;              // range combo box, IDC_MAIN_DIAPAZON 1097
  QMenuBar* m_pMenuBar = nullptr;                     // menu bar

  int32_t m_nActiveCex = 0;                           // complex plane 1..4 last restored or focused
  QPoint m_ptCalibrMarker;                            // calibration marker (client pixels of the plane)

  // Processing state lasting from block to block (live acquisition adds the rest below).
  bool m_bTubePresent = true;                         // tube-present flag
  int32_t m_nStopProcessing = 0;                      // processing's stop request: set while block processing runs Stop itself

  uint8_t m_bBoardStopped = 1;                        // board set up but not streaming
  int32_t m_bOpenedFile = 0;                          // a recording was opened from a file
  int32_t m_bAnalysisMode = 0;                        // analysis mode; start-up enters it
  int32_t m_bAcquiring = 0;                           // acquisition runs (timer 1 active)
  int32_t m_bAutomatic = 0;                           // automatic operation
  int32_t m_bRecording = 0;                           // recording flag
  int32_t m_bTubeEnd = 0;                             // tube end seen, stop delay runs
  int32_t m_bEndless = 0;                             // endless recording
  int32_t m_bBoardInit = 0;                           // board-set-up flag, first copy
  QRect m_rcRestore;                                  // normal rectangle kept after a maximised start
  int32_t m_nSamples = 0;                             // sample count
  int32_t m_bUnwConfigShown = 0;                      // 1 while 32809 shows its sheet
  int32_t m_bPlanShown = 0;                           // 1 while 32781 shows its sheet
  int32_t m_nSavedTimeCompression = 1;                // time sweep's compression kept by fit mode
  int32_t m_nSavedFragCompression = 1;                // fragment's compression kept by analysis mode
  int32_t m_nControlCompression = 1;                  // "ContrCompress"
  int32_t m_bFitMode = 0;                             // fit to window
  int32_t m_nDiapazonIndex = 0;                       // range index 0..9, then "MainDiapazon"
  int32_t m_bAdministrator = 0;                       // rights: 1 administrator, 0 operator
  CPrintProtocolChildWnd* m_pProtocolWnd = nullptr;   // protocol preparation window
  int32_t m_nProtocolState = 0;                       // protocol state
  uint8_t m_bNotPreparingProtocol = 1;                // 0 while a protocol is prepared; guards closing
  int32_t m_bPrintAfterSave = 0;                      // print-after-save flag
  CDlgIdentChildWnd* m_pIdentWnd = nullptr;           // identification window while open
  std::string m_strSaveName;                          // name given in the identification window
  int32_t m_nFileMode = 0;                            // 1 save a *.prt file, 2 open one
  int32_t m_nTubeNumber = 1;                          // "PlanConfiguration" / "OborNomTrubi"
  std::string m_strControlNumber = "1";               // "PlanConfiguration" / "OborNomKontrola"
  QLineEdit* m_pTubeNumberEdit = nullptr;             // id 32848
  QLineEdit* m_pControlNumberEdit = nullptr;          // id 32850
  int32_t m_nTimeAxis = 0;                            // time-axis value of the time sweep
  // ----- time sweep -----
  int64_t m_nRecordLength = 0;                        // raw frames of the recording, kept by the time sweep's analysis picture
  // ----- end time sweep -----
  uint8_t m_bAutoRestart = 0;                         // automatic restart request
  QLabel* m_pDiapazonLabel = nullptr;                 // "Диапазон: "
  QLabel* m_pTubeNumberLabel = nullptr;               // "Номер трубы: "
  QLabel* m_pControlNumberLabel = nullptr;            // "Номер контроля: "
  std::time_t m_StartTime = 0;                        // time of the last "Старт"
  std::time_t m_ElapsedTime = 0;                      // elapsed time span, seconds
  SerialThread* m_pIndicatorThread = nullptr;         // worker: result indicator
  SerialThread* m_pOutputThread = nullptr;            // worker: signal outputs
  SerialThread* m_pProgressThread = nullptr;          // worker: progress window
  CMainToolBar* m_pToolBar = nullptr;                 // "Панель Управления VerlunRZ_B"
  int32_t m_bBoardInit2 = 0;                          // board-set-up flag, second copy
  vz::CDbConnection* m_pDbConnection = nullptr;       // database connection holder, owned

  // Further shared values read by displays and records.
  int32_t m_bIdentConfirmed = 0;                      // save-from-identification flag
  CPrintProtocolView* m_pPrintView = nullptr;         // print view while it exists

  // ======================================================================
  // Acquisition control and block processing
  // (live acquisition, app/ui/mainfrm_acquisition.cpp)
  // ======================================================================
  void OnStart();
  void OnStop();
  void OnAutomaticMode();
  void OnEndlessMode();
  // Timer 1 (1 ms, precise) of a running acquisition; other ids are ignored.
  // Never re-enters; messages raised inside it are shown after it.
  void OnTimer(int id);
  // A whole copy of the newest processed block (count 0 before the first).
  void GetLastBlock(ProcessedBlock& out) const;
  // Block processing of the frames gathered since the last block (the tick);
  // `readBoard` false: of the frames already buffered only.
  void ProcessBlock(bool readBoard = true);
  // Filter delay lines of the current design; Start, analysis mode, opening
  // a recording and the filtering page call it.
  bool AllocFilterState();
  // In analysis mode: mode 1 thins the temporary file, any other mode filters
  // "C:\datavrn.vrn" again into it and thins it.
  bool DecimateAndFilter(int mode);
  // Records per autosave part (computes the compression when automatic).
  int ComputeAutoSavePortion();
  static int16_t FilterStep(int x, int taps, const double* coefficients, double* line);
  QPoint RotateChannel(int x, int y, int channel, const SysConfiguration& configuration) const;
  QPoint TransformSample(int x, int y, int channel, const SysConfiguration* configuration) const;
  int GapCorrection(int v) const;
  // Frames (first, last) the time sweep's marker and the fragment show.
  QPoint GetTimeSweepSpan() const;
  // The span under the time sweep's own marker, whether or not a fragment is open.
  QPoint GetTimeSweepMarkerSpan() const;
  // Installs the calls of other folders into live acquisition (the newest
  // block for the displays, the filter state and the autosave portion for
  // the settings pages, the indication and the outputs for the displays).
  // Idempotent; the constructor runs it, OnStart again.
  void InstallAcquisitionHooks();
  // A display saw a threshold exceeded: the indicator worker takes the
  // larger level and command 1 and is resumed until it runs.
  void WaitIndicator(int level);
  // A display saw a defect with an output switched on: command 2 into the
  // output worker, resumed until it runs.
  void StartOutputs();
  vz::LiveAcquisition& Live();
  std::shared_ptr<vz::LiveAcquisition> m_pLive;       // made on first use
  QTimer* m_pAcquisitionTimer = nullptr;              // timer 1
  bool m_bInTick = false;                             // a tick is running

  // ======================================================================
  // Display-window management (displays, app/ui/mainfrm_windows.cpp)
  // ======================================================================
  void OnComplexPlane1();
  void OnComplexPlane2();
  void OnComplexPlane3();
  void OnComplexPlane4();
  void OnTimeSweep();
  void OnFragment();
  // Opens the fragment window as the command, start-up and layouts do (placed
  // from its profile, not yet shown); closes it.
  CFragmentUnwrapper* OpenFragmentWindow();
  void CloseFragmentWindow();
  void OnGap();
  void OnBarChart();
  void OnHardwareSettings();
  void OnProgramSettings();
  void OnDisplaySettings();
  void OnControlInformation();
  void OnClearAllWindows();
  void OnCentre();
  void OnFitToWindow();
  // --- window management: shared display operations (displays) ---
  // Redraws the open windows of a kind at once (0: time sweep, plane 1,
  // fragment, bar chart, gap; 1..4 plane n; 5 time sweep; 6 fragment;
  // 7 bar chart; 8 gap); reset nonzero restarts the bar chart and the gap.
  void RedrawUnwrappers(int kind, int reset);
  // Range index 0..9 -> 1, 2, 4, 10, 20, 40, 100, 200, 400, 1000; others unchanged.
  int DiapazonToScale(int index) const;
  // Client pixel of complex plane n -> plane counts; (0, 0) for a plane
  // that is not open or too low to have a plot.
  QPoint ScreenToPlane(QPoint point, uint8_t plane) const;
  // X and Y of a channel in the newest frame of the latest block.
  QPoint GetChannelPoint(uint8_t channel) const;
  // The open and save dialogs with the caller's filter ("Name (*.ext)|*.ext||")
  // and the default extension of that file kind; empty when cancelled.
  std::string AskOpenFileName(const std::string& filter);
  std::string AskSaveFileName(const std::string& filter);
  void RefitTimeSweep();
  void AdjustDisplaysToChannels();
  // Opens complex plane n (1..4) when it is closed, closes it when open.
  void ToggleComplexPlane(int n);
  // --- end of window management ---

  // ======================================================================
  // Analysis mode, decimation and filtering (app/ui/mainfrm_analysis.cpp)
  // ======================================================================
  void OnAnalysisMode();
  void OnControlMode();
  void FreeFilterState();
  // --- analysis mode: processing of the recording for the displays ---
  // Designs both filters of the record in place with the live channel
  // count, sampling rate and averaging (no inputs without the settings sheet).
  void DesignFilters(FilterDesign& record);
  // Transforms `count` frames in place as in real time; the defect count,
  // when asked for, is 0 and no progress is shown. Returns true.
  bool ProcessData(int16_t* frames, int count, int32_t* defects = nullptr,
                   const SysConfiguration* configuration = nullptr);
  // The temporary recording processed into "c:\verlundfil.tmp"; false only
  // when the temporary file is not open.
  bool ProcessRecord(int32_t* defects = nullptr, const SysConfiguration* configuration = nullptr);
  // For a processing that the time sweep's display data follow at its
  // compression: they are made with it (nullptr without a sweep).
  std::unique_ptr<vz::DisplayDataAhead> DisplayDataAtTheSweepsCompression();
  // The protocol's defect list: thins `frames` in place (768 frames or more)
  // and returns the new count.
  int BuildDefectList(int16_t* frames, int count, vz::DefectCounts& counts);
  // Threshold events over the point frames of one compressed autosave part.
  void CountSeriesDefects(const int16_t* pointFrames, int count, vz::DefectCounts& counts);
  // "Стоп", once the last autosave part is closed: the series into the
  // autosave database (app/ui/mainfrm_database.cpp). A series that could not
  // be entered is reported once; its parts stay as they are. Returns 0.
  int SaveAutoSaveSeriesToDatabase();
  // The progress worker as the processing drives it (nothing without one).
  vz::ProgressSink AnalysisProgress() const;
  // The calls of the displays and the settings sheets into the analysis
  // data, installed where nobody else has; idempotent. The constructor runs
  // it, before any settings sheet loads the profile.
  void InstallAnalysisHooks();
  // Lives as long as the frame; the installed calls do nothing once it is gone.
  std::shared_ptr<void> m_pAnalysisHooks;
  // --- end of analysis mode ---

  // ======================================================================
  // Files: recordings, protocol, settings files and the range combo
  // (app/ui/mainfrm_files.cpp)
  // ======================================================================
  void OnFileOpen();
  // The compressed series around the part open as the data file (its whole
  // bytes `opened`): the point frames of its parts into `points`, the title
  // naming its first and last part; the number of point frames, -1 when the
  // series cannot be gathered (a message has said why).
  int ListCvrnFiles(const std::vector<uint8_t>& opened, int mainChannels, std::vector<int16_t>& points,
                    std::string& title);
  // The protocol form's 26 texts of the last *.prt recording opened; an open
  // protocol window shows them (CProtocolPage::SetField).
  std::vector<std::string> m_ProtocolTexts;
  void OnFileSave();
  void OnPrepareProtocol();
  // The protocol form's "Просмотр": the print preview (app/ui/mainfrm_protocol.cpp).
  void PrepareProtocol();
  // The protocol form as saving and the identification window reach it.
  void InstallProtocolHooks();
  bool m_bProtocolForIdent = false;  // the identification window opened the protocol window
  void OnLoadSettings();
  void OnSaveSettings();
  void OnRangeSelEndOk();
  void OnRangeCloseUp();
  // Update-rule side effect of 57607 outside analysis mode: close and forget
  // a protocol window that is still being prepared.
  void CloseProtocolWindow();
  // Update-rule side effect of 131: close the identification window.
  void CloseIdentificationWindow();
  // ----- saving (app/ui/mainfrm_save.cpp) -----
  // Writes a data file (raw: the unfiltered frames of "C:\datavrn.vrn") or,
  // in file mode 1, a protocol file; true when a file was written. Without
  // a confirmed identification it opens the identification window instead.
  // The file mode is 0 afterwards, whatever the outcome.
  bool SaveData(bool raw);
  // A problem of an automatic save, told without holding the line: the
  // status bar and the result indicator.
  void ReportAutomaticSaveProblem(const std::string& text) override;
  bool m_bSaveFailed = false;                         // the last SaveData failed writing (not cancelled)
  int32_t m_bAutomaticRun = 0;                        // the running acquisition was started in automatic operation
  // The tube and control numbers of the recording on show: those its header
  // got at "Старт" (or those of the file opened), then those its confirmed
  // save gave it. Every file of a save and its printout carry them; the
  // toolbar's numbers are the next tube's.
  int32_t m_nRecordTubeNumber = 0;
  std::string m_strRecordControlNumber;
  // The numbering has moved on past the recording on show (at its "Стоп" or
  // at its save), so that one recording numbers one tube.
  bool m_bRecordNumbered = false;
  // True while SaveData writes the header of its file.
  bool m_bWritingSave = false;
  // The native path of the file the last save wrote; empty before the first.
  std::string m_strSavedPath;
  // The recording on show takes the numbers of the planning page (its header's).
  void TakeRecordNumbersFromPlan();
  // A save in automatic naming numbers its tube: unless the numbering has
  // moved on past this recording, the planning page takes the recording's
  // numbers and advances to the next tube.
  void NumberSavedTube() override;

  // ======================================================================
  // Window state and layouts (app/ui/mainfrm_layouts.cpp)
  // ======================================================================
  void RestoreWindowRect();
  void RestoreWindows();
  // Brings every window of the client area that lies beyond it back within
  // it (start-up, once the main window is shown).
  void KeepWindowsInClientArea();
  void SaveWindowState();
  void RepaintAllWindows();
  void OnLayoutCalibration();
  void OnLayoutControl();
  void OnLayoutSweepFragmentPlane();
  void OnLayoutTwoPlanesAndSettings();
  void OnLayoutPlaneAndSettings();
  void OnLayoutTimeSweep();
  void OnLayoutFourPlanes();
  void OnLayoutSweepPlaneSettings();
  void OnLoadLayout();
  void OnSaveLayout();
  // The layout record from the open windows, and the windows from a record
  // (also the tail of a *.cfg file).
  void GetWindowLayout(WindowLayout& out);
  void ApplyWindowLayout(WindowLayout layout);
  // One of the eight layout commands by its id.
  void ArrangeLayout(int command);
  // The client rectangle the layout commands start from: the main window
  // without its menu bar, as the desktop gives a frame's client area.
  QRect LayoutClientRect() const;

  // ======================================================================
  // The frame as the host of the display windows (app/ui/mainfrm_hosts.cpp)
  // ======================================================================
  void AdoptDisplayWindow(QMdiSubWindow* window) override;
  bool ForgetDisplayWindow(const QWidget* window) override;
  CCexUnwrapper* ComplexPlane(int number) const override;
  CTimeUnwrapper* TimeSweep() const override;
  CFragmentUnwrapper* Fragment() const override;
  CColumnUnwrapper* BarChart() const override;
  CZazorUnwrapper* Gap() const override;
  CUnwConfigDlg* DisplaySettingsSheet() const override;
  void RedrawDisplays(int kind, int reset) override;
  void CloseFragmentWindowOfFrame() override;
  void RefreshCommands() override;
  QMenuBar* FrameMenuBar() const override;
  QWidget* WindowAreaWidget() const override;
  bool InAnalysisMode() const override;
  bool IsAcquiring() const override;
  bool IsRecording() const override;
  bool IsAutomatic() const override;
  bool BoardSetUp() const override;
  bool Administrator() const override;
  int32_t SampleCountOfFrame() const override;
  std::string StartupDirectory() const override;
  void StoreRecordLength(int64_t frames) override;
  int SavedFragmentCompression() const override;
  bool FitMode() const override;
  void LeaveFitMode() override;
  void RefitRecordingToSweep() override;
  int ActivePlane() const override;
  void SetActivePlane(int number) override;
  QPoint CalibrationMarker() const override;
  void SetCalibrationMarker(QPoint point) override;
  int RangeComboSelection() const override;
  bool RangeComboDroppedDown() const override;
  int RangeScale(int index) const override;
  CAcquisition* AcquisitionObject() const override;
  void CopyLastBlock(ProcessedBlock& out) const override;
  std::pair<int32_t, int32_t> MarkedSpan() const override;
  int CorrectGap(int value) const override;
  bool CopySysConfig(SysConfiguration& out) const override;
  bool CopyHardwareRecord(HardwareRecord& out) const override;
  vz::CexSettingsAccess* ComplexPlaneSettings() override;
  void RaiseIndicator(int level, bool whenStarted) override;
  void PulseOutputs(bool whenStarted) override;
  vz::ProgressSink CompressionProgress() const override;
  // ----- and of the settings pages (with the shared ones above) -----
  CSysPropertyFrame* SettingsFrame() const override;
  int DisplayChannelCount(int kind) const override;
  int CurrentRangeScale() const override;
  void PlaceAtStoredRect(QWidget& window, const vz::Rect& stored, QSize least) override;
  void DecimateAndFilterAgain() override;
  QPoint ChannelPoint(int channel) const override;
  QPoint RotatedChannel(int x, int y, int channel, const SysConfiguration& configuration) const override;
  void ShowProgress(const std::string& caption, int range, int position) override;
  void SetProgressPosition(int position) override;
  void EndProgress() override;
  void ClearAllDisplays() override;
  void RequestPlaneClear(int number) override;
  void RequestTimeSweepClear() override;
  void RequestFragmentClear() override;
  void ResetTraceAlarmLevels() override;
  void HideAlarmWindow() override;
  int64_t SweepMarkerFrame() const override;
  bool WriteThresholdScheme(int32_t threshold1, int32_t threshold2, std::string& error) override;
  int ActivePlaneNumber() const override;
  bool ActivePlaneOpen() const override;
  int PlaneMainChannel(int planeIndex) const override;
  void ShowActivePlaneMarker(bool xorMode) override;
  void DrawActivePlaneMarker(int x, int y) override;
  QRect ActivePlaneClientRect() const override;
  QPoint PlaneCounts(QPoint point, int number) const override;
  int DecimateForActivePlane(int16_t* frames, int count) const override;
  int ActivePlaneCompression() const override;
  int32_t ActivePlaneValueToPixels(int32_t value) const override;
  PlaneSearch ActivePlanePeakToPeak(const int16_t* frames, int count, int channel) override;
  PlaneSearch ActivePlaneMaxPoint(const int16_t* frames, int count, int channel) override;
  // ----- and of the records windows (with the shared ones above) -----
  QWidget* HostWidget() override;
  bool AdoptRecordsWindow(QMdiSubWindow* window) override;
  void ForgetRecordsWindow(const QWidget* window) override;
  CPrintProtocolChildWnd* ProtocolWindow() const override;
  void SetPreparingProtocol(bool preparing) override;
  void DeletePrintView() override;
  void PreviewProtocol() override;
  void PrintProtocolCommand() override;
  int ThinToDefectList(int16_t* frames, int count, vz::DefectCounts& counts) override;
  bool IdentificationConfirmed() const override;
  void SetIdentificationConfirmed(bool confirmed) override;
  void SetPrintAfterSave(bool print) override;
  std::string SaveName() const override;
  void SetSaveName(const std::string& name) override;
  void SetFileMode(int mode) override;
  void OpenFile() override;
  bool SaveFile(bool raw) override;
  bool LastSaveFailed() const override;
  void RequestAutomaticRestart() override;
  int32_t RecordTubeNumber() const override;
  std::string RecordControlNumber() const override;
  std::string SavedPath() const override;
  CPlanirovanieDlg* PlanningSheet() const override;
  bool TimeSweepOpen() const override;
  void ShowStatusMessage(const QString& text) override;

  // ======================================================================
  // Signal helpers (app/ui/mainfrm_helpers.cpp)
  // ======================================================================
  bool PrepareDatabaseDirectory();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;  // the first restore after a maximised start
  void showEvent(QShowEvent* event) override;  // notes that the window has been shown

 private:
  // ----- main frame internals (mainfrm.cpp / mainfrm_commands.cpp) -----
  void BuildMenus();
  void BuildToolBar();
  void BuildAccelerators();
  bool CreateToolBarControls();
  QAction* AddCommand(int id, const QString& text, const QString& iconText = {});
  // Status-bar prompts, tooltips and the keys shown in the menus.
  void ApplyCommandTexts();
  void ApplyIndicatorColors(const QColor& text, const QColor& background);
  void OnMenuAboutToShow(QMenu* menu);

  // ----- wiring to the classes of other folders (mainfrm_wiring.cpp) -----
  void CreateOwnedObjects();
  void LoadSheetsFromProfile();
  void DeleteSheets();
  void DeleteOwnedObjects();
  void StartWorkers();
  void SuspendWorkers();
  void RemoveTemporaryFiles();
  void SetPlanTubeNumber(int32_t number);
  void SetPlanControlNumber(const std::string& number);
  void PublishNumbers(int32_t tube, const std::string& control);
  bool HasTempFileObject() const;
  bool IsPacketNumbering() const;
  bool BoardHasDopChan() const;
  int MainChannelCount() const;

  QMdiArea* m_pMdiArea = nullptr;
  std::map<int, QAction*> m_actions;
  QTimer* m_pUpdateTimer = nullptr;
  bool m_bUpdatePending = false;
  bool m_bDestroyed = false;
  bool m_bEverShown = false;  // a frame never shown (a failed start-up) saves no window state
  bool m_bSizeHandling = false;
  int m_nExitCode = 0;
  CWorkerBridge* m_pWorkerBridge = nullptr;  // owner of the three workers on the Qt side
  CFrameAcquisitionHost* m_pAcquisitionHost = nullptr;  // what the acquisition object asks of the frame
  CAcquisition* m_pOwnedAcquisition = nullptr;  // the object m_pAcquisition starts as; deleted here
};
