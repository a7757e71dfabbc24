// *.cgr files: the display record; an accepted record goes to the display
// sheet's pages and the time sweep.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  const auto path = vz::fuzz::Scratch("fuzz.cgr");
  vz::fuzz::WriteInput(path, data, size);
  UnwDisplayConfig record{};
  std::string error;
  if (!vz::ReadCgrFile(path, record, &error)) {
    vz::fuzz::Require(!error.empty(), "refusal without a message");
    return 0;
  }
  vz::fuzz::ConsumeDisplay(record);
  return 0;
}
