/*
 * Answers the acquisition object's questions from the main frame's fields and settings sheets, and
 * hands records back to those sheets. The Get methods return what a sheet holds, while the Gather
 * methods run the sheet's own gather step before reading. A missing sheet is an expected case:
 * reads then give a default or empty record, and writes do nothing.
 */
#include "app/ui/frameacquisitionhost.h"

#include <cstring>

#include "app/ui/mainfrm.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "records/ui/planirovaniedlg.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"

namespace {

// Two pointers can be null here, the property frame and the sheet it returns, so callers test the
// result once instead of both.
CSystemConfigDlg* Sheet(CMainFrame* frame) {
  return frame->m_pSysPropertyFrame ? frame->m_pSysPropertyFrame->Sheet() : nullptr;
}


}  // namespace

bool CFrameAcquisitionHost::IsBoardSetUp() { return frame_->m_bBoardInit != 0; }
void CFrameAcquisitionHost::SetBoardSetUp() { frame_->m_bBoardInit = 1; }
bool CFrameAcquisitionHost::IsBoardStopped() { return frame_->m_bBoardStopped != 0; }
std::filesystem::path CFrameAcquisitionHost::StartupDirectory() { return frame_->m_strCurrentDir; }
int CFrameAcquisitionHost::FileMode() { return frame_->m_nFileMode; }
bool CFrameAcquisitionHost::IdentificationWindowOpen() { return frame_->m_pIdentWnd != nullptr; }
std::string CFrameAcquisitionHost::SavedFileName() { return frame_->m_strSaveName; }
bool CFrameAcquisitionHost::SavedFileNumbers(int32_t& tube, std::string& control) {
  // Outside a save both output arguments stay as the caller left them, so they may be used only
  // after true.
  if (!frame_->m_bWritingSave) return false;
  tube = frame_->m_nRecordTubeNumber;
  control = frame_->m_strRecordControlNumber;
  return true;
}
// Block processing keeps its own count of the records in a part.
void CFrameAcquisitionHost::SetPartRecordCount(int) {}

