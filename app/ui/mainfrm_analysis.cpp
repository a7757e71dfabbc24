// CMainFrame: the switch between control mode and analysis mode with what
// it sets on the display windows, the recording files it opens and the
// processing it runs; the processing of a recording for the displays, the
// protocol's defect list and the filter design, as thin callers of the
// Qt-free work in processing/ and app/analysismode.
#include <QMdiArea>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <memory>
#include <optional>

#include "acquisition/vxdtest.h"
#include "app/analysismode.h"
#include "app/serialthread.h"
#include "displays/ui/dlgbar.h"
#include "app/ui/mainfrm.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/windowplacement.h"
#include "displays/ui/zazorunwrapper.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "processing/dataprocessing.h"
#include "processing/decimation.h"
#include "processing/filterdesign.h"
#include "processing/filterstate.h"
#include "processing/liveacquisition.h"
#include "resources/ids_displays.h"
#include "settings/settingshooks.h"
#include "settings/ui/compressdlg.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"

namespace {

const char* const kCannotOpenTempFile = "Невозможно открыть временный файл";
const char* const kBaseTitle = "VERLUN RZ-B  ";

// The time sweep's fragment controls, shown only in analysis mode.
constexpr int kAnalysisOnlyControls[] = {vz::res::IDC_FRAGMENT_EDIT, vz::res::IDC_FRAGMENT_SPIN,
                                         vz::res::IDC_FRAGMENT_LABEL};

CSystemConfigDlg* SheetOf(CSysPropertyFrame* frame) { return frame ? frame->Sheet() : nullptr; }

// A whole copy of the configuration (the program-settings sheet's; the
// defaults with averaging 1 without one).
std::unique_ptr<SysConfiguration> ConfigurationCopy(CSysPropertyFrame* frame) {
  auto cfg = std::make_unique<SysConfiguration>();
  if (CSystemConfigDlg* sheet = SheetOf(frame)) {
    sheet->GetSysConfig(*cfg);
  } else {
    cfg->CompressV = 1;
  }
  return cfg;
}

// Frames of the temporary recording: those of the processed display file
// made from it.
int64_t RecordedFrames(const CAcquisition& acq) {
  const int64_t length = acq.m_pTempFile && acq.m_pTempFile->IsOpen() ? acq.m_pTempFile->Length() : -1;
  const int d = std::max(1, static_cast<int>(CAcquisition::GetChannelCount(1)));
  return std::max<int64_t>(0, (length - CAcquisition::GetVrnHeaderSize()) / (6 * d));
}

void ShowTimeSweepInAnalysisLayout(CTimeUnwrapper& sweep, bool analysis) {
  sweep.SetScrollPosition(0);
  if (QScrollBar* bar = sweep.HScrollBar()) bar->setVisible(analysis);
  for (int id : kAnalysisOnlyControls) sweep.DlgBar().ShowControl(id, analysis);
}

}  // namespace

// ----- the mode switch -----

void CMainFrame::OnControlMode() { OnAnalysisMode(); }

