/*
 * Checks the arithmetic behind the time sweep display: which traces get a row, how a sample
 * becomes a y position and a colour index, how thresholds and the phase zone give levels, and how
 * the marker, scroll bar and length axis behave. Apart from the marker, which is placed and
 * dragged in place, the tests call functions that return their result, mostly from tables of
 * inputs and expected values. Display points are records divided by the compression, and this
 * ratio links the marker and axis cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "displays/timesweep.h"

namespace {

using vz::AxisScale;
using vz::MarkerGrab;
using vz::ScrollCode;
using vz::SweepMarker;
using vz::SweepOrigin;

// Flags are indexed from 0 while labels count from 1, so index 2 gives 3X and 3Y. With d = 16
// index 15 is the additional channel, labelled D, and it is shown even with no main channels.
TEST(TimeSweepRows, ActiveTracesOfShownChannelsInChannelOrder) {
  vz::SweepDisplayInputs in;
  in.activeX[0] = 1;
  in.activeY[2] = 1;
  in.activeX[2] = 1;
  in.activeY[10] = 1;  // channel 11
  in.activeX[15] = 1;
  in.activeY[15] = 1;
  struct Case {
    int m, d;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {15, 16, {"1X", "3X", "3Y", "11Y", "DX", "DY"}},
      // Four main channels: channel 11 lies between them and the additional one.
      {4, 5, {"1X", "3X", "3Y"}},
      {0, 16, {"DX", "DY"}},
  };
  for (const Case& c : cases) {
    const auto rows = vz::BuildSweepRows(in, c.m, c.d);
    EXPECT_EQ(rows.labels, c.labels) << c.m;
    EXPECT_EQ(rows.count, static_cast<int>(c.labels.size()));
  }
  vz::SweepDisplayInputs none;
  // With nothing active the count is still 1, so it can serve as a divisor for the row height.
  EXPECT_EQ(vz::BuildSweepRows(none, 15, 16).count, 1);
  // 161 is 970 / 6 truncated, where the full height would give 166. A window of 20 gives 0, not a
  // negative height.
  EXPECT_EQ(vz::SweepRowHeight(1000, 6), 161);
  EXPECT_EQ(vz::SweepRowHeight(20, 1), 0);
}

TEST(TimeSweepMapping, SampleToY) {
  struct Case {
    int32_t value;
    int row, h, scale;
    SweepOrigin origin;
    int y, index;
  };
  // A row's zero line is at its middle, and positive values go down. At height 100 the value 32767
  // moves it by 32767 * 50 / 32768, truncated to 49, and the live window adds 30 on top: 30 + 50 +
  // 49 = 129. In the last case the limit at scale 10 is 3276, which moves 49 from a zero line at
  // 0. The colour index is the clamped value plus 32768, before scaling.
  const Case cases[] = {
      {0, 0, 100, 1, SweepOrigin::LiveWindow, 80, 32768},
      {32767, 0, 100, 1, SweepOrigin::LiveWindow, 129, 65535},
      {-40000, 1, 100, 1, SweepOrigin::Plot, 100, 0},        // clamped to -32768
      {20000, 0, 100, 2, SweepOrigin::Plot, 100, 32768 + 16384},  // limit 16384 at scale 2
      {-655, 2, 100, 1, SweepOrigin::Plot, 250, 32768 - 655},  // -0.99 truncates toward zero
      {6554, 0, 100, 10, SweepOrigin::NoFrame, 49, 32768 + 3276},
  };
  for (const Case& c : cases) {
    const auto r = vz::SampleToY(c.value, c.row, c.h, c.scale, c.origin);
    EXPECT_EQ(r.y, c.y) << c.value;
    EXPECT_EQ(r.colourIndex, c.index) << c.value;
  }
}

TEST(TimeSweepThresholds, LevelsAndWhichChannelsAreTested) {
  EXPECT_EQ(vz::ThresholdLevel(900, 819.2, 1638.4), 1);
  EXPECT_EQ(vz::ThresholdLevel(1700, 819.2, 1638.4), 2);
  EXPECT_EQ(vz::ThresholdLevel(1700, 819.2, 0), 1);  // no threshold 2: level 1 only
  EXPECT_EQ(vz::ThresholdLevel(1700, 0, 0), 0);
  EXPECT_EQ(vz::ThresholdLevel(819.2, 819.2, 0), 0);  // strictly beyond
  vz::SweepConfig cfg;
  cfg.prPorogY = 125;
  cfg.nomZazor = 4000;
  // Component 1 is Y: 125 * 6.5536 = 819.2. Channel 15 takes its threshold 2 from the nominal gap
  // on another scale, 4000 * 1.6384 = 6553.6.
  EXPECT_DOUBLE_EQ(vz::ThresholdsOf(cfg, 3, 1).t1, 819.2);
  EXPECT_DOUBLE_EQ(vz::ThresholdsOf(cfg, 15, 0).t2, 6553.6);  // nominal gap
  cfg.useFirstChannel = true;
  // With this switch on, channel index 0 is tested against the thresholds and index 1 is not; the
  // C-scan level test below relies on the same rule.
  EXPECT_TRUE(vz::ThresholdsApply(cfg, 0));
  EXPECT_FALSE(vz::ThresholdsApply(cfg, 1));
}

TEST(TimeSweepThresholds, SegmentWalksThroughEveryZone) {
  // Rows from top to bottom: the borders between zones 2 and 1, 1 and 0, 0 and -1, -1 and -2.
  // Smaller y is higher on the screen, so zone 2 is above row 20.
  const vz::ZoneRows r{20, 40, 60, 80};
  struct Case {
    const char* name;
    int prev, y;
    std::vector<vz::SweepSegment> want;
  };
  // The first piece carries the whole step from column 99 to 100; the pieces after it are vertical
  // at 100. Each starts where the one before ended, so the line has no gaps: from 70 to 10 it
  // breaks at 60, 40 and 20.
  const std::vector<Case> cases = {
      {"one zone", 45, 55, {{99, 45, 100, 55, 0}}},
      {"-1 to 2", 70, 10,
       {{99, 70, 100, 60, -1}, {100, 60, 100, 40, 0}, {100, 40, 100, 20, 1}, {100, 20, 100, 10, 2}}},
      {"2 to -2", 5, 95,
       {{99, 5, 100, 20, 2}, {100, 20, 100, 40, 1}, {100, 40, 100, 60, 0}, {100, 60, 100, 80, -1},
        {100, 80, 100, 95, -2}}},
      {"on the threshold-1 rows is zone 0", 40, 60, {{99, 40, 100, 60, 0}}},
  };
  for (const Case& c : cases) {
    const auto got = vz::ThresholdSegments(100, c.prev, c.y, r);
    // Stops here on a wrong count, because the loop below indexes both lists by the same number.
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x0, c.want[i].x0) << c.name << i;
      EXPECT_EQ(got[i].y0, c.want[i].y0) << c.name << i;
      EXPECT_EQ(got[i].x1, c.want[i].x1) << c.name << i;
      EXPECT_EQ(got[i].y1, c.want[i].y1) << c.name << i;
      EXPECT_EQ(got[i].zone, c.want[i].zone) << c.name << i;
    }
  }
}

TEST(TimeSweepThresholds, CScanLevelWithProjectionAndZone) {
  vz::SweepConfig cfg;
  cfg.prPorogVkl = true;
  cfg.prPorogX = 125;
  cfg.prPorogY = 125;
  cfg.prPorogY2 = 250;
  // The arguments after the configuration are channel, component, x and y. Component 1 tests y by
  // magnitude, so -2000 is beyond 1638.4 and gives level 2.
  EXPECT_EQ(vz::CScanTraceLevel(cfg, 1, 1, 0, 1000), 1);
  EXPECT_EQ(vz::CScanTraceLevel(cfg, 1, 1, 0, -2000), 2);
  EXPECT_EQ(vz::CScanTraceLevel(cfg, 1, 0, 2000, 0), 1);  // no X threshold 2
  cfg.useFirstChannel = true;
  EXPECT_EQ(vz::CScanTraceLevel(cfg, 1, 1, 0, 2000), 0);
  // Switched back so that channel 1 is no longer excluded by it.
  cfg.useFirstChannel = false;
  // Zone: centre 0 degrees, opening 30, radii 100 and 200 mV (655.34 and 1310.68 counts).
  cfg.zoneOn = true;
  cfg.firstAngle = 0;
  cfg.lastAngle = 30;
  cfg.radius = 100;
  cfg.radius2 = 200;
  struct Case {
    int32_t x, y;
    bool inverse;
    int level;
  };
  // The opening counts to each side of the centre: 19.6 degrees is inside 30 but would be outside
  // a half of 15. Negative y gives a positive phase. For (-700, 100) the length is about 707,
  // between the radii, and the inverse zone is centred on 180 degrees, about 8 degrees away, hence
  // level 1.
  const Case cases[] = {
      {700, 0, false, 1},    {1400, 0, false, 2},  {1400, -500, false, 2},  // phase +19.6
      {0, 1400, false, 0},   {-1400, 0, false, 0}, {-1400, 0, true, 2},
      {600, 0, false, 0},    {-700, 100, true, 1},
  };
  for (const Case& c : cases) {
    cfg.zoneInverse = c.inverse;
    EXPECT_EQ(vz::ZoneLevel(cfg, c.x, c.y), c.level) << c.x << "," << c.y;
  }
}

TEST(TimeSweepMarker, HitTestAndDrag) {
  const SweepMarker m{100, 20};  // centre drawn at x = 130, edges at 110 and 150
  struct Hit {
    int x;
    MarkerGrab grab;
  };
  // A grab reaches 4 pixels: 126 and 134 still take the centre at 130, 125 and 135 don't. The same
  // holds outside the edges at 110 and 150.
  const Hit hits[] = {{125, MarkerGrab::None}, {126, MarkerGrab::Centre}, {134, MarkerGrab::Centre},
                      {135, MarkerGrab::None},  {106, MarkerGrab::Edge},   {105, MarkerGrab::None},
                      {154, MarkerGrab::Edge},  {155, MarkerGrab::None}};
  for (const Hit& h : hits) EXPECT_EQ(vz::MarkerHitTest(m, h.x), h.grab) << h.x;
  // A centre that coincides with an edge moves the marker.
  EXPECT_EQ(vz::MarkerHitTest({100, 0}, 130), MarkerGrab::Centre);

  SweepMarker d = m;
  // The drawn centre is pos + 30, so dropping it at x = 200 stores 170.
  EXPECT_TRUE(vz::MarkerDrag(d, MarkerGrab::Centre, 200, 100, 0, 800));
  EXPECT_EQ(d.pos, 170);
  // Depends on the move just made: the centre is now drawn at 200, so an edge at 230 gives a half
  // width of 30.
  EXPECT_TRUE(vz::MarkerDrag(d, MarkerGrab::Edge, 230, 100, 0, 800));
  EXPECT_EQ(d.halfWidth, 30);
  // Ends of the drag leave the marker as it was.
  const SweepMarker before = d;
  EXPECT_FALSE(vz::MarkerDrag(d, MarkerGrab::Centre, 300, 34, 0, 800));  // above y 35
  EXPECT_FALSE(vz::MarkerDrag(d, MarkerGrab::Edge, 760, 100, 0, 800));   // into the read-outs
  EXPECT_FALSE(vz::MarkerDrag(d, MarkerGrab::Edge, 30, 100, 0, 800));    // onto the left margin
  EXPECT_EQ(d.pos, before.pos);
  EXPECT_EQ(d.halfWidth, before.halfWidth);
}

TEST(TimeSweepMarker, PlacementAndSpan) {
  struct Case {
    SweepMarker m;
    int32_t fragment, c;
    int width, right;
    SweepMarker want;
  };
  // The half width is half the fragment in display points: 4000 / 200 / 2 = 10. The lowest
  // position is one more than that, so 5 becomes 11, and 21 with a half width of 20.
  const Case cases[] = {
      {{0, 0}, 4000, 200, 800, 800, {400, 10}},   // never placed: the middle
      {{5, 0}, 4000, 200, 800, 800, {11, 10}},
      {{3, 0}, 8000, 200, 800, 800, {21, 20}},    // kept right of the half width
      {{790, 0}, 4000, 200, 800, 800, {751, 10}}, // kept left of the read-outs
      {{100, 0}, 400, 0, 800, 800, {201, 200}},  // compression 0 counts as 1
  };
  for (const Case& c : cases) {
    SweepMarker m = c.m;
    vz::PlaceMarker(m, c.fragment, c.c, c.width, c.right);
    EXPECT_EQ(m.pos, c.want.pos) << c.m.pos;
    EXPECT_EQ(m.halfWidth, c.want.halfWidth) << c.m.pos;
  }
  const auto span = vz::MarkerSpan(50, {100, 10}, 200);
  // The span is in records: scroll position 50 plus marker position 100, less the half width 10,
  // is point 140, times 200 records a point.
  EXPECT_EQ(span.first, 140 * 200);
  EXPECT_EQ(span.last, 160 * 200);
}

TEST(TimeSweepScroll, StepsStayWithinTheRange) {
  struct Case {
    ScrollCode code;
    int32_t pos, track, want;
  };
  // A page is 50, so 100 goes to 150 and 20 stops at 0. The track value matters for the two thumb
  // codes, where 5000 is cut to the maximum of 1000.
  const Case cases[] = {
      {ScrollCode::LineRight, 1000, 0, 1000}, {ScrollCode::LineRight, 995, 0, 1005},
      {ScrollCode::LineLeft, 0, 0, 0},        {ScrollCode::LineLeft, 40, 0, 30},
      {ScrollCode::LineLeft, 4, 0, 0},  // a line of 10 from 4 stops at the minimum
      {ScrollCode::PageLeft, 20, 0, 0},       {ScrollCode::PageRight, 980, 0, 1000},
      {ScrollCode::PageRight, 100, 0, 150},   {ScrollCode::ThumbTrack, 100, 640, 640},
      {ScrollCode::ThumbPosition, 100, 5000, 1000}, {ScrollCode::Left, 500, 0, 0},
      {ScrollCode::Right, 500, 0, 1000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vz::ScrollStep(c.code, c.pos, 0, 1000, c.track), c.want) << static_cast<int>(c.code);
}

TEST(TimeSweepAxis, TubeLengthReadsCommaAndPoint) {
  EXPECT_DOUBLE_EQ(vz::ParseTubeLength("12,5"), 12.5);
  EXPECT_DOUBLE_EQ(vz::ParseTubeLength("12.5"), 12.5);
  // Empty or unreadable text gives 0, the length for which the axis falls back to percent.
  EXPECT_DOUBLE_EQ(vz::ParseTubeLength(""), 0.0);
  EXPECT_DOUBLE_EQ(vz::ParseTubeLength("труба"), 0.0);
}

TEST(TimeSweepAxis, ScaleOfTheAxis) {
  struct Case {
    int64_t r;
    int32_t c;
    double l;
    int right;
    bool valid, percent;
    int64_t step;
    int e;
  };
  // 140000 records at 200 a point are 700 points. A tube of 7 metres has 100 points a metre; one
  // of 0.5 has 1400, so the step is a tenth, 140, with exponent 1. Exponent -1 makes a step of ten
  // units: ten tenths of 7 points are 70.
  const Case cases[] = {
      {140000, 200, 0.0, 800, true, true, 70, 0},   // percent: a tenth is 70 display points
      {14000, 200, 0.0, 800, true, true, 70, -1},   // a tenth of 7 points is too narrow
      {140000, 200, 7.0, 800, true, false, 100, 0}, // 100 points a metre
      {140000, 200, 0.5, 800, true, false, 140, 1}, // under a metre: tenths
      {1400000, 2, 1.0, 800, true, false, 700, 3},  // 700000 points a metre: thousandths
      {0, 200, 7.0, 800, false, false, 0, 0},       // no record
      {140000, 200, 7.0, 70, false, false, 0, 0},   // narrower than the axis
      {140000, 200, 7.0, -5, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto s = vz::ComputeAxisScale(c.r, c.c, c.l, c.right);
    ASSERT_EQ(s.has_value(), c.valid) << c.r << " " << c.l << " " << c.right;
    // A case without a scale ends here, since there is nothing to dereference.
    if (!s) continue;
    EXPECT_EQ(s->percent, c.percent) << c.r;
    EXPECT_EQ(s->step, c.step) << c.r << " " << c.l;
    EXPECT_EQ(s->exponent, c.e) << c.r << " " << c.l;
  }
}

TEST(TimeSweepAxis, TicksAndLabels) {
  // Percent axis: ticks at every tenth, the end mark of 100 % after the
  // last column.
  AxisScale pct{true, 70, 0};
  auto ticks = vz::AxisTicks(pct, 0, 700, 0.0, 800);
  ASSERT_EQ(ticks.size(), 10u);
  EXPECT_EQ(ticks[0].x, 70);
  EXPECT_EQ(ticks[0].label, "< 10 % >");
  EXPECT_EQ(ticks[8].label, "< 90 % >");
  EXPECT_EQ(ticks[9].x, 700);
  EXPECT_EQ(ticks[9].height, 48);
  EXPECT_EQ(ticks[9].label, "< 100 % >");

  // A scrolled view labels by absolute display point.
  ticks = vz::AxisTicks({false, 100, 0}, 250, 300, 7.0, 800);
  ASSERT_GE(ticks.size(), 3u);
  EXPECT_EQ(ticks[0].x, 50);
  EXPECT_EQ(ticks[0].label, "< 3 >");

  // Tenths of a short tube, with a decimal comma.
  EXPECT_EQ(vz::AxisLabel({false, 14, 1}, 3), "< 0,3 >");
  // The exponent shifts the tick number: 3 with exponent 1 is 0,3 and with -1 it is 30.
  EXPECT_EQ(vz::AxisLabel({false, 14, -1}, 3), "< 30 >");
  // Length end mark: labelled with the tube length.
  ticks = vz::AxisTicks({false, 100, 0}, 0, 750, 7.0, 800);
  // 7 metres at 100 points end at point 700, inside the 750 columns, so the end mark is drawn.
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.back().height, 48);
  EXPECT_EQ(ticks.back().label, "< 7,0 >");
  // Nothing beyond the read-out margin, nothing with no columns.
  for (const auto& t : vz::AxisTicks({false, 10, 0}, 0, 2000, 100.0, 400))
    if (t.height == 12) {
      // The margin is 70 wide: 400 - 70 = 330. Only ticks of height 12 are held to it here.
      EXPECT_LE(t.x, 330);
    }
  EXPECT_TRUE(vz::AxisTicks(pct, 0, 0, 0.0, 800).empty());
}

}  // namespace
