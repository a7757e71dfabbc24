// liblcomp.conf of the simulated board: every line set or refused by its
// key, then the settings drive the signal of a short stream.
#include <cstdint>
#include <string>

#include "board/simsignal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lcomp::sim::SignalSettings settings;
  settings.SetFromText(std::string(reinterpret_cast<const char*>(data), size));
  if (settings.seed == 0) settings.seed = 1;  // the clock would make runs differ
  lcomp::sim::SignalGenerator generator;
  const uint32_t words[6] = {32, 48, 49, 33, 47, 63};
  generator.Begin(settings, words, 6, 25000);
  for (uint64_t i = 0; i < 6 * 64; ++i) generator.Sample(i);
  generator.TubeAt(1u << 20);
  return 0;
}
