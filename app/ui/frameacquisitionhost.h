/*
 * Binds the AcquisitionHost interface to one main frame, so that acquisition code can ask for
 * settings and files without including the frame's class. The object keeps no copies: each answer
 * is read through the frame pointer at the time of the call, and a change in a sheet shows in the
 * next one.
 */
#pragma once
// CFrameAcquisitionHost: what the acquisition object asks of the main frame
// and its sheets, answered from the frame's members.
#include "acquisition/acquisitionhost.h"

// A forward declaration is enough, since only a pointer is kept here.
class CMainFrame;

class CFrameAcquisitionHost : public AcquisitionHost {
 public:
  explicit CFrameAcquisitionHost(CMainFrame* frame) : frame_(frame) {}

  bool IsBoardSetUp() override;
  void SetBoardSetUp() override;
  bool IsBoardStopped() override;
  std::filesystem::path StartupDirectory() override;
  int FileMode() override;
  bool IdentificationWindowOpen() override;
  std::string SavedFileName() override;
  bool SavedFileNumbers(int32_t& tube, std::string& control) override;
  void SetPartRecordCount(int count) override;
  std::optional<std::string> ChooseOpenFile(const FileDialogRequest& request) override;

  HardwareRecord GetHardwareRecord() override;
  int GetAutoSaveCompression() override;
  std::string GetAutoSaveDir() override;
  void TakeHardwareRecord(const HardwareRecord& record) override;

  SysConfiguration GetSysConfig() override;
  SysConfiguration GatherSysConfig() override;
  void SetSysConfigFromVrn(const SysConfiguration& config) override;
  void SetSysConfigFromCvrn(const SysConfiguration& config) override;

  PlanRecord GatherPlan() override;
  PlanRecord GetPlanRecord() override;
  void StorePlanRecord(const PlanRecord& plan) override;
  void SetPlanFromFile(const PlanRecord& plan) override;

  UnwDisplayConfig GetDisplaySettings() override;
  UnwDisplayConfig GatherDisplaySettings() override;
  void SetDisplaySettingsFromFile(const UnwDisplayConfig& display) override;

 private:
  // Not owned, and dereferenced without a null test, so it must be valid and outlive the calls
  // made here.
  CMainFrame* frame_;
};
