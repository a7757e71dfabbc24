// CMainFrame: acquisition control ("Старт", "Стоп", the automatic and the
// endless variants), the 1 ms acquisition timer, block processing and the
// filter delay lines, the re-filtering of recordings and the signal helpers.
// The work itself is Qt-free (processing/): these members bind it to the
// frame's flags, sheets and windows.
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "acquisition/fileproduction.h"
#include "app/serialthread.h"
#include "app/ui/mainfrm.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/zazorunwrapper.h"
#include "displays/cexplane.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "processing/liveacquisition.h"
#include "processing/recordingfilter.h"
#include "processing/signalhelpers.h"
#include "records/ui/planirovaniedlg.h"
#include "settings/settingshooks.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"

namespace {

constexpr int kAcquisitionTimer = 1;
const char* const kCannotOpenTempFile = "Невозможно открыть временный файл";

CSystemConfigDlg* SettingsSheet(CSysPropertyFrame* frame) { return frame ? frame->Sheet() : nullptr; }

// The configuration in force without a copy (the sheet's own block).
const SysConfiguration& CurrentSheetConfig(CSysPropertyFrame* frame) {
  if (CSystemConfigDlg* sheet = SettingsSheet(frame)) return sheet->CurrentSysConfig();
  static const SysConfiguration kNoSheet = [] {
    SysConfiguration cfg{};
    cfg.CompressV = 1;
    return cfg;
  }();
  return kNoSheet;
}

QPoint ToQPoint(const vz::SignalPoint& p) { return QPoint(p.x, p.y); }

}  // namespace

// ----- the live acquisition object and the calls of other folders -----

vz::LiveAcquisition& CMainFrame::Live() {
  if (!m_pLive) {
    m_pLive = std::make_shared<vz::LiveAcquisition>(m_pAcquisition);
    vz::LiveServices& s = m_pLive->services;
    s.getSysConfig = [this]() -> const SysConfiguration& { return CurrentSheetConfig(m_pSysPropertyFrame); };
    s.hardwareRecord = [this] {
      return m_pConfigurationDlg ? m_pConfigurationDlg->m_HardwareRecord : CurrentChannelLayout;
    };
    s.autoSaveSettings = [this]() -> const AutoSaveSettings& {
      if (m_pConfigurationDlg) return m_pConfigurationDlg->m_AutoSaveSettings;
      static const AutoSaveSettings kOff = [] {
        AutoSaveSettings off;
        off.AutoSaveUse = 0;
        return off;
      }();
      return kOff;
    };
    s.portionSeconds = [this] {
      return m_pConfigurationDlg ? m_pConfigurationDlg->m_AutoSaveCfgDlg.portionTime : 120;
    };
    s.storeAutoSaveCompression = [this](int compression) {
      if (!m_pConfigurationDlg) return;
      m_pConfigurationDlg->m_AutoSaveSettings.AutoSaveCompression = compression;
      // An open sheet's pages hold edits not confirmed yet: no profile write.
      if (m_pConfigurationDlg->IsOpen()) return;
      m_pConfigurationDlg->m_AutoSaveCfgDlg.compression = compression;
      m_pConfigurationDlg->WriteProfileSettings();
    };
    s.setCurrentGap = [this](double gap) {
      if (CSystemConfigDlg* sheet = SettingsSheet(m_pSysPropertyFrame)) sheet->SetCurrentZazor(gap);
    };
  }
  m_pLive->SetAcquisition(m_pAcquisition);
  return *m_pLive;
}

void CMainFrame::InstallAcquisitionHooks() {
  // The calls hold the frame weakly: after it is gone they do nothing.
  QPointer<CMainFrame> self(this);
  vz::DisplayServices& d = vz::DisplayHooks();
  d.getLastBlock = [self](ProcessedBlock& out) {
    if (self) {
      self->GetLastBlock(out);
    } else {
      out.count = 0;
    }
  };
  d.timeSweepSpan = [self] {
    const QPoint span = self ? self->GetTimeSweepSpan() : QPoint(0, 0);
    return std::pair<int32_t, int32_t>(span.x(), span.y());
  };
  d.timeSweepMarkerSpan = [self] {
    const QPoint span = self ? self->GetTimeSweepMarkerSpan() : QPoint(0, 0);
    return std::pair<int32_t, int32_t>(span.x(), span.y());
  };
  // The displays resume the indicator worker once more before the
  // indication, as they always have.
  d.waitIndicator = [self](int level) {
    if (!self) return;
    if (self->m_pIndicatorThread && self->m_pIndicatorThread->Started()) self->m_pIndicatorThread->Resume();
    self->WaitIndicator(level);
  };
  d.startOutputs = [self] {
    if (self) self->StartOutputs();
  };
  vz::SettingsHooks& h = vz::Hooks();
  h.allocFilterState = [self] {
    if (self) self->AllocFilterState();
  };
  h.freeFilterState = [self] {
    if (self) self->FreeFilterState();
  };
  h.computeAutoSaveCompression = [self] {
    if (self) self->ComputeAutoSavePortion();
  };
}

