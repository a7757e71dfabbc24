// The complex plane's arithmetic: scales, conversions, phase rule, sizing,
// tool-mode drags, threshold levels, thinning and the calibration searches.
#include "displays/cexplane.h"

#include <gtest/gtest.h>

#include <vector>

#include "settings/sysconfiguration.h"

namespace vz {
namespace {

TEST(DiapazonToScale, MapsTheTenRangesAndPassesOthersThrough) {
  const int cases[][2] = {{0, 1},   {1, 2},   {2, 4},    {3, 10}, {4, 20}, {5, 40},
                          {6, 100}, {7, 200}, {8, 400}, {9, 1000}, {10, 10}, {-1, -1}, {57, 57}};
  for (auto [index, scale] : cases) EXPECT_EQ(DiapazonToScale(index), scale) << index;
}

TEST(ScreenToPlane, CentreAxesAndGuard) {
  struct Case {
    int x, y, w, h, scale;
    PlanePoint expected;
  };
  const Case cases[] = {
      {255, 224, 510, 438, 1, {0, 0}},             // (W/2, H/2 + 5) is the centre
      {255 + 387, 224, 510, 438, 1, {65536, 0}},   // (H - 51) x s pixels right
      {255 + 387 * 2, 224, 510, 438, 2, {65536, 0}},
      {255, 224 + 387, 510, 438, 1, {0, 65536}},   // Y grows downwards, not inverted
      {255 - 1, 224 - 1, 510, 438, 1, {-169, -169}},  // division rounds toward zero
      {10, 10, 510, 51, 1, {0, 0}},                // plot height 0: no division
      {10, 10, 510, 40, 4, {0, 0}},                // negative plot height
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenToPlane(c.x, c.y, c.w, c.h, c.scale), c.expected) << c.x << "," << c.y << " h=" << c.h;
  }
}

TEST(ValueToPixels, ClampsByScaleAndTruncates) {
  struct Case {
    int32_t v;
    int h, scale, expected;
  };
  const Case cases[] = {
      {100, 565, 1000, 32 * 512 * 1000 / 65536},  // 100 counts clamped to 32 at scale 1000
      {-100, 565, 1000, -(32 * 512 * 1000 / 65536)},
      {32767, 565, 1, 32767 * 512 / 65536},
      {65536, 565, 1, 32768 * 512 / 65536},        // clamped to 32768 / 1
      {1, 565, 1, 0},
      {-1000, 565, 2, -15},                        // -1000 x 512 x 2 / 65536 = -15.6 -> -15
  };
  for (const Case& c : cases) EXPECT_EQ(ValueToPixels(c.v, c.h, c.scale), c.expected) << c.v;
}

TEST(PhaseRule, CounterClockwiseOnTheScreen) {
  const int cases[][3] = {{10, 0, 0},     {0, -10, 90},   {-10, 0, 180},  {0, 10, -90},
                          {10, -10, 45},  {-10, -10, 135}, {-10, 10, -135}, {10, 10, -45},
                          {100, -1, 0},   {-100, 1, -180}};
  for (auto [dx, dy, phase] : cases) EXPECT_EQ(PhaseOfScreenVector(dx, dy), phase) << dx << "," << dy;
}

TEST(ReadOut, PointsAroundTheCentreAndOutsideTheSquare) {
  const int w = 600, h = 451;  // plot 400 high: cY = 200 + 32
  const int cx = 300, cy = 232;
  EXPECT_EQ(PointToAmplitudePhase(cx, cy, w, h, 1), (PlanePoint{0, 0}));
  EXPECT_EQ(PointToAmplitudePhase(cx + 10, cy, w, h, 1).y, 0);
  EXPECT_EQ(PointToAmplitudePhase(cx, cy - 10, w, h, 1).y, 90);
  EXPECT_EQ(PointToAmplitudePhase(cx - 10, cy, w, h, 1).y, 180);
  EXPECT_EQ(PointToAmplitudePhase(cx, cy + 10, w, h, 1).y, -90);
  const ReadOut inside = ReadOutAt(cx + 100, cy, w, h, 1);
  const PlanePoint p = ScreenToPlane(cx + 100, cy, w, h, 1);
  EXPECT_DOUBLE_EQ(inside.x, p.x * 4 / 6553.6);
  EXPECT_DOUBLE_EQ(inside.y, -p.y * 4 / 6553.6);
  EXPECT_GT(inside.amplitude, 0);
  // The square is 400 wide around x = 300: x = 99 lies outside, so do the bars.
  for (auto [x, y] : {std::pair{99, cy}, std::pair{501, cy}, std::pair{cx, 20}, std::pair{cx, 440}}) {
    const ReadOut out = ReadOutAt(x, y, w, h, 1);
    EXPECT_EQ(out.amplitude, 0) << x << "," << y;
    EXPECT_EQ(out.phase, 0);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
  }
}

TEST(CexSizingRule, NeverTallerThanWide) {
  struct Case {
    int w, h, ew, eh;
  };
  const Case cases[] = {
      {400, 600, 510, 400},  // width raised, height cut to the requested width
      {600, 200, 600, 300},  // height raised to 300
      {800, 600, 800, 600},
      {300, 250, 510, 300},
      {510, 800, 510, 510},
      {520, 280, 520, 300},
  };
  for (const Case& c : cases) {
    const Rect r = ApplyCexSizingRule(Rect{10, 20, 10 + c.w, 20 + c.h});
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.Width(), c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(r.Height(), c.eh) << c.w << "x" << c.h;
  }
}

TEST(ToolModeDrags, CentringClampsAndMovesEachChannelItsOwnWay) {
  struct Case {
    int32_t x, y;
    PlanePoint p, origin;
    bool additional;
    int32_t ex, ey;
    bool moved;
  };
  const Case cases[] = {
      {0, 0, {6554, 6554}, {0, 0}, false, 1000, -1000, true},     // X += dx, Y -= dy
      {0, 0, {6554, 6554}, {0, 0}, true, -1000, -1000, true},     // additional: X -= dx
      {4900, -4900, {65536, 65536}, {0, 0}, false, 5000, -5000, true},  // stops at the limits
      {-4900, 4900, {-65536, -65536}, {0, 0}, true, 5000, 5000, true},
      {12, 34, {5, 5}, {5, 5}, false, 12, 34, false},             // no move: origin stays
  };
  for (const Case& c : cases) {
    const CentreDrag d = DragCentre(c.x, c.y, c.p, c.origin, c.additional);
    EXPECT_EQ(d.x, c.ex);
    EXPECT_EQ(d.y, c.ey);
    EXPECT_EQ(d.moved, c.moved);
  }
}

TEST(ToolModeDrags, GainAndRotationStayInTheirRanges) {
  // Dragging upwards (y decreasing) raises the gain.
  EXPECT_EQ(DragGain(1000, {0, -65536}, {0, 0}).value, 30000);
  EXPECT_EQ(DragGain(1000, {0, 65536}, {0, 0}).value, 1);
  EXPECT_EQ(DragGain(1000, {0, -2185}, {0, 0}).value, 2000);  // 2185 x 30000 / 65536 = 1000.2
  EXPECT_FALSE(DragGain(1000, {7, 3}, {9, 3}).moved);
  // 1.5 half-heights turn by 360 degrees; the shift stays in -180..180.
  EXPECT_EQ(DragRotation(0, 100, 250, 200).value, 180);
  EXPECT_EQ(DragRotation(0, 130, 100, 200).value, -36);
  EXPECT_EQ(DragRotation(170, 0, 300, 200).value, 180);
  EXPECT_EQ(DragRotation(-170, 300, 0, 200).value, -180);
  // A window too low for a plot refuses the drag.
  const ValueDrag refused = DragRotation(25, 0, 300, 0);
  EXPECT_EQ(refused.value, 25);
  EXPECT_FALSE(refused.moved);
}

SysConfiguration ProjectionConfig() {
  SysConfiguration cfg;
  cfg.Porogi.PrPorogVkl = 1;
  cfg.Porogi.PrPorogX = 100;   // 655.36 counts
  cfg.Porogi.PrPorogY = 200;   // 1310.72
  cfg.Porogi.PrPorogX2 = 500;  // 3276.8
  cfg.Porogi.PrPorogY2 = 1000; // 6553.6
  return cfg;
}

TEST(ThresholdLevels, ProjectionColourUsesAtLeastAndLiveTestUsesAbove) {
  SysConfiguration cfg = ProjectionConfig();
  struct Case {
    int32_t x, y;
    int colour, live;
  };
  const Case cases[] = {
      {0, 0, 0, 0},         {655, 0, 0, 0},    {656, 0, 1, 1},     {-3277, 0, 2, 2},
      {3276, 0, 1, 1},      {0, 1311, 1, 1},   {0, -6554, 2, 2},   {0, 6553, 1, 1},
      {700, 7000, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThresholdColourLevel(cfg, c.x, c.y), c.colour) << c.x << "," << c.y;
    EXPECT_EQ(LiveProjectionLevel(cfg, c.x, c.y), c.live) << c.x << "," << c.y;
  }
  // Exactly on a threshold: coloured (>=) but not raised (>). A threshold of
  // 625 mV is 4096 counts exactly.
  cfg.Porogi.PrPorogX = 625;
  cfg.Porogi.PrPorogX2 = 1250;
  EXPECT_EQ(ThresholdColourLevel(cfg, 4096, 0), 1);
  EXPECT_EQ(LiveProjectionLevel(cfg, 4096, 0), 0);
  // The colour level needs a second threshold, the live test does not.
  SysConfiguration one = ProjectionConfig();
  one.Porogi.PrPorogX2 = one.Porogi.PrPorogY2 = 0;
  EXPECT_EQ(ThresholdColourLevel(one, 5000, 0), 0);
  EXPECT_EQ(LiveProjectionLevel(one, 5000, 0), 1);
}

SysConfiguration SectorConfig(int centre, int opening, int r1, int r2, bool inverse) {
  SysConfiguration cfg;
  cfg.Porogi.bVkl = 1;
  cfg.Porogi.FirstAngle = centre;
  cfg.Porogi.LastAngle = opening;
  cfg.Porogi.Radius = r1;
  cfg.Porogi.Radius2 = r2;
  cfg.Porogi.bInv = inverse;
  return cfg;
}

TEST(ThresholdLevels, SectorZoneLiveAndColour) {
  // Phase is counter-clockwise on the screen: a sample (x, y) with y < 0 lies above.
  struct Case {
    int centre, opening, r1, r2;
    bool inverse;
    int32_t x, y;
    int live, colour;
  };
  const Case cases[] = {
      {90, 30, 100, 500, false, 0, -2000, 1, 1},     // straight up, between the rings
      {90, 30, 100, 500, false, 0, -4000, 2, 2},     // beyond the outer radius
      {90, 30, 100, 500, false, 0, -300, 0, 0},      // inside the inner ring
      {90, 30, 100, 500, false, 0, 2000, 0, 0},      // straight down: outside the sector
      {90, 30, 100, 500, true, 0, 2000, 1, 1},       // ... but inside the inverse sector
      {170, 20, 100, 500, false, -2000, 175, 1, 1},  // phase -175: inside 150..190
      {0, 30, 0, 500, false, 2000, 0, 1, 0},         // no inner radius: live 1, colour 0
      {0, 30, 100, 0, false, 5000, 0, 0, 0},         // Radius2 0 disables both
  };
  for (const Case& c : cases) {
    const SysConfiguration cfg = SectorConfig(c.centre, c.opening, c.r1, c.r2, c.inverse);
    EXPECT_EQ(LiveZoneLevel(cfg, c.x, c.y), c.live) << c.centre << " " << c.x << "," << c.y;
    EXPECT_EQ(ThresholdColourLevel(cfg, c.x, c.y), c.colour) << c.centre << " " << c.x << "," << c.y;
  }
  // An all-zero sample never lies between the rings.
  EXPECT_EQ(LiveZoneLevel(SectorConfig(0, 180, 0, 500, false), 0, 0), 0);
}

TEST(ThresholdLevels, WhichChannelsAreTestedLive) {
  SysConfiguration cfg = SectorConfig(0, 30, 100, 500, false);
  EXPECT_TRUE(LiveTestApplies(cfg, 0, false));
  EXPECT_TRUE(LiveTestApplies(cfg, 3, false));
  EXPECT_FALSE(LiveTestApplies(cfg, 15, true));  // the additional channel never
  cfg.Porogi.bUseFirstChannel = 1;
  EXPECT_TRUE(LiveTestApplies(cfg, 0, false));
  EXPECT_FALSE(LiveTestApplies(cfg, 3, false));
  SysConfiguration proj = ProjectionConfig();
  EXPECT_TRUE(LiveTestApplies(proj, 2, false));
  proj.Porogi.bVklIsDefect = 1;
  EXPECT_FALSE(LiveTestApplies(proj, 2, false));
}

// Frames of two data channels: X = frame index, Y as given, stamp = 100 + index.
std::vector<int16_t> TwoChannelFrames(const std::vector<int16_t>& y0, const std::vector<int16_t>& y1) {
  std::vector<int16_t> f;
  for (size_t i = 0; i < y0.size(); ++i) {
    f.insert(f.end(), {int16_t(i), y0[i], int16_t(100 + i), int16_t(i), y1[i], int16_t(100 + i)});
  }
  return f;
}

TEST(DecimateMinMax, GroupsCountsAndOrder) {
  struct Case {
    int frames, compression, expected;
  };
  const Case counts[] = {{11, 2, 4}, {3, 2, 0}, {4, 2, 2}, {7, 1, 7}, {1, 1, 0}, {0, 1, 0}, {100, 5, 20}};
  for (const Case& c : counts) {
    std::vector<int16_t> buf(size_t(3) * 2 * std::max(c.frames, 1), 0);
    EXPECT_EQ(DecimateMinMax(buf.data(), c.frames, 2, c.compression), c.expected) << c.frames << "/" << c.compression;
  }
  // Groups of 4: channel 0 has its minimum before its maximum, channel 1 the
  // other way round; ties keep the earliest frame; the tail is dropped.
  auto f = TwoChannelFrames({5, -7, 9, 9, /**/ 1, 1, 1, 1, /**/ 50, 60, 70},
                            {3, 8, 2, -4, /**/ 0, 2, 0, -2, /**/ 0, 0, 0});
  ASSERT_EQ(DecimateMinMax(f.data(), 11, 2, 2), 4);
  auto at = [&](int frame, int ch, int v) { return f[size_t(frame) * 6 + 3 * ch + v]; };
  // group 0, channel 0: min -7 at 1, max 9 at 2 (first of equals)
  EXPECT_EQ(at(0, 0, 1), -7);
  EXPECT_EQ(at(0, 0, 2), 101);
  EXPECT_EQ(at(1, 0, 1), 9);
  EXPECT_EQ(at(1, 0, 0), 2);
  // group 0, channel 1: max 8 at 1 before min -4 at 3
  EXPECT_EQ(at(0, 1, 1), 8);
  EXPECT_EQ(at(1, 1, 1), -4);
  EXPECT_EQ(at(1, 1, 2), 103);
  // group 1, channel 0: all equal, the same frame twice
  EXPECT_EQ(at(2, 0, 0), 4);
  EXPECT_EQ(at(3, 0, 0), 4);
  // group 1, channel 1: max 2 at 5, min -2 at 7
  EXPECT_EQ(at(2, 1, 1), 2);
  EXPECT_EQ(at(3, 1, 1), -2);
}

TEST(CalibrationSearch, MaxPointAndPeakToPeak) {
  // One data channel: frames (x, y, stamp).
  const std::vector<int16_t> one = {10, 10, 0, -100, -100, 0, 50, 50, 0};
  PeakResult m = FindMaxPoint(one.data(), 3, 1, 0, {});
  EXPECT_EQ(m.amplitudePhase.y, 135);  // -45 + 180
  EXPECT_EQ(m.amplitudePhase.x, int(141.42 / 6.5536));
  EXPECT_EQ(m.point1, (PlanePoint{-100, -100}));
  EXPECT_EQ(m.frame1, 1);
  EXPECT_EQ(m.point2, (PlanePoint{0, 0}));

  const std::vector<int16_t> two = {0, 0, 0, 0, 6554, 0};
  PeakResult p = FindPeakToPeak(two.data(), 2, 1, 0, {}, {});
  EXPECT_EQ(p.amplitudePhase.x, 1000);
  EXPECT_EQ(p.amplitudePhase.y, -90);
  EXPECT_EQ(p.frame1, 0);
  EXPECT_EQ(p.frame2, 1);

  const std::vector<int16_t> diag = {100, 0, 0, 0, 100, 0, 300, 300, 0};
  PeakResult d = FindPeakToPeak(diag.data(), 3, 1, 0, {}, {});
  // (100, 0)-(300, 300) and (0, 100)-(300, 300) are equally far: the first pair wins.
  EXPECT_EQ(d.point1, (PlanePoint{100, 0}));
  EXPECT_EQ(d.point2, (PlanePoint{300, 300}));
  EXPECT_EQ(d.amplitudePhase.y, -56);  // atan(300 / 200) = 56.3

  // All samples equal / all zero: nothing found, earlier points kept, no fault.
  const std::vector<int16_t> flat = {7, 7, 0, 7, 7, 0};
  PeakResult f = FindPeakToPeak(flat.data(), 2, 1, 0, {1, 2}, {3, 4});
  EXPECT_FALSE(f.found);
  EXPECT_EQ(f.point1, (PlanePoint{1, 2}));
  EXPECT_EQ(f.amplitudePhase.x, 0);
  const std::vector<int16_t> zero(6, 0);
  PeakResult z = FindMaxPoint(zero.data(), 2, 1, 0, {});
  EXPECT_FALSE(z.found);
  EXPECT_EQ(z.amplitudePhase.x, 0);
}

TEST(PlaneGeometry, GridAndZones) {
  const PlaneGeometry g = ComputePlaneGeometry(600, 449);  // plot 32..432
  EXPECT_EQ(g.plotBottom, 432);
  EXPECT_EQ(g.axisX, 300);
  EXPECT_EQ(g.axisY, 232);
  EXPECT_EQ(g.cX, 300);
  EXPECT_EQ(g.hh, 200);
  EXPECT_EQ(g.cY, 232);
  EXPECT_EQ(g.step, 40);
  EXPECT_EQ(g.grid, (Rect{100, 32, 500, 432}));
  // A wide window: the step follows the height; a narrow one the width.
  EXPECT_EQ(ComputePlaneGeometry(1000, 449).step, 40);
  EXPECT_EQ(ComputePlaneGeometry(300, 449).step, 30);

  SysConfiguration cfg = SectorConfig(45, 30, 100, 300, true);
  SectorZone z = ComputeSectorZone(cfg, g, 1);
  EXPECT_DOUBLE_EQ(z.r1, 100.0 * 400 / 10000);
  EXPECT_DOUBLE_EQ(z.r2, 300.0 * 400 / 10000);
  EXPECT_DOUBLE_EQ(z.a1, 15);
  EXPECT_DOUBLE_EQ(z.a4, 255);
  cfg.Porogi.Radius = 0;
  cfg.Porogi.Radius2 = 0;
  z = ComputeSectorZone(cfg, g, 1);
  EXPECT_DOUBLE_EQ(z.r2, 400);  // open to the grid's edge (10 steps)
  EXPECT_DOUBLE_EQ(z.r1, 400);
  EXPECT_EQ(PointOnCircle(100, 90, 300, 232), (PlanePoint{300, 132}));
  EXPECT_EQ(PointOnCircle(100, 0, 300, 232), (PlanePoint{400, 232}));

  SysConfiguration p = ProjectionConfig();
  p.Porogi.PrPorogX = 0;
  p.Porogi.PrPorogY2 = 0;
  const ProjectionBoxes b = ComputeProjectionBoxes(p, g, 449, 1);
  const int px2 = ValueToPixels(3276, 449, 1), py1 = ValueToPixels(1310, 449, 1);
  EXPECT_EQ(b.box2, (Rect{300 - px2, 32, 300 + px2, 432}));        // Y2 none: grid edges
  EXPECT_EQ(b.box1, (Rect{300 - px2, 232 - py1, 300 + px2, 232 + py1}));  // X1 none: box 2's x
}

TEST(RedrawOrder, EachKindNamesItsWindowsInOrder) {
  using W = DisplayWindow;
  const std::pair<int, std::vector<W>> cases[] = {
      {0, {W::TimeSweep, W::Cex1, W::Fragment, W::BarChart, W::Gap}},
      {1, {W::Cex1}}, {2, {W::Cex2}}, {3, {W::Cex3}}, {4, {W::Cex4}},
      {5, {W::TimeSweep}}, {6, {W::Fragment}}, {7, {W::BarChart}}, {8, {W::Gap}},
      {9, {}}, {-1, {}},
  };
  for (const auto& [kind, windows] : cases) EXPECT_EQ(RedrawOrder(kind), windows) << kind;
}

}  // namespace
}  // namespace vz