void CMainFrame::OnAnalysisMode() {
  vz::ProfileBatch profileWrites(vz::AppProfile());  // written once, at the end
  m_bAnalysisMode = m_bAnalysisMode ? 0 : 1;
  m_bBoardInit = m_bAnalysisMode;
  const bool entering = m_bAnalysisMode != 0;
  CSystemConfigDlg* sheet = SheetOf(m_pSysPropertyFrame);
  CCompressDlg* filtering = sheet ? &sheet->m_CompressDlg : nullptr;

  // Opening a filtered recording may have disabled the filtering page; an
  // operator's page stays as the rights left it.
  if (filtering && filtering->Initialised() && (m_bAdministrator || !filtering->GuardedByRights()))
    filtering->setEnabled(true);

  if (entering) {
    if (!m_pTimeUnwrapper) {
      auto* sweep = new CTimeUnwrapper;
      if (m_pMdiArea && !sweep->mdiArea()) m_pMdiArea->addSubWindow(sweep);
      m_pTimeUnwrapper = sweep;
      sweep->RestoreState();
      sweep->ResetData();
      const int state = vz::StoredShowState("TimeUnwrapper", 1);
      if (state == 3) {
        sweep->showMaximized();
      } else if (state == 2) {
        sweep->showMinimized();
      } else if (state != 0) {
        sweep->showNormal();
      }
    }
    ShowTimeSweepInAnalysisLayout(*m_pTimeUnwrapper, true);
    m_nControlCompression = m_pTimeUnwrapper->DlgBar().m_nCompression;
    // The fragment window keeps its control-mode compression; in analysis it
    // sets the value itself and its compression control is disabled.
    if (CFragmentUnwrapper* frag = m_pFragmentUnwrapper) {
      m_nSavedFragCompression = frag->DlgBar().m_nCompression;
      frag->DlgBar().m_nCompression = 1;
      frag->DlgBar().EnableControl(vz::res::IDC_COMPRESSION_EDIT, false);
      frag->DlgBar().UpdateData(false);
    }

    if (m_pAcquisition) {
      std::string error;
      if (!vz::PrepareDisplayFile(*m_pAcquisition, error)) {
        vz::ShowMessage(error, vz::MsgIcon::Exclamation);
        RequestCommandUpdate();
        return;
      }
    }
  } else {
    if (CTimeUnwrapper* sweep = m_pTimeUnwrapper) {
      CDlgBar& bar = sweep->DlgBar();
      sweep->m_nAnalysisCompression = bar.m_nCompression;
      const int speed = m_pConfigurationDlg ? m_pConfigurationDlg->m_HardwareRecord.AdcFreq
                                            : CurrentChannelLayout.AdcFreq;
      const int compressV = filtering ? filtering->compressV : 1;
      bar.m_nCompression = vz::ControlModeCompression(m_nControlCompression, speed, compressV);
      bar.UpdateData(false);
      m_bFitMode = 0;
      ShowTimeSweepInAnalysisLayout(*sweep, false);
      RedrawUnwrappers(5, 1);
    }
    // The fragment window gets its kept compression back and its compression
    // control enabled.
    if (CFragmentUnwrapper* frag = m_pFragmentUnwrapper) {
      frag->DlgBar().m_nCompression = std::max(1, m_nSavedFragCompression);
      frag->DlgBar().EnableControl(vz::res::IDC_COMPRESSION_EDIT, true);
      frag->DlgBar().UpdateData(false);
      frag->ResetData();
    }
  }

  for (int n = 1; n <= 4; ++n) {
    CCexUnwrapper* plane = m_pCexUnwrapper[n];
    if (!plane) continue;
    CDlgBar* bar = plane->m_pDlgBar;
    if (bar) bar->EnableControl(vz::res::IDC_COMPRESSION_EDIT, !entering);
    if (!entering) plane->SetCompressionFactor(1);
    if (bar) bar->UpdateData(false);
    plane->m_bPeakToPeak = 0;
    plane->UpdateToolbar();
    if (bar) bar->OnSelectMainChannel();
  }
  // The gap display and the bar chart start collecting anew.
  if (m_pZazorUnwrapper) m_pZazorUnwrapper->m_nBufferedFrames = 0;
  if (m_pColumnUnwrapper) m_pColumnUnwrapper->m_nPointsDrawn = 0;

  if (filtering && filtering->filter.MainInterleave != 0 && (!m_pLive || m_pLive->filters.Empty()))
    AllocFilterState();

  CAcquisition* acq = m_pAcquisition;
  if (entering) {
    if (!acq || !acq->m_pTempFile) {
      RequestCommandUpdate();
      return;
    }
    if (!vz::ReopenReadWrite(*acq->m_pTempFile, acq->m_TempFileName))
      vz::ShowMessage(kCannotOpenTempFile, vz::MsgIcon::Stop);
    if (!acq->m_pAutoDataFile) {
      RequestCommandUpdate();
      return;
    }
    if (!vz::ReopenReadWrite(*acq->m_pAutoDataFile, CAcquisition::kAutoDataName))
      vz::ShowMessage(kCannotOpenTempFile, vz::MsgIcon::Stop);
    std::optional<vz::DisplayDataAhead> ahead;
    if (!m_bAutomatic) {
      if (filtering && filtering->filter.DecimVkl) DecimateAndFilter(1);
      // The fit below decimates at the compression it works out from the
      // recording's length: the processing makes the display file at it as
      // it goes, and the fit keeps that file.
      if (!m_bFitMode && m_pTimeUnwrapper) ahead.emplace(*acq, m_pTimeUnwrapper->FitCompression(RecordedFrames(*acq)));
      ProcessRecord();
    } else if (vz::CopyAutoDataToProcessed(*acq) == vz::AutoDataCopy::TooShort) {
      RequestCommandUpdate();
      return;
    }
    if (!m_bFitMode) OnFitToWindow();
    setWindowFilePath(QString::fromStdString(acq->m_RecordingName));
    setWindowTitle(QString::fromStdString(kBaseTitle + acq->m_RecordingName));
  } else {
    if (acq) {
      acq->CloseTempFile(false);
      if (acq->m_pAutoDataFile) acq->m_pAutoDataFile->Close();
    }
    setWindowFilePath(QString());
  }

  // A Stop that block processing issued itself leaves the windows as they are.
  if (!m_nStopProcessing) RedrawUnwrappers(0, 1);
  RequestCommandUpdate();
}