void CMainFrame::WaitIndicator(int level) {
  if (m_pIndicatorThread && m_pIndicatorThread->Started()) m_pIndicatorThread->WaitIndicator(level);
}

void CMainFrame::StartOutputs() {
  if (m_pOutputThread && m_pOutputThread->Started()) m_pOutputThread->RequestOutputPulses();
}

void CMainFrame::GetLastBlock(ProcessedBlock& out) const {
  if (m_pLive) {
    // Only the block's frames are valid (at most 16 channels of 3 values).
    const ProcessedBlock& b = m_pLive->lastBlock;
    const size_t values = std::min<size_t>(kBlockValues, size_t{b.count} * 48);
    std::memcpy(out.values, b.values, values * sizeof(int16_t));
    out.count = b.count;
  } else {
    out.count = 0;
  }
}

// ----- Start -----

void CMainFrame::OnStart() {
  if (m_bAcquiring) return;  // a running recording is never begun again
  // What the start writes to the profile is written once, before the board
  // streams: a write of a large profile must not keep its ring from being read.
  std::optional<vz::ProfileBatch> profileWrites(std::in_place, vz::AppProfile());
  InstallAcquisitionHooks();
  vz::LiveAcquisition& live = Live();
  // A Start that cannot begin leaves the program exactly as it found it: the
  // recording on show with its files, its view and its title, analysis
  // mode. So what can fail (the board set-up, the new files) is done before
  // anything of the previous recording is touched.
  if (!m_bBoardInit2) {
    const HardwareRecord layout = CurrentChannelLayout;
    const HardwareRecord boardRecord = m_pAcquisition ? m_pAcquisition->m_BoardRecord : HardwareRecord{};
    const bool ok = SetUpBoard();
    m_bBoardInit2 = ok ? 1 : 0;
    if (!ok) {
      // The layout of the recording on show stays in force.
      CurrentChannelLayout = layout;
      if (m_pAcquisition) m_pAcquisition->m_BoardRecord = boardRecord;
      RequestCommandUpdate();
      return;
    }
  }
  const auto prepared = live.PrepareRecording(m_bAutomatic != 0);
  if (prepared != vz::LiveAcquisition::StartResult::Started) {
    if (prepared == vz::LiveAcquisition::StartResult::FileFailed) vz::ShowMessage(kCannotOpenTempFile, vz::MsgIcon::Stop);
    RequestCommandUpdate();
    return;
  }

  if (m_bAnalysisMode) OnAnalysisMode();
  m_bOpenedFile = 0;
  if (m_pAcquisition) m_pAcquisition->m_RecordingName.clear();
  setWindowTitle("VERLUN RZ-B  ");
  setWindowFilePath(QString());
  m_bBoardInit = m_bBoardInit2;
  if (!live.CommitRecording(vz::GetTickCount())) {
    // A new file could not take the place of the old one.
    vz::ShowMessage(kCannotOpenTempFile, vz::MsgIcon::Stop);
    if (!m_bAnalysisMode) OnAnalysisMode();
    RequestCommandUpdate();
    return;
  }
  // The recording is the tube whose numbers its header just got.
  TakeRecordNumbersFromPlan();
  if (m_pIndicatorThread) m_pIndicatorThread->SetCommand(SerialThread::kIdle);
  profileWrites.reset();
  if (m_bBoardStopped && m_pAcquisition) m_pAcquisition->StartBoard();
  if (m_pAcquisition) m_pAcquisition->BeginRingReading();

  m_bAcquiring = 1;
  m_bRecording = m_bTubeEnd = m_bAutomatic ? 0 : 1;
  m_bAutomaticRun = m_bAutomatic;
  m_bEndless = 0;
  m_bBoardStopped = 0;
  m_nSamples = 0;

  if (m_pCexUnwrapper[1]) m_pCexUnwrapper[1]->ClearData();
  if (m_pTimeUnwrapper) {
    m_pTimeUnwrapper->ResetData();
    m_pTimeUnwrapper->ClearCarriedFrames();
  }
  if (m_pFragmentUnwrapper) m_pFragmentUnwrapper->ResetData();
  if (m_pZazorUnwrapper) m_pZazorUnwrapper->ResetData();
  if (m_pColumnUnwrapper) m_pColumnUnwrapper->ResetData();

  if (!m_pAcquisitionTimer) {
    m_pAcquisitionTimer = new QTimer(this);
    m_pAcquisitionTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pAcquisitionTimer, &QTimer::timeout, this, [this] { OnTimer(kAcquisitionTimer); });
  }
  // A 1 ms period is asked for; the timer keeps the period that the ring
  // of the board as set up needs (the tick reads whatever has arrived).
  const int rate = m_pAcquisition ? m_pAcquisition->m_BoardRecord.AdcFreq : CurrentChannelLayout.AdcFreq;
  const int period = CAcquisition::TimerPeriodMs(rate);
  // The ring is emptied into the program's own buffer by a thread of its
  // own at the same period, so that a tick held up loses nothing.
  live.StartReading(period);
  m_pAcquisitionTimer->setInterval(period);
  m_pAcquisitionTimer->start();
  m_StartTime = vz::TimeNow();
  m_ElapsedTime = 0;
  RequestCommandUpdate();
}

