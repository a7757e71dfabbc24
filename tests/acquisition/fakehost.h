/*
 * Answers the acquisition object's questions from memory, so tests run without windows or dialogs.
 * A test fills the members, passes the host's address to a CAcquisition and then looks at what
 * changed. Getters return copies of the members and setters overwrite them, so a stored record is
 * what later getters give back. Gathering calls and several setters also append their name to a
 * shared log, whose order tests can compare. The host must outlive the acquisition object that
 * points to it.
 */
#pragma once
// A main frame for the acquisition tests: records and flags in plain members,
// and a log of what the acquisition object asked it to do.
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/acquisitionhost.h"
#include "bench/benchrecords.h"

// A hardware record of the sheet's kind with nch ADC channels (even).
inline HardwareRecord RecordWithChannels(int nch, int rate = 150) {
  return bench::BoardRecord(nch, rate);
}

struct FakeHost : AcquisitionHost {
  bool boardSetUp = false;
  bool boardStopped = true;
  int fileMode = 0;
  bool identOpen = false;
  std::string savedName;
  // Starts at -1, so a test can tell that a count was really set.
  int partRecordCount = -1;
  std::optional<std::string> chooseAnswer;
  std::filesystem::path startupDir;  // empty: the current directory is left alone
  FileDialogRequest lastRequest;

  HardwareRecord hardware{};
  int compression = 1;
  std::string autoSaveDir;
  SysConfiguration config{};
  PlanRecord plan{};
  UnwDisplayConfig display{};
  // Plain getters, SetPartRecordCount, StorePlanRecord and ChooseOpenFile leave no entry here.
  std::vector<std::string> calls;

  // The records start zeroed; this gives them a 32-channel board and non-zero settings, so a test
  // can use the host without filling it first.
  FakeHost() {
    hardware = RecordWithChannels(32);
    config.CompressV = 4;
    config.Filter.DecimateV = 1;
  }

  bool IsBoardSetUp() override { return boardSetUp; }
  void SetBoardSetUp() override { boardSetUp = true; calls.push_back("SetBoardSetUp"); }
  bool IsBoardStopped() override { return boardStopped; }
  std::filesystem::path StartupDirectory() override { return startupDir; }
  int FileMode() override { return fileMode; }
  bool IdentificationWindowOpen() override { return identOpen; }
  std::string SavedFileName() override { return savedName; }
  void SetPartRecordCount(int count) override { partRecordCount = count; }
  // Keeps the request for inspection and returns the prepared answer; unless a test sets one, that
  // is an empty optional.
  std::optional<std::string> ChooseOpenFile(const FileDialogRequest& r) override {
    lastRequest = r;
    return chooseAnswer;
  }
  HardwareRecord GetHardwareRecord() override { return hardware; }
  int GetAutoSaveCompression() override { return compression; }
  std::string GetAutoSaveDir() override { return autoSaveDir; }
  void TakeHardwareRecord(const HardwareRecord& r) override {
    hardware = r;
    calls.push_back("TakeHardwareRecord");
  }
  SysConfiguration GetSysConfig() override { return config; }
  // Returns the same record as GetSysConfig but is logged, which lets a test tell the two apart.
  SysConfiguration GatherSysConfig() override { calls.push_back("GatherSysConfig"); return config; }
  void SetSysConfigFromVrn(const SysConfiguration& c) override {
    config = c;
    calls.push_back("SetSysConfigFromVrn");
  }
  void SetSysConfigFromCvrn(const SysConfiguration& c) override {
    config = c;
    calls.push_back("SetSysConfigFromCvrn");
  }
  PlanRecord GatherPlan() override { calls.push_back("GatherPlan"); return plan; }
  PlanRecord GetPlanRecord() override { return plan; }
  void StorePlanRecord(const PlanRecord& p) override { plan = p; }
  void SetPlanFromFile(const PlanRecord& p) override {
    plan = p;
    calls.push_back("SetPlanFromFile");
  }
  UnwDisplayConfig GetDisplaySettings() override { return display; }
  UnwDisplayConfig GatherDisplaySettings() override {
    calls.push_back("GatherDisplaySettings");
    return display;
  }
  void SetDisplaySettingsFromFile(const UnwDisplayConfig& d) override {
    display = d;
    calls.push_back("SetDisplaySettingsFromFile");
  }
};
