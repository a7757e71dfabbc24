// *.clp files: the program-settings block read whole and checked; an
// accepted block is spread into the pages, gathered back and used.
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  const auto path = vz::fuzz::Scratch("fuzz.clp");
  vz::fuzz::WriteInput(path, data, size);
  SysConfiguration block{};
  std::string error;
  if (!ReadClpFile(path, block, error)) {
    vz::fuzz::Require(!error.empty(), "refusal without a message");
    return 0;
  }
  const SysConfiguration gathered = vz::fuzz::SpreadAndGather(block);
  vz::fuzz::Require(CheckSysConfiguration(gathered).empty(), "a spread block no longer passes its check");
  vz::fuzz::ConsumeConfiguration(gathered);
  vz::fuzz::ConsumeConfiguration(block, 8, 6);
  return 0;
}
