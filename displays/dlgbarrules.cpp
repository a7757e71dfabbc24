/*
 * Pure integer arithmetic that holds compression, fragment and scroll position within range; the
 * functions share no state and can be called in any order.
 */
#include "displays/dlgbarrules.h"

#include <algorithm>

namespace vz {

CompressionBounds CompressionStepBounds(bool analysis, int speedIndexKHz, int compressV) {
  if (analysis) return {1, 1000};
  // A length of 0 or less skips the division. 2000 kHz over 10 gives 200, so the lower bound is
  // 20.
  int low = compressV > 0 ? (speedIndexKHz / compressV) / 10 : 1;
  low = std::clamp(low, 1, 500);
  return {low, 500};
}

CompressionBounds CompressionEntryBounds(bool analysis) { return analysis ? CompressionBounds{1, 1000} : CompressionBounds{1, 500}; }

int ClampFragment(int fragment, int span) {
  if (fragment < 2) return 1;
  if (fragment > span) return span;
  return fragment;
}

int TimeSweepSpan(int clientWidth, int compression) { return (clientWidth - 70) * compression; }

int FragmentAfterCompressionStep(int fragment, int step, int halfWidth, int span) {
  fragment += 2 * step * halfWidth;
  if (fragment < 2) fragment = 2 * halfWidth;
  if (fragment > span) fragment = span;
  return fragment;
}

int32_t ScrollAfterCompression(int32_t position, int64_t frames, int now, int old) {
  if (now <= 0 || old <= 0) return std::max(position, 0);
  const int64_t before = frames / old;
  if (before <= 0) return std::max(position, 0);
  // Scales by whole compressed columns: position 100 of 10000 frames going from 10 to 20 gives 100
  // x 500 / 1000 = 50.
  const int64_t v = int64_t{position} * (frames / now) / before;
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

}  // namespace vz
