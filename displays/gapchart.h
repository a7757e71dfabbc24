#pragma once
// The gap window's arithmetic: the bar's top, the minimum gap and the red
// limit in counts, the gap shown and the value line.
#include <cstdint>
#include <string>

namespace vz {

inline constexpr int kGapScale = 4;

// Top row of the gap bar for value u over a plot of bottom B (u clamped to
// +-32768 / scale).
int GapValueToBarTop(int u, int bottom);

struct GapLimits {
  int minCounts = 0;  // m0: "MinZazor" in counts
  int redCounts = 0;  // mk: the bar turns red from this value on
};
GapLimits MakeGapLimits(int32_t minZazor, int32_t maxKorr);
// The gap shown for value v.
double ShownGap(int v, const GapLimits& limits);
// The factor shown: the correction field / 1000, 0 when it is negative.
double ShownCorrection(int32_t field);
// "Зазор %.2f ; Корр. %.2f" with decimal commas.
std::string GapValueText(double gap, double correction);

}  // namespace vz