// ----- the tick -----

void CMainFrame::OnTimer(int id) {
  if (id != kAcquisitionTimer || m_bInTick) return;
  m_bInTick = true;
  {
    // What the tick raises (an autosave part that cannot be made, a failed
    // write, a loss of frames) is shown after it, never inside it.
    vz::MessageGuard held;
    vz::LiveAcquisition& live = Live();
    ProcessBlock();
    // After a hold-up the buffer holds more than a packet: each packet is
    // processed, recorded and shown in turn as at a tick of its own, up to
    // what is buffered now (frames that keep arriving wait for the next
    // tick, so that the tick always ends).
    for (uint32_t more = live.BufferedPackets(); more > 0 && m_bAcquiring && !m_bAnalysisMode; --more)
      ProcessBlock(false);
    if (m_pAcquisition) m_pAcquisition->ReportLostFrames();
  }
  m_bInTick = false;
}

void CMainFrame::ProcessBlock(bool readBoard) {
  vz::LiveAcquisition& live = Live();
  vz::AcquisitionState& state = live.processor.state;
  state.running = m_bAcquiring != 0;
  state.automatic = m_bAutomatic != 0;
  state.recording = m_bRecording != 0;
  state.tubeEnd = m_bTubeEnd != 0;
  state.endless = m_bEndless != 0;
  vz::BlockOutcome outcome;
  const bool processed = live.Tick(m_bAnalysisMode != 0, outcome, readBoard);
  m_bRecording = state.recording;
  m_bTubeEnd = state.tubeEnd;
  if (!processed) return;
  m_bTubePresent = live.processor.TubePresent();
  m_nSamples = static_cast<int32_t>(std::min<uint64_t>(live.processor.valuesWritten, INT32_MAX));
  if (outcome.automaticStart) {
    m_StartTime = vz::TimeNow();
    m_ElapsedTime = 0;
    RequestCommandUpdate();
  }
  for (const std::string& text : outcome.messages)
    if (live.FirstTimeThisRecording(text)) vz::ShowMessage(text, vz::MsgIcon::Exclamation);
  if (outcome.clearPlane1 && m_pCexUnwrapper[1]) m_pCexUnwrapper[1]->m_bClearRequest = 1;

  // The windows repaint from the new block before a Stop turns them to analysis.
  if (m_bRecording && m_pCexUnwrapper[1]) m_pCexUnwrapper[1]->NotifyNewData();
  if (m_pTimeUnwrapper) m_pTimeUnwrapper->NotifyNewData();
  if (m_bRecording && m_pFragmentUnwrapper) m_pFragmentUnwrapper->NotifyNewData();
  if (m_bRecording && m_pZazorUnwrapper) m_pZazorUnwrapper->NotifyNewData();
  if (m_bRecording && m_pColumnUnwrapper) m_pColumnUnwrapper->NotifyNewData();

  if (outcome.stopRequested) {
    m_bRecording = 0;
    m_bTubeEnd = 0;
    m_nStopProcessing = 1;
    OnStop();
    m_nStopProcessing = 0;
  }
}