// ----- processing of the recording -----

vz::ProgressSink CMainFrame::AnalysisProgress() const {
  vz::ProgressSink sink;
  SerialThread* progress = m_pProgressThread;
  if (!progress) return sink;
  sink.show = [progress](std::string_view caption, int range, int position) {
    progress->PostTextCommand(std::string(caption), range, position);
  };
  sink.setPosition = [progress](int position) { progress->SetProgressPosition(position); };
  sink.end = [progress] { progress->EndProgress(); };
  return sink;
}

bool CMainFrame::ProcessData(int16_t* frames, int count, int32_t* defects,
                             const SysConfiguration* configuration) {
  if (!frames || count <= 0) {
    if (defects) *defects = 0;
    return true;
  }
  std::unique_ptr<SysConfiguration> copy = ConfigurationCopy(m_pSysPropertyFrame);
  const SysConfiguration& cfg = configuration ? *configuration : *copy;
  return vz::ProcessData(frames, static_cast<size_t>(count), vz::CurrentRecordingLayout(CurrentChannelLayout), cfg,
                         *copy, defects, AnalysisProgress(), m_bAutomatic != 0);
}

bool CMainFrame::ProcessRecord(int32_t* defects, const SysConfiguration* configuration) {
  if (!m_pAcquisition) {
    vz::ShowMessage(kCannotOpenTempFile);
    return false;
  }
  std::unique_ptr<SysConfiguration> copy = ConfigurationCopy(m_pSysPropertyFrame);
  const SysConfiguration& cfg = configuration ? *configuration : *copy;
  return vz::ProcessRecord(*m_pAcquisition, vz::CurrentRecordingLayout(CurrentChannelLayout), cfg, *copy,
                           defects, AnalysisProgress(), m_bAutomatic != 0);
}

std::unique_ptr<vz::DisplayDataAhead> CMainFrame::DisplayDataAtTheSweepsCompression() {
  if (!m_pTimeUnwrapper || !m_pAcquisition) return nullptr;
  return std::make_unique<vz::DisplayDataAhead>(*m_pAcquisition, m_pTimeUnwrapper->Compression());
}

int CMainFrame::BuildDefectList(int16_t* frames, int count, vz::DefectCounts& counts) {
  counts = {};
  if (!frames || count <= 0) return std::max(count, 0);
  CSystemConfigDlg* sheet = SheetOf(m_pSysPropertyFrame);
  std::unique_ptr<SysConfiguration> cfg = ConfigurationCopy(m_pSysPropertyFrame);
  const size_t left = vz::BuildDefectList(frames, static_cast<size_t>(count),
                                          vz::CurrentRecordingLayout(CurrentChannelLayout),
                                          sheet ? cfg.get() : nullptr, counts);
  return static_cast<int>(left);
}

