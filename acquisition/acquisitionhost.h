#pragma once
// What the acquisition object needs of the main frame and of the settings
// sheets. The main frame implements it (itself or by a small adapter) and
// hands it to CAcquisition; tests give a fake.
#include <filesystem>
#include <optional>
#include <string>

#include "records/planrecord.h"
#include "displays/unwdisplayconfig.h"
#include "settings/hardwarerecord.h"
#include "settings/sysconfiguration.h"

// The open-file dialog of CAcquisition::ChooseDataFile.
struct FileDialogRequest {
  std::string filter;            // "Протокол контроля (*.prt)|*.prt||" style
  std::string defaultExtension;  // "prt" / "cvrn"
  std::string initialDir;        // empty: the dialog's own choice
  std::string initialName;       // the current data file name
  bool showHidden = false;
  bool hideReadOnly = true;
};

class AcquisitionHost {
 public:
  virtual ~AcquisitionHost() = default;

  // --- main frame --------------------------------------------------------
  // First copy of the board-set-up flag; the channel counts follow the
  // layout only while it is set.
  virtual bool IsBoardSetUp() = 0;
  // The header readers set the first copy to 1.
  virtual void SetBoardSetUp() = 0;
  // Board-stopped flag (output word 0 at set-up when set).
  virtual bool IsBoardStopped() = 0;
  // The directory that was current when the main window was created; made
  // current before the firmware is loaded. Empty: left as it is.
  virtual std::filesystem::path StartupDirectory() = 0;
  // File mode: 2 while a protocol file is being opened.
  virtual int FileMode() = 0;
  // The identification window is open, and the name given in it (UTF-8).
  virtual bool IdentificationWindowOpen() = 0;
  virtual std::string SavedFileName() = 0;
  // While a save writes its file: the tube and control numbers (UTF-8) that
  // the file carries in place of the plan's, those of the recording saved.
  // False at every other header.
  virtual bool SavedFileNumbers(int32_t& /*tube*/, std::string& /*control*/) { return false; }
  // Block processing's count of records in the autosave part.
  virtual void SetPartRecordCount(int count) = 0;
  // An open-file dialog; nullopt when cancelled.
  virtual std::optional<std::string> ChooseOpenFile(const FileDialogRequest& request) = 0;

  // --- hardware-settings sheet -------------------------------------------
  virtual HardwareRecord GetHardwareRecord() = 0;
  virtual int GetAutoSaveCompression() = 0;   // "AutoSaveCompression"
  virtual std::string GetAutoSaveDir() = 0;   // "AutoSaveDir" (UTF-8)
  // A record taken from a file header: the sheet's record := it (Configured
  // 1), CConfigurationDlg::ApplyHardwareRecord, WriteProfileSettings.
  virtual void TakeHardwareRecord(const HardwareRecord& record) = 0;

  // --- program-settings sheet --------------------------------------------
  virtual SysConfiguration GetSysConfig() = 0;     // CSystemConfigDlg::GetSysConfig
  virtual SysConfiguration GatherSysConfig() = 0;  // GatherSysConfig, then the block
  // From a *.vrn header: SetSysConfig, then CSysPropertyFrame::RefreshPages.
  virtual void SetSysConfigFromVrn(const SysConfiguration& config) = 0;
  // From a *.cvrn header: SetSysConfig(copy, 0), then SaveToProfile.
  virtual void SetSysConfigFromCvrn(const SysConfiguration& config) = 0;

  // --- planning sheet ----------------------------------------------------
  virtual PlanRecord GatherPlan() = 0;      // GatherPlan, then the sheet's record
  virtual PlanRecord GetPlanRecord() = 0;   // the sheet's record as it stands
  // The sheet's record := plan (the writer's date, time and file name).
  virtual void StorePlanRecord(const PlanRecord& plan) = 0;
  // From a file header: the record := plan, SetPlan, SavePlanToProfile.
  virtual void SetPlanFromFile(const PlanRecord& plan) = 0;

  // --- display-settings sheet --------------------------------------------
  virtual UnwDisplayConfig GetDisplaySettings() = 0;
  virtual UnwDisplayConfig GatherDisplaySettings() = 0;  // GatherDisplaySettings, then the record
  // From a *.vrn header: SetDisplaySettings, GatherDisplaySettings,
  // SaveDisplaySettingsToProfile, UpdateChannelLabel of each open plane.
  virtual void SetDisplaySettingsFromFile(const UnwDisplayConfig& display) = 0;
};