// ----- Stop -----

void CMainFrame::OnStop() {
  if (!m_bAcquiring) return;
  vz::ProfileBatch profileWrites(vz::AppProfile());  // written once, at the end
  // No tick may come while Stop finishes the files, not even during a
  // message box that Stop raises (its event loop would run the timer).
  if (m_pAcquisitionTimer) m_pAcquisitionTimer->stop();
  vz::LiveAcquisition& live = Live();
  live.StopReading();
  if (m_pIndicatorThread) m_pIndicatorThread->SetCommand(SerialThread::kIdle);
  if (m_pOutputThread) m_pOutputThread->RequestOutputTrim();
  m_bRecording = 0;
  m_bTubeEnd = 0;
  m_bAcquiring = 0;
  live.processor.state.endless = m_bEndless != 0;
  live.FinishRecording([this] { SaveAutoSaveSeriesToDatabase(); });
  if (m_pTimeUnwrapper) m_pTimeUnwrapper->NotifyStop();
  if (m_pFragmentUnwrapper) m_pFragmentUnwrapper->NotifyStop();
  if (m_pZazorUnwrapper) m_pZazorUnwrapper->NotifyStop();
  if (m_pColumnUnwrapper) m_pColumnUnwrapper->NotifyStop();
  if (m_pTimeUnwrapper) m_pTimeUnwrapper->ClearCarriedFrames();
  m_ElapsedTime = vz::TimeNow() - m_StartTime;
  if (m_pPlanirovanieDlg && m_pPlanirovanieDlg->m_OborudPage.m.SpeedCheck == 1) {
    COborudPage& page = m_pPlanirovanieDlg->m_OborudPage;
    page.m.ObrazObozn = vz::TubeLengthText(page.m.Speed, static_cast<long long>(m_ElapsedTime));
    page.ToControls();
    m_pPlanirovanieDlg->GatherPlan();
    m_pPlanirovanieDlg->SavePlanToProfile();
  }
  OnAnalysisMode();
  if (m_bAutomatic && live.processor.valuesWritten != 0) {
    // The tube's save advances the numbering once its file is written.
    OnFileSave();
  } else if (!m_bAutomaticRun && m_pPlanirovanieDlg) {
    // A run of automatic operation ended without a tube numbers nothing.
    m_pPlanirovanieDlg->m_OborudPage.NextTubeNumber();
    m_bRecordNumbered = true;
  }
  m_bAutomatic = 0;
  RequestCommandUpdate();
}

void CMainFrame::OnAutomaticMode() {
  m_bAutomatic = m_bAutomatic ? 0 : 1;
  m_bRecording = 0;
  m_bTubeEnd = 0;
  if (m_bAutomatic && !m_bAcquiring) {
    OnStart();
    if (!m_bAcquiring) m_bAutomatic = 0;  // a Start that failed leaves things as they were
  } else if (!m_bAutomatic) {
    OnStop();
  }
  RequestCommandUpdate();
}

void CMainFrame::OnEndlessMode() {
  OnStart();
  if (m_bAcquiring) m_bEndless = 1;
  RequestCommandUpdate();
}

// ----- filter delay lines and the re-filtering of recordings -----

bool CMainFrame::AllocFilterState() {
  vz::LiveAcquisition& live = Live();
  live.filters.Alloc(live.services.getSysConfig().Filter);
  return true;
}

void CMainFrame::FreeFilterState() {
  if (m_pLive) m_pLive->filters.Free();
}

