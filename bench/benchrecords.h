// Records the benchmarks share with the tests.
#pragma once

#include <cstdint>

#include "settings/hardwarerecord.h"

namespace bench {

// A hardware record of the usual installation with nch ADC channels (even):
// the additional channel present, gain 4 on every channel.
inline HardwareRecord BoardRecord(int nch, int rateKHz = 150) {
  HardwareRecord r;
  r.DopChan = 1;
  r.AdcChannels = static_cast<uint8_t>(nch - 1);
  r.LayoutByte = 2;
  r.GeneralUsil = 4;
  r.DopChanUsil = 4;
  r.AdcFreq = rateKHz;
  return r;
}

}  // namespace bench
