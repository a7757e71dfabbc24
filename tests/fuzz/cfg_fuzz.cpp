// *.cfg settings files: a data-file header and a window layout, checked
// whole; an accepted file's records go where loading puts them.
#include "app/settingsfile.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  static vz::SettingsFile file;
  std::string error;
  if (!vz::ParseSettingsFile(data, size, file, error)) {
    vz::fuzz::Require(!error.empty(), "refusal without a message");
    return 0;
  }
  const HardwareRecord hardware = file.header.Hardware();
  const vz::RecordingLayout layout = vz::fuzz::ConsumeHardware(hardware);
  const SysConfiguration config = file.header.Config();
  vz::fuzz::ConsumeConfiguration(vz::fuzz::SpreadAndGather(config), layout.channels, layout.mainChannels);
  vz::fuzz::ConsumeDisplay(file.header.Display());
  for (const auto* r : {&file.layout.TimeSweepRect, &file.layout.Cex1Rect, &file.layout.SettingsRect}) {
    const vz::Rect rect = vz::LayoutRect(*r);
    rect.Width();
    rect.Height();
  }
  return 0;
}
