// "inicolscheme.cip" and other colour-scheme files: an accepted scheme
// fills the C-scan table, in one pass, equal to the colour at each position.
#include <vector>

#include "displays/colorscheme.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  CGradient scheme;
  std::string error;
  if (!vz::ParseScheme(data, size, scheme, &error)) return 0;
  static std::vector<COLORREF> table(vz::kCScanEntries);
  vz::FillCScanTable(scheme, table.data());
  for (int i : {0, 1, 32768, vz::kCScanEntries - 1}) {
    const COLORREF want = i == 0 && scheme.UseBackground()
                              ? scheme.BackgroundColour()
                              : scheme.ColourAt(static_cast<double>(i) / (vz::kCScanEntries - 1));
    vz::fuzz::Require(table[static_cast<size_t>(i)] == want, "table entry differs from the colour at its position");
  }
  const std::vector<uint8_t> back = vz::SerializeScheme(scheme);
  CGradient again;
  vz::fuzz::Require(vz::ParseScheme(back.data(), back.size(), again, &error), "a written scheme is refused");
  return 0;
}