bool CMainFrame::DecimateAndFilter(int mode) {
  const vz::FileProduction producing;  // the displays keep their picture meanwhile
  CAcquisition* acq = m_pAcquisition;
  const SysConfiguration cfg = Live().services.getSysConfig();
  const int channels = CAcquisition::GetChannelCount(1);
  // Without a data channel no frame can be read: the recording stays as it is.
  if (channels < 1) return true;
  vz::RecordingJob job;
  job.channels = channels;
  job.decimateV = cfg.Filter.DecimateV;
  job.decimVkl = cfg.Filter.DecimVkl != 0;
  if (m_pTimeUnwrapper) {
    const int factor = std::max(cfg.Filter.DecimateV, 1);
    job.thin = [channels, factor](int16_t* frames, uint32_t count) {
      return static_cast<uint32_t>(vz::DecimateMinMax(frames, static_cast<int>(count), channels, factor));
    };
  }
  SerialThread* progress = m_bAutomatic ? nullptr : m_pProgressThread;
  auto endProgress = [progress] {
    if (progress) progress->EndProgress();
  };
  auto reopenTemp = [acq] {
    acq->CloseTempFile(false);
    if (!acq->m_pTempFile || !acq->m_pTempFile->Open(vz::MapPath(acq->m_TempFileName), BinaryFile::Mode::OpenReadWrite))
      vz::ShowMessage(kCannotOpenTempFile);
  };
  const std::filesystem::path tempPath = acq ? vz::MapPath(acq->m_TempFileName) : std::filesystem::path();
  // The new recording is written beside the old one and takes its place
  // only when whole.
  BinaryFile out;
  auto replaceOrDrop = [&](bool whole) {
    const std::filesystem::path made = out.Path();
    if (whole) {
      acq->CloseTempFile(false);
      whole = out.ReplaceTarget(tempPath);
    }
    out.Close();
    std::error_code ec;
    if (!whole && !made.empty()) std::filesystem::remove(made, ec);
    return whole;
  };

  if (mode == 1) {
    if (cfg.Filter.DecimateV <= 1) return true;
    if (progress) progress->PostTextCommand("Децимация данных", 2, 0);
    if (!acq || !acq->m_pTempFile || !acq->m_pTempFile->IsOpen()) {
      endProgress();
      vz::ShowMessage(kCannotOpenTempFile);
      return false;
    }
    if (acq->m_pTempFile->Length() <= static_cast<int64_t>(vz::kRecordingHeaderBytes)) {
      endProgress();
      return true;
    }
    if (progress) progress->SetProgressPosition(1);
    vz::BinaryRecordingFile source(acq->m_pTempFile.get());
    bool ok = out.OpenTemporaryBeside(tempPath);
    vz::BinaryRecordingFile target(&out);
    ok = ok && vz::ThinRecording(source, target, job);
    endProgress();
    if (!replaceOrDrop(ok)) {
      vz::ShowMessage("Ошибка записи в файл " + acq->m_TempFileName + ". Запись сохранена без децимации.",
                      vz::MsgIcon::Exclamation);
    }
    reopenTemp();
    return true;
  }

  if (!acq) return true;
  // Mode 0: the averaged frames of "C:\datavrn.vrn" filtered again with the
  // current design into a fresh temporary file.
  if (acq->m_pDataVrnFile) {
    acq->m_pDataVrnFile->Close();
    if (!acq->m_pDataVrnFile->Open(vz::MapPath(CAcquisition::kDataVrnName), BinaryFile::Mode::OpenRead))
      acq->m_pDataVrnFile.reset();
  }
  if (!acq->m_pDataVrnFile) acq->OpenDataVrnFile();
  vz::BinaryRecordingFile source(acq->m_pDataVrnFile.get());
  bool ok = out.OpenTemporaryBeside(tempPath);
  const uint64_t frames = vz::RecordingFrames(source.Length(), channels);
  if (progress) progress->PostTextCommand("Фильтрация сигнала", static_cast<int>(std::min<uint64_t>(frames + 2, INT32_MAX)), 0);
  job.progress = [progress](uint64_t done) {
    if (progress) progress->SetProgressPosition(static_cast<int>(std::min<uint64_t>(done + 1, INT32_MAX)));
  };
  const vz::RefilterSwitches switches{cfg.Filter.HighPassVkl != 0, cfg.Filter.LowPassVkl != 0,
                                      cfg.Filter.ZazorPassVkl != 0};
  vz::BinaryRecordingFile target(&out);
  ok = ok && vz::RefilterRecording(source, target, cfg.Filter, switches, Live().filters, job);
  if (acq->m_pDataVrnFile) acq->m_pDataVrnFile->Close();
  endProgress();
  if (replaceOrDrop(ok)) {
    if (!acq->m_pTempFile) acq->m_pTempFile = std::make_unique<BinaryFile>();
  } else {
    vz::ShowMessage("Ошибка записи в файл " + acq->m_TempFileName + ". Запись не отфильтрована заново.",
                    vz::MsgIcon::Exclamation);
  }
  reopenTemp();
  return true;
}

// ----- signal helpers -----

