#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "displays/fragment.h"
#include "displays/timesweep.h"
#include "processing/decimation.h"
#include "processing/signalhelpers.h"

namespace {

using vz::SubMarker;
using vz::SubMarkerGrab;

TEST(FragmentSubMarker, HitTestGrabsWithinFourPixelsOfALine) {
  const SubMarker m{200, 50};  // centre line at x = 230, edges at 180 and 280
  struct Case {
    int x;
    SubMarkerGrab grab;
  };
  const Case cases[] = {
      {230, SubMarkerGrab::Centre}, {226, SubMarkerGrab::Centre}, {234, SubMarkerGrab::Centre},
      {225, SubMarkerGrab::None},   {235, SubMarkerGrab::None},    // 5 pixels off: not grabbed
      {276, SubMarkerGrab::Edge},   {284, SubMarkerGrab::Edge},    {275, SubMarkerGrab::None},
      {285, SubMarkerGrab::None},   {176, SubMarkerGrab::Edge},    {184, SubMarkerGrab::Edge},
      {175, SubMarkerGrab::None},   {185, SubMarkerGrab::None},
  };
  for (const Case& c : cases) EXPECT_EQ(vz::SubMarkerHitTest(m, c.x), c.grab) << c.x;
  // A centre that coincides with an edge: the centre wins.
  EXPECT_EQ(vz::SubMarkerHitTest({200, 2}, 232), SubMarkerGrab::Centre);
}

TEST(FragmentSubMarker, EdgeDragEndsAtTheLimitsAndKeepsTheHalfWidth) {
  const int right = 600;
  struct Case {
    int x, y;
    bool goesOn;
    int halfWidth;
  };
  const Case cases[] = {
      {300, 100, true, 70},    // |200 - 270|
      {150, 100, true, 80},    // to the left of the centre
      {241, 100, true, 11},    // 11 pixels from the centre line (x = 230)
      {240, 100, false, 50},   // within 10 pixels of the centre
      {220, 100, false, 50},
      {560, 100, false, 50},   // within 40 pixels of the right border
      {559, 100, true, 329},
      {30, 100, false, 50},    // onto the left margin
      {31, 100, true, 199},
      {300, 34, false, 50},    // above the plot
  };
  for (const Case& c : cases) {
    SubMarker m{200, 50};
    EXPECT_EQ(vz::SubMarkerDrag(m, SubMarkerGrab::Edge, c.x, c.y, right), c.goesOn) << c.x;
    EXPECT_EQ(m.halfWidth, c.halfWidth) << c.x;
    EXPECT_EQ(m.pos, 200);
  }
  SubMarker m{200, 50};
  EXPECT_TRUE(vz::SubMarkerDrag(m, SubMarkerGrab::Centre, 400, 35, right));
  EXPECT_EQ(m.pos, 370);
  EXPECT_FALSE(vz::SubMarkerDrag(m, SubMarkerGrab::Centre, 100, 34, right));
  EXPECT_EQ(m.pos, 370);
}

TEST(FragmentSubMarker, PlacementPutsANewMarkerInTheMiddleAndKeepsItInThePlot) {
  struct Case {
    SubMarker in;
    int right;
    SubMarker out;
  };
  const Case cases[] = {
      {{0, 0}, 770, {385, 50}},
      {{10, 50}, 770, {50, 50}},     // raised to the half width
      {{760, 50}, 770, {679, 50}},   // kept clear of the read-out strip
      {{300, 80}, 770, {300, 80}},
      {{0, 0}, 70, {15, 14}},        // a 100-pixel client: narrowed to the 29-pixel plot
      {{200, 50}, 41, {0, 0}},       // no plot left of the strip
  };
  for (const Case& c : cases) {
    SubMarker m = c.in;
    vz::PlaceSubMarker(m, c.right);
    EXPECT_EQ(m.pos, c.out.pos);
    EXPECT_EQ(m.halfWidth, c.out.halfWidth);
  }
}

TEST(FragmentScroll, LineStepIsZeroBelowALimitOf100) {
  using vz::ScrollCode;
  struct Case {
    ScrollCode code;
    int32_t pos, limit, expected;
  };
  const Case cases[] = {
      {ScrollCode::LineRight, 10, 99, 10},  {ScrollCode::LineLeft, 10, 99, 10},
      {ScrollCode::PageRight, 10, 99, 14},  {ScrollCode::PageLeft, 10, 99, 6},
      {ScrollCode::Left, 10, 99, 0},        {ScrollCode::Right, 10, 99, 99},
      {ScrollCode::LineRight, 10, 500, 15}, {ScrollCode::LineRight, 500, 500, 500},  // at the limit
      {ScrollCode::PageRight, 490, 500, 500},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vz::ScrollStep(c.code, c.pos, 0, c.limit, 0), c.expected) << static_cast<int>(c.code) << " " << c.limit;
}

TEST(FragmentSpan, TimeSweepSpanNarrowedToTheSubMarker) {
  // The sweep shows frames (10 + 100 -/+ 50) x 8 = 480 .. 1280.
  const vz::TimeSweepView sweep{10, 100, 50, 8};
  struct Case {
    vz::FragmentView fragment;
    vz::SweepSpan span;
  };
  const Case cases[] = {
      // k = 1: first + (pos - half) + scroll, width 2 x half.
      {{860, 100, 20, 1, 0}, {560, 600}},
      {{860, 100, 20, 1, 30}, {590, 630}},
      // k = 2, the end cut at the sweep's span.
      {{860, 400, 100, 2, 0}, {1080, 1280}},
      // k = 0: the 800 frames stretched over 800 pixels (s = 1 pixel a frame).
      {{860, 400, 50, 0, 0}, {830, 930}},
  };
  for (const Case& c : cases) EXPECT_EQ(vz::GetTimeSweepSpan(&sweep, &c.fragment), c.span);
}

TEST(FragmentDecimation, MinMaxPairsPerBlockOfTwoK) {
  const int d = 1;
  std::vector<int16_t> frames(30);
  const int16_t ys[10] = {5, 9, 1, 3, 7, 2, 40, -40, 0, 0};
  for (int f = 0; f < 10; ++f) {
    frames[3 * f] = static_cast<int16_t>(100 + f);  // X tells the frame
    frames[3 * f + 1] = ys[f];
    frames[3 * f + 2] = static_cast<int16_t>(f);
  }
  std::vector<int16_t> k3 = frames;
  ASSERT_EQ(vz::DecimateMinMax(k3.data(), 10, d, 3), 2u);
  // The block of the first 6 frames: the largest Y at frame 1, the smallest
  // at frame 2, in time order; frames 6 .. 9 are dropped.
  EXPECT_EQ(k3[0], 101);
  EXPECT_EQ(k3[3], 102);
  std::vector<int16_t> k1 = frames;
  EXPECT_EQ(vz::DecimateMinMax(k1.data(), 10, d, 1), 10u);
  EXPECT_EQ(k1, frames);
  std::vector<int16_t> k6 = frames;
  EXPECT_EQ(vz::DecimateMinMax(k6.data(), 10, d, 6), 0u) << "fewer than 2k frames give none";
  std::vector<int16_t> flat(18, 7);
  EXPECT_EQ(vz::DecimateMinMax(flat.data(), 6, d, 3), 2u);
  EXPECT_EQ(flat[1], 7);
  EXPECT_EQ(flat[4], 7);
}

// The analysis picture's decimation of whole groups gives what the display
// file's decimation gives, on values with many equal extremes, for the
// vector path (16 channels), other channel counts, compression 1 and long
// groups.
TEST(FragmentDecimation, WholeGroupsAsTheDisplayFileDecimation) {
  struct Case {
    int channels, compression;
    size_t groups;
  };
  const Case cases[] = {{16, 1, 40}, {16, 2, 50}, {16, 3, 40}, {16, 134, 9}, {5, 7, 20},
                        {1, 2, 30},  {16, 17000, 1}, {2, 20000, 2}};
  uint32_t noise = 99;
  for (const Case& c : cases) {
    const size_t L = 3 * static_cast<size_t>(c.channels);
    const size_t frames = c.groups * 2 * static_cast<size_t>(c.compression);
    std::vector<int16_t> in(frames * L);
    for (int16_t& v : in) {
      noise = noise * 1103515245u + 12345u;
      v = static_cast<int16_t>(static_cast<int>((noise >> 16) % 7) - 3);
    }
    std::vector<int16_t> expected, got{1, 2, 3};
    vz::MinMaxDecimator(c.channels, c.compression).Feed(in.data(), frames, expected);
    vz::DecimateWholeGroups(in.data(), c.groups, c.channels, c.compression, got);
    ASSERT_EQ(got.size(), 3 + expected.size()) << c.channels << " " << c.compression;
    EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 3), (std::vector<int16_t>{1, 2, 3})) << "appended";
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin() + 3)) << c.channels << " " << c.compression;
  }
}

