/*
 * Gives each trace a level in each frame, then keeps a positive level only when enough adjacent
 * traces cross close to it in time. The first pass runs forward over the frames, because a level
 * depends on the trace's earlier ones; the second looks at the neighbours and lowers levels in
 * place. The caller owns the level arrays, and their held flag tells the release function whether
 * there is anything to free.
 */
#include "displays/sorting.h"

#include <algorithm>
#include <cmath>

namespace vz {

// An axis counts as set when either of its thresholds is positive, so t1x = 0 with t2x = 500 alone
// still gives XOnly.
ThresholdMode ThresholdModeOf(double t1x, double t1y, double t2x, double t2y) {
  const bool x = t1x > 0 || t2x > 0;
  const bool y = t1y > 0 || t2y > 0;
  if (x && y) return ThresholdMode::Both;
  if (x) return ThresholdMode::XOnly;
  if (y) return ThresholdMode::YOnly;
  return ThresholdMode::None;
}

int EvaluateSorting(SortingLevels& levels, const int16_t* frames, int n, int d,
                    const SortingParams& p, int mode, bool cscanChecked,
                    const SortingTransform& transform) {
  levels.held = false;
  if (!p.sortingOn) return -1;
  if (mode != kSortingLive && mode != kSortingAnalysis) return -1;
  if (mode == kSortingAnalysis && !cscanChecked) return -1;
  if (n < 0) n = 0;
  if (d < 0) d = 0;
  if (!frames) n = 0;

  // Zeroes whatever an earlier call left, so the early return below hands back plain zero levels.
  // Null frames give empty arrays that still count as held.
  for (auto& l : levels.level) l.assign(static_cast<size_t>(n), 0);
  levels.held = true;

  const ThresholdMode tmode = ThresholdModeOf(p.t1x, p.t1y, p.t2x, p.t2y);
  if (tmode == ThresholdMode::None || n == 0) return n;

  const size_t stride = static_cast<size_t>(3 * d);
  auto sample = [&](int f, int c, int k) {
    return static_cast<int32_t>(frames[static_cast<size_t>(f) * stride + 3 * c + k]);
  };
  const int channels = std::min(d, kSweepTraces / 2);

  // Levels, with a running state per trace.
  std::array<int32_t, kSweepTraces> state{};
  for (int f = 0; f < n; ++f) {
    for (int c = 0; c < channels; ++c) {
      std::array<int32_t, 2> v{sample(f, c, 0), sample(f, c, 1)};
      if (transform) v = transform(v[0], v[1], c);
      for (int k = 0; k < 2; ++k) {
        const int t = 2 * c + k;
        const double a = std::fabs(static_cast<double>(v[k]));
        const double t1 = k == 0 ? p.t1x : p.t1y;
        const double t2 = k == 0 ? p.t2x : p.t2y;
        int32_t& s = state[t];
        // Threshold 2 goes first so that it wins when both are passed. With t1 = 100 and t2 = 0,
        // the magnitudes 50, 150, 80, 60, 120 give 0, 1, -1, -1, 1.
        if (t2 > 0 && a > t2)
          s = 2;
        else if (t1 > 0 && a > t1)
          s = 1;
        else if (s > 0)
          s = -1;
        int32_t out = s;
        if (tmode == ThresholdMode::XOnly && k == 1) out = 0;
        if (tmode == ThresholdMode::YOnly && k == 0) out = 0;
        // Traces 28 to 31 lie beyond the last neighbour; at level 0 they are never put up for
        // confirmation.
        if (c == 14 || c == 15) out = 0;
        levels.level[t][f] = out;
      }
    }
  }

  // Confirmation by neighbours.
  const int K = std::max(p.count, 1);
  auto confirm = [&](int f) {
    for (int c = 0; c < channels; ++c) {
      for (int k = 0; k < 2; ++k) {
        if (tmode == ThresholdMode::XOnly && k != 0) continue;
        if (tmode == ThresholdMode::YOnly && k != 1) continue;
        const int t = 2 * c + k;
        const int32_t L = levels.level[t][f];
        if (L <= 0) continue;
        int from, to, step;
        if (tmode == ThresholdMode::Both) {
          // With K = 3 and t = 4 the window is traces 2 to 6. It reaches K - 1 to either side, so
          // a run of K inside it must contain t itself.
          from = t - K + 1;
          to = t + K - 1;
          step = 1;
        } else {
          // Step 2 stays on the same component: K = 3 and t = 4 give 0, 2, 4, 6, 8. The clipping
          // below moves by whole steps to keep that parity.
          from = t - 2 * K + 2;
          to = t + 2 * K - 2;
          step = 2;
        }
        while (from < 0) from += step;
        while (to > kSortingLastNeighbour) to -= step;
        // A and B per neighbour over the time window of this channel's stamps.
        std::array<int32_t, kSweepTraces> A{}, B{};
        const int32_t ts0 = sample(f, c, 2);
        for (int u = from; u <= to; u += step) {
          if (u == t) continue;
          const auto& lu = levels.level[u];
          if (mode == kSortingLive) {
            // Looks back from f, and the first stamp outside the window ends the search. With ts0
            // = 100 and a window of 50, stamps from 51 count here, while the analysis branch looks
            // ahead up to and including 150.
            for (int g = f; g >= 0 && sample(g, c, 2) > ts0 - p.window; --g) {
              if (A[u] <= 0 && lu[g] > 0) A[u] = lu[g];
              if (L > 1 && B[u] <= 1 && lu[g] > 1) B[u] = lu[g];
              if (A[u] > 0 && (L <= 1 || B[u] > 1)) break;
            }
          } else {
            for (int g = f; g < n && sample(g, c, 2) <= ts0 + p.window; ++g) {
              if (A[u] <= 0 && lu[g] > 0) A[u] = lu[g];
              if (L > 1 && B[u] <= 1 && lu[g] > 1) B[u] = lu[g];
              if (A[u] > 0 && (L <= 1 || B[u] > 1)) break;
            }
          }
        }
        if (from <= t && t <= to) A[t] = B[t] = L;
        auto hasRun = [&](const std::array<int32_t, kSweepTraces>& arr, int32_t above) {
          int run = 0;
          for (int u = from; u <= to; u += step) {
            run = arr[u] > above ? run + 1 : 0;
            if (run >= K) return true;
          }
          return false;
        };
        const bool ok1 = hasRun(A, 0);
        // A level 2 without K adjacent level 2 traces drops to 1 only when byThreshold2 is set;
        // otherwise a run of any positive levels is enough to keep it.
        const bool ok2 = L > 1 && hasRun(B, 1);
        if (!ok1)
          levels.level[t][f] = 0;
        else if (p.byThreshold2 && L > 1 && !ok2)
          levels.level[t][f] = 1;
      }
    }
  };
  // Confirming overwrites the levels it reads. Live mode reads earlier frames and so goes from
  // last to first, analysis reads later ones and goes forward; either way the other frames are
  // still unconfirmed when read.
  if (mode == kSortingLive)
    for (int f = n - 1; f >= 0; --f) confirm(f);
  else
    for (int f = 0; f < n; ++f) confirm(f);
  return n;
}

bool FreeLevelBuffers(SortingLevels& levels, int mode, bool cscanChecked) {
  if (!levels.held) return false;
  if (mode == kSortingAnalysis && !cscanChecked) return false;
  for (auto& l : levels.level) {
    l.clear();
    l.shrink_to_fit();
  }
  levels.held = false;
  return true;
}

}  // namespace vz
