#pragma once
// The sorting evaluation of the time sweep: a threshold crossing counts as a
// defect only when enough adjacent traces cross too within a time window.
// Works on frames in the processed-block layout (per frame, per data
// channel: X, Y, time stamp as signed 16-bit values). Qt-free.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vz {

inline constexpr int kSweepTraces = 32;  // trace = 2 x channel + component (0 X, 1 Y)
inline constexpr int kSortingLastNeighbour = 27;  // neighbours are traces 0 .. 27

// Which thresholds are set, from the thresholds in counts.
enum class ThresholdMode { None, Both, XOnly, YOnly };
ThresholdMode ThresholdModeOf(double t1x, double t1y, double t2x, double t2y);

struct SortingParams {
  bool sortingOn = false;   // "bVklIsDefect"
  bool byThreshold2 = false;  // "bVklIsDefectPorog2"
  int32_t window = 50;      // "lTime": time window W, time-stamp units
  int32_t count = 3;        // "iNumber": adjacent traces K
  // thresholds in counts (millivolts / 1000 x 6553.6); 0 means none
  double t1x = 0, t1y = 0, t2x = 0, t2y = 0;
};

// The 32 per-trace level arrays: 2 beyond threshold 2, 1 beyond threshold 1,
// 0 nothing, -1 fallen back below threshold 1 after a crossing.
struct SortingLevels {
  std::array<std::vector<int32_t>, kSweepTraces> level;
  bool held = false;
};

// Brings a channel's (X, Y) into the plane of the thresholds; empty = as stored.
using SortingTransform = std::function<std::array<int32_t, 2>(int32_t x, int32_t y, int channel)>;

enum SortingMode : int { kSortingLive = 0, kSortingAnalysis = 1 };

// Fills the level arrays for n frames of d data channels and confirms each
// positive level by its neighbours. Returns n, or -1 when it does nothing
// (sorting off, mode neither 0 nor 1, or in analysis mode the C-scan style not
// chosen). Every call first marks the arrays as not held.
int EvaluateSorting(SortingLevels& levels, const int16_t* frames, int n, int d,
                    const SortingParams& params, int mode, bool cscanChecked,
                    const SortingTransform& transform = {});

// Frees the arrays when they are held (in analysis mode only while the C-scan
// style is chosen, the condition under which that mode made them); true when
// something was freed.
bool FreeLevelBuffers(SortingLevels& levels, int mode, bool cscanChecked);

}  // namespace vz