TEST(FragmentAnalysisScale, ShortSpansStretchLongOnesDecimate) {
  struct Case {
    int64_t frames;
    int width;
    int32_t k;
    double s;
    bool draw;
  };
  const Case cases[] = {
      {365, 800, 0, 730.0 / 365.0, true},  // shorter than W - 60: stretched
      {1480, 800, 2, 1.0, true},           // twice the width: decimated by 2
      {2219, 800, 2, 1.0, true},
      {0, 800, 0, 1.0, false},             // zero span: nothing
      {1000, 70, 0, 1.0, false},           // no room for a trace
  };
  for (const Case& c : cases) {
    const vz::FragmentScale r = vz::AnalysisScale(c.frames, c.width);
    EXPECT_EQ(r.k, c.k) << c.frames;
    EXPECT_DOUBLE_EQ(r.s, c.s) << c.frames;
    EXPECT_EQ(r.draw, c.draw) << c.frames;
  }
  EXPECT_EQ(vz::AnalysisScrollLimit(1480, 2), 370);
  EXPECT_EQ(vz::AnalysisScrollLimit(1480, 0), 0);
}

TEST(FragmentPeakMarks, IndexFollowsBothCompressionsAndTheSubMarker) {
  const SubMarker m{300, 50};
  struct Case {
    int32_t p, a, b;
    double s;
    int32_t scroll;
    int64_t expected;
  };
  const Case cases[] = {
      {40, 4, 2, 1.0, 10, 20 + 10 + 250},  // 40 / (4 / 2)
      {40, 0, 2, 1.0, 0, 80 + 250},        // a compression of 0 counts as 1
      {30, 1, 1, 2.5, 0, 130},             // 250 / 2.5 + 30
  };
  for (const Case& c : cases) EXPECT_EQ(vz::PeakMarkIndex(c.p, c.a, c.b, c.s, c.scroll, m), c.expected) << c.p;
}