std::optional<std::string> CFrameAcquisitionHost::ChooseOpenFile(const FileDialogRequest& request) {
  std::string chosen = frame_->AskOpenFileName(request.filter);
  // An empty name is turned into nullopt, so a returned value is never an empty string.
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

HardwareRecord CFrameAcquisitionHost::GetHardwareRecord() {
  return frame_->m_pConfigurationDlg ? frame_->m_pConfigurationDlg->m_HardwareRecord
                                     : HardwareRecord{};
}

// Without the sheet the value comes from a freshly built AutoSaveSettings, which keeps the default
// in one place, the struct itself.
int CFrameAcquisitionHost::GetAutoSaveCompression() {
  return frame_->m_pConfigurationDlg
             ? frame_->m_pConfigurationDlg->m_AutoSaveSettings.AutoSaveCompression
             : AutoSaveSettings{}.AutoSaveCompression;
}

std::string CFrameAcquisitionHost::GetAutoSaveDir() {
  return frame_->m_pConfigurationDlg ? frame_->m_pConfigurationDlg->m_AutoSaveSettings.AutoSaveDir
                                     : AutoSaveSettings{}.AutoSaveDir;
}

void CFrameAcquisitionHost::TakeHardwareRecord(const HardwareRecord& record) {
  CConfigurationDlg* sheet = frame_->m_pConfigurationDlg;
  if (!sheet) return;
  sheet->m_HardwareRecord = record;
  // Marks the sheet's copy only; ApplyHardwareRecord gets the caller's record with Configured as
  // it came.
  sheet->m_HardwareRecord.Configured = 1;
  sheet->ApplyHardwareRecord(record);
  sheet->WriteProfileSettings();
}

SysConfiguration CFrameAcquisitionHost::GetSysConfig() {
  SysConfiguration config{};
  if (CSystemConfigDlg* sheet = Sheet(frame_)) sheet->GetSysConfig(config);
  return config;
}

SysConfiguration CFrameAcquisitionHost::GatherSysConfig() {
  SysConfiguration config{};
  if (CSystemConfigDlg* sheet = Sheet(frame_)) {
    // Has to come before GetSysConfig, or the copy would hold the values from before the gather.
    sheet->GatherSysConfig();
    sheet->GetSysConfig(config);
  }
  return config;
}

void CFrameAcquisitionHost::SetSysConfigFromVrn(const SysConfiguration& config) {
  if (CSystemConfigDlg* sheet = Sheet(frame_)) {
    // The second argument is 1 here and 0 in SetSysConfigFromCvrn. This path refreshes the pages
    // and makes no profile call of its own; the other saves to the profile and does not refresh.
    sheet->SetSysConfig(config, 1);
    // No null test is needed: Sheet() returns non-null only when m_pSysPropertyFrame is set.
    frame_->m_pSysPropertyFrame->RefreshPages();
  }
}

void CFrameAcquisitionHost::SetSysConfigFromCvrn(const SysConfiguration& config) {
  if (CSystemConfigDlg* sheet = Sheet(frame_)) {
    sheet->SetSysConfig(config, 0);
    sheet->SaveToProfile();
  }
}

PlanRecord CFrameAcquisitionHost::GatherPlan() {
  CPlanirovanieDlg* sheet = frame_->m_pPlanirovanieDlg;
  if (!sheet) return EmptyPlanRecord();
  sheet->GatherPlan();
  return sheet->m_Plan;
}

PlanRecord CFrameAcquisitionHost::GetPlanRecord() {
  return frame_->m_pPlanirovanieDlg ? frame_->m_pPlanirovanieDlg->m_Plan : EmptyPlanRecord();
}

// Replaces the record alone, without the SetPlan, gather and profile steps of SetPlanFromFile.
void CFrameAcquisitionHost::StorePlanRecord(const PlanRecord& plan) {
  if (frame_->m_pPlanirovanieDlg) frame_->m_pPlanirovanieDlg->m_Plan = plan;
}

void CFrameAcquisitionHost::SetPlanFromFile(const PlanRecord& stored) {
  CPlanirovanieDlg* sheet = frame_->m_pPlanirovanieDlg;
  if (!sheet) return;
  sheet->m_Plan = stored;
  sheet->SetPlan(stored);
  // The record as the pages took it (the tube number within their range).
  sheet->GatherPlan();
  // Saved after the gather, so the profile gets the plan as the pages accepted it and not the raw
  // values from the file.
  sheet->SavePlanToProfile();
  if (sheet->isVisible()) sheet->RefreshPages();
}

UnwDisplayConfig CFrameAcquisitionHost::GetDisplaySettings() {
  UnwDisplayConfig display{};
  if (frame_->m_pUnwConfigDlg) frame_->m_pUnwConfigDlg->GetDisplaySettings(display);
  return display;
}

UnwDisplayConfig CFrameAcquisitionHost::GatherDisplaySettings() {
  UnwDisplayConfig display{};
  if (frame_->m_pUnwConfigDlg) {
    frame_->m_pUnwConfigDlg->GatherDisplaySettings();
    frame_->m_pUnwConfigDlg->GetDisplaySettings(display);
  }
  return display;
}

void CFrameAcquisitionHost::SetDisplaySettingsFromFile(const UnwDisplayConfig& display) {
  CUnwConfigDlg* sheet = frame_->m_pUnwConfigDlg;
  if (!sheet) return;
  // Set, gather, save: the order makes the saved settings those the sheet gives back after taking
  // the record. Without a sheet the early return above skips the planes below too.
  sheet->SetDisplaySettings(display);
  sheet->GatherDisplaySettings();
  sheet->SaveDisplaySettingsToProfile();
  // Every open complex plane shows the record's main channel in its channel
  // list as in its caption, so that what the list gives back later (at the
  // next change of mode) is the record's.
  for (int n = 1; n <= 4; ++n)
    if (CCexUnwrapper* plane = frame_->m_pCexUnwrapper[n]) plane->ShowRecordMainChannel();
}
