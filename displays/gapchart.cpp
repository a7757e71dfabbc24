/*
 * Converts the gap between counts, pixels and displayed units through the shared kGapScale, so
 * that bar, limits and text agree.
 */
#include "displays/gapchart.h"

#include <algorithm>

#include "platform/numtext.h"

namespace vz {

int GapValueToBarTop(int u, int bottom) {
  // Full scale is 8192 counts: over a bottom of 400, 4096 rises 200 rows.
  const int64_t c = std::clamp(u, -32768 / kGapScale, 32768 / kGapScale);
  const int64_t d = c * bottom * kGapScale / 32768;
  return static_cast<int>(bottom - d);
}

GapLimits MakeGapLimits(int32_t minZazor, int32_t maxKorr) {
  GapLimits g;
  // Truncated: 1000 becomes 1638 counts, which ShownGap turns back into about 0.9998.
  g.minCounts = static_cast<int>(static_cast<double>(minZazor) / kGapScale * 6.5536);
  g.redCounts = static_cast<int>((static_cast<double>(maxKorr) - 1000.0) / kGapScale * 6.5536);
  return g;
}

double ShownGap(int v, const GapLimits& limits) {
  return (static_cast<double>(v) + limits.minCounts) * kGapScale / 6553.6;
}

double ShownCorrection(int32_t field) { return field < 0 ? 0.0 : field / 1000.0; }

std::string GapValueText(double gap, double correction) {
  return "Зазор " + FormatFixed(gap, 2) + " ; Корр. " + FormatFixed(correction, 2);
}

}  // namespace vz
