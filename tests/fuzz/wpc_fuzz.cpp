// *.wpc window layouts: the record read from the file's first 140 bytes;
// its rectangles as the layout command takes them.
#include "app/windowlayout.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  WindowLayout layout;
  std::string error;
  if (!vz::ParseWindowLayout(data, size, layout, error)) {
    vz::fuzz::Require(!error.empty(), "refusal without a message");
    return 0;
  }
  for (const auto* r : {&layout.TimeSweepRect, &layout.Cex1Rect, &layout.FragmentRect, &layout.SettingsRect,
                        &layout.BarChartRect, &layout.GapRect}) {
    const vz::Rect rect = vz::LayoutRect(*r);
    rect.Width();
    rect.Height();
    vz::FormatProfileRect(rect);
  }
  return 0;
}
