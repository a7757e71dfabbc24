/*
 * Checks which threshold crossings survive when a crossing must be confirmed by neighbouring
 * traces within a time window, and when the level buffers are held or freed. Frames turns a short
 * list of pulses into an otherwise silent recording, Params switches sorting on with chosen
 * thresholds, and EvaluateSorting fills one level per trace and frame. Positive reduces those
 * buffers to the crossings, so a stray crossing fails a comparison just as a missing one does.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "displays/sorting.h"

namespace {

constexpr int kD = 16;
// The latest pulse is at frame 16, which leaves more than the five frames that the analysis window
// looks ahead.
constexpr int kFrames = 30;

// A pulse: one frame of one component of one channel at a value.
struct Pulse {
  // Component 0 is X and 1 is Y. A 2 would replace the frame's time stamp, because Frames writes
  // the pulses last.
  int channel, component, frame, value;
};

std::vector<int16_t> Frames(const std::vector<Pulse>& pulses) {
  // Samples lie frame by frame, three values to a channel: X of channel 2 in frame 10 is at (10 *
  // 16 + 2) * 3 = 486.
  std::vector<int16_t> v(static_cast<size_t>(kFrames) * 3 * kD, 0);
  for (int f = 0; f < kFrames; ++f)
    for (int c = 0; c < kD; ++c) v[(f * kD + c) * 3 + 2] = static_cast<int16_t>(10 * f);
  for (const Pulse& p : pulses) v[(p.frame * kD + p.channel) * 3 + p.component] = static_cast<int16_t>(p.value);
  return v;
}

// Thresholds 125 / 250 mV = 819.2 / 1638.4 counts; time stamps 10 per frame,
// window 50.
vz::SortingParams Params(bool x, bool y, int k) {
  vz::SortingParams p;
  p.sortingOn = true;
  p.window = 50;
  p.count = k;
  // The comma makes both assignments one statement, so the condition governs both. An axis left
  // out keeps its initial thresholds, which act as none.
  if (x) p.t1x = 819.2, p.t2x = 1638.4;
  if (y) p.t1y = 819.2, p.t2y = 1638.4;
  return p;
}

using Level = std::tuple<int, int, int>;  // trace, frame, level
// A trace number is channel * 2 + component, so channel 2 gives 4 for X and 5 for Y. Levels 0 and
// -1 are dropped, since neither marks a crossing.
std::set<Level> Positive(const vz::SortingLevels& l) {
  std::set<Level> out;
  for (int t = 0; t < vz::kSweepTraces; ++t)
    for (size_t f = 0; f < l.level[t].size(); ++f)
      if (l.level[t][f] > 0) out.insert({t, static_cast<int>(f), l.level[t][f]});
  return out;
}

struct Case {
  const char* name;
  std::vector<Pulse> pulses;
  vz::SortingParams params;
  int mode;
  std::set<Level> kept;
};

TEST(SortingEvaluation, ConfirmationByAdjacentChannels) {
  const int L = 1000, H = 2000;  // beyond threshold 1, beyond threshold 2
  // Works on its own copy of the parameters, so each use changes just one case.
  auto porog2 = [](vz::SortingParams p) { p.byThreshold2 = true; return p; };
  // K counts the crossing itself. Frames 10, 12 and 14 are stamped 100, 120 and 140: looking back
  // 50 from 140 finds all three, from 120 only two, which is short of K = 3. Frame 16 is stamped
  // 160, 60 away from the others, so neither direction joins them.
  const std::vector<Case> cases = {
      {"K = 1 keeps a single event", {{2, 0, 10, L}}, Params(true, false, 1), 0, {{4, 10, 1}}},
      {"one trace alone with K = 3 is removed", {{2, 0, 10, L}}, Params(true, false, 3), 0, {}},
      {"three adjacent X at one time are kept", {{2, 0, 10, L}, {3, 0, 10, L}, {4, 0, 10, L}},
       Params(true, false, 3), 0, {{4, 10, 1}, {6, 10, 1}, {8, 10, 1}}},
      {"K = 2: two adjacent X are enough", {{2, 0, 10, L}, {3, 0, 10, L}}, Params(true, false, 2), 0,
       {{4, 10, 1}, {6, 10, 1}}},
      {"K = 4: three adjacent X are not enough", {{2, 0, 10, L}, {3, 0, 10, L}, {4, 0, 10, L}},
       Params(true, false, 4), 0, {}},
      {"three X with a gap are removed", {{2, 0, 10, L}, {3, 0, 10, L}, {5, 0, 10, L}},
       Params(true, false, 3), 0, {}},
      // Live: the window looks back; only the last crossing sees both others.
      {"live: staggered within the window", {{2, 0, 10, L}, {3, 0, 12, L}, {4, 0, 14, L}},
       Params(true, false, 3), 0, {{8, 14, 1}}},
      // Analysis: the window looks ahead; only the first sees both others.
      {"analysis: staggered within the window", {{2, 0, 10, L}, {3, 0, 12, L}, {4, 0, 14, L}},
       Params(true, false, 3), 1, {{4, 10, 1}}},
      {"live: third crossing beyond the window", {{2, 0, 10, L}, {3, 0, 10, L}, {4, 0, 16, L}},
       Params(true, false, 3), 0, {}},
      {"analysis: third crossing beyond the window", {{2, 0, 10, L}, {3, 0, 10, L}, {4, 0, 16, L}},
       Params(true, false, 3), 1, {}},
      {"Y only: neighbours are Y traces", {{6, 1, 5, L}, {7, 1, 5, L}, {8, 1, 5, -L}},
       Params(false, true, 3), 0, {{13, 5, 1}, {15, 5, 1}, {17, 5, 1}}},
      {"Y only: X crossings do not count", {{6, 1, 5, L}, {7, 0, 5, H}, {8, 1, 5, L}},
       Params(false, true, 3), 0, {}},
      {"both: X and Y of one channel are neighbours", {{2, 0, 5, L}, {2, 1, 5, L}, {3, 0, 5, L}},
       Params(true, true, 3), 0, {{4, 5, 1}, {5, 5, 1}, {6, 5, 1}}},
      {"level 2 stays 2 without sorting by threshold 2", {{2, 0, 5, L}, {3, 0, 5, H}, {4, 0, 5, L}},
       Params(true, false, 3), 0, {{4, 5, 1}, {6, 5, 2}, {8, 5, 1}}},
      {"by threshold 2: level 2 with level-1 neighbours drops to 1",
       {{2, 0, 5, L}, {3, 0, 5, H}, {4, 0, 5, L}}, porog2(Params(true, false, 3)), 0,
       {{4, 5, 1}, {6, 5, 1}, {8, 5, 1}}},
      {"by threshold 2: three level-2 crossings stay 2", {{2, 0, 5, H}, {3, 0, 5, H}, {4, 0, 5, H}},
       porog2(Params(true, false, 3)), 0, {{4, 5, 2}, {6, 5, 2}, {8, 5, 2}}},
      {"channels 14 and 15 never get a level", {{14, 0, 5, H}, {15, 0, 5, H}, {13, 0, 5, H}},
       Params(true, false, 1), 0, {{26, 5, 2}}},
      {"no thresholds at all: nothing", {{2, 0, 5, H}}, Params(false, false, 1), 0, {}},
  };
  for (const Case& c : cases) {
    const auto frames = Frames(c.pulses);
    vz::SortingLevels levels;
    // C-scan is on for the whole table because mode 1 is refused without it.
    ASSERT_EQ(vz::EvaluateSorting(levels, frames.data(), kFrames, kD, c.params, c.mode, true), kFrames)
        << c.name;
    EXPECT_TRUE(levels.held) << c.name;
    EXPECT_EQ(Positive(levels), c.kept) << c.name;
  }
}

// Channel 1 X is trace 2. The level is 0 until the first crossing and -1 afterwards, so a reader
// can't take "not crossing" to mean 0.
TEST(SortingEvaluation, LevelFallsBackToMinusOneAfterACrossing) {
  auto frames = Frames({{1, 0, 3, 1000}, {1, 0, 4, 2000}});
  vz::SortingLevels levels;
  ASSERT_EQ(vz::EvaluateSorting(levels, frames.data(), kFrames, kD, Params(true, false, 1), 0, false),
            kFrames);
  const auto& x1 = levels.level[2];
  EXPECT_EQ((std::vector<int32_t>{x1[2], x1[3], x1[4], x1[5], x1[6]}), (std::vector<int32_t>{0, 1, 2, -1, -1}));
}

TEST(SortingEvaluation, RotationIsAppliedBeforeTheTest) {
  // A transform that swaps X and Y: a Y pulse becomes an X crossing.
  auto frames = Frames({{2, 1, 5, 1000}});
  vz::SortingLevels levels;
  // Only X thresholds are set below, so the Y pulse could not give a level without the swap; with
  // it (0, 1000) becomes (1000, 0) and lands on trace 4.
  vz::SortingTransform swap = [](int32_t x, int32_t y, int) { return std::array<int32_t, 2>{y, x}; };
  vz::EvaluateSorting(levels, frames.data(), kFrames, kD, Params(true, false, 1), 0, false, swap);
  EXPECT_EQ(Positive(levels), (std::set<Level>{{4, 5, 1}}));
}

TEST(SortingEvaluation, DoesNothingWhenOffOrNotAsked) {
  const auto frames = Frames({{2, 0, 5, 1000}});
  struct Case {
    const char* name;
    bool on;
    int mode;
    bool cscan;
  };
  const Case cases[] = {{"sorting off", false, 0, true},
                        {"unknown mode", true, 2, true},
                        {"analysis without C-scan", true, 1, false}};
  for (const Case& c : cases) {
    vz::SortingLevels levels;
    // Set beforehand so that the check below proves that a refused call clears the flag.
    levels.held = true;
    auto p = Params(true, false, 1);
    p.sortingOn = c.on;
    EXPECT_EQ(vz::EvaluateSorting(levels, frames.data(), kFrames, kD, p, c.mode, c.cscan), -1) << c.name;
    EXPECT_FALSE(levels.held) << c.name;
  }
}

TEST(SortingEvaluation, FreeingFollowsTheHeldFlagAndTheCScanCondition) {
  const auto frames = Frames({});
  vz::SortingLevels levels;
  EXPECT_FALSE(vz::FreeLevelBuffers(levels, 0, false));
  // A recording without pulses still leaves the buffers held: the flag tells that an evaluation
  // ran, not that it found something.
  vz::EvaluateSorting(levels, frames.data(), kFrames, kD, Params(true, false, 1), 1, true);
  EXPECT_FALSE(vz::FreeLevelBuffers(levels, 1, false));  // analysis frees only with C-scan
  EXPECT_TRUE(levels.held);
  EXPECT_TRUE(vz::FreeLevelBuffers(levels, 1, true));
  EXPECT_FALSE(levels.held);
  EXPECT_TRUE(levels.level[0].empty());
  // Mode and C-scan would allow this call; it returns false because the buffers are already freed.
  EXPECT_FALSE(vz::FreeLevelBuffers(levels, 0, true));
}

}  // namespace