TEST(FragmentLevel, EqualValuesDoNotReachAThreshold) {
  struct Case {
    int32_t t1x, t1y, t2x, t2y, x, y;
    int level;
  };
  const Case cases[] = {
      {100, 100, 200, 200, 100, 0, 0},  {100, 100, 200, 200, 101, 0, 1},  {100, 100, 200, 200, 0, -201, 2},
      {100, 100, 200, 200, 200, 0, 1},  {0, 0, 0, 0, 30000, 30000, 0},     {-5, -5, 0, 0, 100, 100, 0},
      {100, 100, 200, 200, 300, 50, 2},  // X beyond threshold 2, Y below threshold 1
  };
  for (const Case& c : cases) EXPECT_EQ(vz::FragmentLevel(c.t1x, c.t1y, c.t2x, c.t2y, c.x, c.y), c.level);
}

TEST(FragmentHistory, BoundedToItsCapacityKeepingTheNewestFrames) {
  const int stride = 3;
  std::vector<int16_t> history;
  int frames = 0;
  std::vector<int16_t> block(3 * 8);
  std::iota(block.begin(), block.end(), int16_t{0});
  vz::AppendHistory(history, frames, block.data(), 8, stride, 30);  // room for 10 frames
  EXPECT_EQ(frames, 8);
  vz::AppendHistory(history, frames, block.data(), 8, stride, 30);
  EXPECT_EQ(frames, 10);
  ASSERT_EQ(history.size(), 30u);
  EXPECT_EQ(history[0], 18) << "the oldest frames went";
  EXPECT_EQ(history[29], 23);
  std::vector<int16_t> big(3 * 40, 5);
  vz::AppendHistory(history, frames, big.data(), 40, stride, 30);
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(history.size(), 30u);

  // The strip chart keeps the history's length.
  std::vector<int16_t> h(3 * 4);
  std::iota(h.begin(), h.end(), int16_t{100});
  const int16_t add[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(vz::ShiftHistory(h, 4, add, 2, stride), 2);
  EXPECT_EQ(h[0], 106);
  EXPECT_EQ(h[6], 1);
  EXPECT_EQ(vz::ShiftHistory(h, 1, add, 2, stride), 1);
  EXPECT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0], 1);
}

}  // namespace
