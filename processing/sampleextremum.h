#pragma once
// The running maximum or minimum of a min/max thinning: a sample value and
// the frame in which it was found. Default (0, 0).
#include <cstdint>

struct SampleExtremum {
  int16_t value = 0;
  int32_t frame = 0;
};