void CMainFrame::CountSeriesDefects(const int16_t* pointFrames, int count, vz::DefectCounts& counts) {
  counts = {};
  if (!pointFrames || count <= 0) return;
  CSystemConfigDlg* sheet = SheetOf(m_pSysPropertyFrame);
  std::unique_ptr<SysConfiguration> cfg = ConfigurationCopy(m_pSysPropertyFrame);
  counts = vz::CountSeriesDefects(pointFrames, static_cast<size_t>(count), CAcquisition::GetChannelCount(2),
                                  sheet ? cfg.get() : nullptr);
}

// ----- filter design -----

void CMainFrame::DesignFilters(FilterDesign& record) {
  CSystemConfigDlg* sheet = SheetOf(m_pSysPropertyFrame);
  if (!sheet) {
    vz::DesignFilters(record, nullptr);
    return;
  }
  vz::FilterDesignInputs inputs;
  inputs.dataChannels = CAcquisition::GetChannelCount(1);
  inputs.rateKhz = m_pConfigurationDlg ? m_pConfigurationDlg->m_BistrodeystvieDlg.SpeedIndex : CurrentChannelLayout.AdcFreq;
  inputs.compress = sheet->m_CompressDlg.compressV;
  SerialThread* progress = m_pProgressThread;
  inputs.endProgress = [progress] {
    if (progress) progress->EndProgress();
  };
  vz::DesignFilters(record, &inputs);
}

// ----- the calls of the settings sheets -----

void CMainFrame::InstallAnalysisHooks() {
  if (m_pAnalysisHooks) return;
  // The frame's lifetime as the calls see it: the member goes with the
  // frame, before its child windows, and takes back what it installed, so a
  // call made while they close finds it gone and does nothing.
  struct Installed {
    bool designFilters = false;
    bool processRecordAgain = false;
    bool refilterRecording = false;
    bool redrawUnwrappers = false;
  };
  auto installed = std::make_shared<Installed>();
  m_pAnalysisHooks = std::shared_ptr<void>(new int(0), [installed](void* p) {
    delete static_cast<int*>(p);
    vz::SettingsHooks& hooks = vz::Hooks();
    if (installed->designFilters) hooks.designFilters = nullptr;
    if (installed->processRecordAgain) hooks.processRecordAgain = nullptr;
    if (installed->refilterRecording) hooks.refilterRecording = nullptr;
    if (installed->redrawUnwrappers) hooks.redrawUnwrappers = nullptr;
  });
  const std::weak_ptr<void> alive = m_pAnalysisHooks;
  QPointer<CMainFrame> self(this);
  vz::SettingsHooks& h = vz::Hooks();
  if (!h.designFilters) {
    installed->designFilters = true;
    h.designFilters = [alive, self](FilterDesign& record) {
      if (!alive.expired() && self) self->DesignFilters(record);
    };
  }
  if (!h.processRecordAgain) {
    installed->processRecordAgain = true;
    // The settings frame's apply: processed again with a count asked for
    // (so without a progress window), the display data compressed quietly.
    h.processRecordAgain = [alive, self] {
      if (alive.expired() || !self) return;
      int32_t defects = 0;
      const auto ahead = self->DisplayDataAtTheSweepsCompression();
      self->ProcessRecord(&defects);
      if (self->m_pTimeUnwrapper) self->m_pTimeUnwrapper->CompressData(false);
    };
  }
  if (!h.refilterRecording) {
    installed->refilterRecording = true;
    // The filtering page changed a filter in analysis mode: the recording is
    // filtered and thinned again from "C:\datavrn.vrn", processed again and
    // shown again, and the settings frame applies.
    h.refilterRecording = [alive, self] {
      if (alive.expired() || !self) return;
      self->DecimateAndFilter(0);
      {
        const auto ahead = self->DisplayDataAtTheSweepsCompression();
        self->ProcessRecord();
        if (CTimeUnwrapper* sweep = self->m_pTimeUnwrapper) {
          sweep->CompressData(true);
          if (self->m_bFitMode) sweep->UpdateCompressionFactor();
        }
      }
      if (self->m_pSysPropertyFrame) self->m_pSysPropertyFrame->ApplySettings();
    };
  }
  if (!h.redrawUnwrappers) {
    installed->redrawUnwrappers = true;
    h.redrawUnwrappers = [alive, self](int kind, int reset) {
      if (!alive.expired() && self) self->RedrawUnwrappers(kind, reset);
    };
  }
}