int16_t CMainFrame::FilterStep(int x, int taps, const double* coefficients, double* line) {
  return vz::FilterStep(x, taps, coefficients, line);
}

QPoint CMainFrame::RotateChannel(int x, int y, int channel, const SysConfiguration& configuration) const {
  return ToQPoint(vz::RotateChannel(x, y, channel, configuration));
}

QPoint CMainFrame::TransformSample(int x, int y, int channel, const SysConfiguration* configuration) const {
  const SysConfiguration& cfg = configuration ? *configuration : CurrentSheetConfig(m_pSysPropertyFrame);
  return ToQPoint(vz::TransformSample(x, y, channel, cfg, CAcquisition::GetFrameLayout()));
}

int CMainFrame::GapCorrection(int v) const {
  // The sheet's own block, not a gather of the pages.
  SysConfiguration cfg{};
  if (CSystemConfigDlg* sheet = SettingsSheet(m_pSysPropertyFrame)) cfg = sheet->GetSysConfig(cfg);
  return vz::GapCorrection(v, cfg);
}

namespace {

vz::TimeSweepView SweepViewOf(CTimeUnwrapper& w) {
  vz::TimeSweepView sweep;
  sweep.scroll = w.m_nScrollPos;
  sweep.markerCentre = w.m_nMarkerPos;
  sweep.markerHalfWidth = w.m_nMarkerHalfWidth;
  sweep.compression = w.Compression();
  return sweep;
}

}  // namespace

QPoint CMainFrame::GetTimeSweepSpan() const {
  if (!m_pTimeUnwrapper) return QPoint(0, 0);
  const vz::TimeSweepView sweep = SweepViewOf(*m_pTimeUnwrapper);
  // An open fragment window narrows the span to its sub-marker.
  vz::FragmentView fragment;
  if (m_pFragmentUnwrapper) fragment = m_pFragmentUnwrapper->SpanView();
  const vz::SweepSpan span = vz::GetTimeSweepSpan(&sweep, m_pFragmentUnwrapper ? &fragment : nullptr);
  return QPoint(span.first, span.last);
}

QPoint CMainFrame::GetTimeSweepMarkerSpan() const {
  if (!m_pTimeUnwrapper) return QPoint(0, 0);
  const vz::TimeSweepView sweep = SweepViewOf(*m_pTimeUnwrapper);
  const vz::SweepSpan span = vz::GetTimeSweepSpan(&sweep, nullptr);
  return QPoint(span.first, span.last);
}

int CMainFrame::ComputeAutoSavePortion() {
  vz::LiveAcquisition& live = Live();
  HardwareRecord hw = live.services.hardwareRecord();
  AutoSaveSettings autoSave = live.services.autoSaveSettings();
  const SysConfiguration cfg = live.services.getSysConfig();
  // While the hardware sheet is open, its pages hold edits that are not in
  // force: the computation works on them and shows its result on the
  // autosave page only; the settings, the profile and the recording take it
  // when the sheet is confirmed.
  CConfigurationDlg* sheet = m_pConfigurationDlg;
  const bool editing = sheet && sheet->IsOpen();
  if (editing) {
    hw.AdcFreq = sheet->m_BistrodeystvieDlg.SpeedIndex;
    autoSave.AutoSaveCompressionAuto = sheet->m_AutoSaveCfgDlg.compressionAuto;
    autoSave.AutoSaveCompression = sheet->m_AutoSaveCfgDlg.compression;
  }
  const vz::AutoSavePortion p = vz::ComputeAutoSavePortion(
      hw.AdcFreq, cfg.CompressV, 2 * CAcquisition::GetChannelCount(0), live.services.portionSeconds(),
      autoSave.AutoSaveCompressionAuto != 0, autoSave.AutoSaveCompression);
  if (editing) {
    if (autoSave.AutoSaveCompressionAuto) sheet->m_AutoSaveCfgDlg.compression = p.compression;
    return p.recordsPerPart;
  }
  if (autoSave.AutoSaveCompressionAuto) live.services.storeAutoSaveCompression(p.compression);
  live.processor.recordsPerPart = p.recordsPerPart;
  return p.recordsPerPart;
}

bool CMainFrame::PrepareDatabaseDirectory() {
  std::string dir = AutoSaveSettings{}.AutoSaveDir;
  if (m_pConfigurationDlg) dir = m_pConfigurationDlg->m_AutoSaveSettings.AutoSaveDir;
  return vz::PrepareDatabaseDirectory(dir);
}
