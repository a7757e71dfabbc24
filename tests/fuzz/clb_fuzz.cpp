// *.clb files: the hardware record read whole and checked; an accepted
// record is unpacked into the hardware sheet's pages.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  const auto path = vz::fuzz::Scratch("fuzz.clb");
  vz::fuzz::WriteInput(path, data, size);
  HardwareRecord hw{};
  std::string error;
  if (!ReadClbFile(path, hw, error)) {
    // The reader must explain each refusal through error; an empty message aborts the run.
    vz::fuzz::Require(!error.empty(), "refusal without a message");
    return 0;
  }
  ChannelsPageData channels;
  BistrodeystviePageData speed;
  // The third page stays null because this target fills no autosave page; the build step below
  // gets its autosave settings as a separate argument instead.
  const HardwarePages pages{&channels, &speed, nullptr};
  vz::fuzz::Require(ApplyHardwareRecord(hw, pages), "an accepted record is not applied");
  vz::fuzz::Require(channels.NChan >= 1 && channels.NChan <= 15, "main channels out of range");
  SheetPerChannelRate(speed.SpeedIndex, channels.NChan, channels.DopChan);
  PagePerChannelRate(speed.SpeedIndex, channels.NChan, true);
  AutoSaveSettings autoSave;
  // Starts as a copy of the accepted record, so a field the build step does not write keeps a
  // value that has passed the check.
  HardwareRecord rebuilt = hw;
  BuildHardwareRecord(pages, rebuilt, autoSave);
  vz::fuzz::Require(CheckHardwareRecord(rebuilt).empty(), "a rebuilt record no longer passes its check");
  return 0;
}
