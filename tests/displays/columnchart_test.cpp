// The bar chart's and the gap window's arithmetic.
#include <gtest/gtest.h>

#include "displays/columnchart.h"
#include "displays/gapchart.h"

namespace {

TEST(BarChart, BarTopFollowsTheMagnitudeCappedByTheScale) {
  struct Case {
    int v, bottom, scale, top;
  };
  const Case cases[] = {
      {-32768, 400, 1, 0},                          // full height
      {32767, 400, 1, 400 - 32767 * 400 / 32768},   // almost full
      {0, 400, 1, 400},                             // no coloured rows
      {3276, 400, 10, 1},                           // at the cap of scale 10
      {-30000, 400, 10, 1},                         // capped magnitude
      {1638, 400, 10, 400 - 1638 * 400 * 10 / 32768},
      {100, 0, 1, 0},                               // no plot
      {100, 400, 0, 400 - 100 * 400 / 32768},       // a zero scale counts as 1
  };
  for (const Case& c : cases) EXPECT_EQ(vz::ValueToBarTop(c.v, c.bottom, c.scale), c.top) << c.v << " " << c.scale;
}

TEST(BarChart, GeometryKeepsMarginsAndGuardsEmptySizes) {
  const vz::BarGeometry g = vz::MakeBarGeometry(1000, 440, 4);
  EXPECT_EQ(g.bottom, 400);
  EXPECT_EQ(g.w10, 100);
  EXPECT_EQ(g.h10, 40);
  EXPECT_EQ(g.left, 150);
  EXPECT_EQ(g.barWidth, 175);
  EXPECT_EQ(g.BarLeft(3), 150 + 3 * 175);
  // No bars: one position over the whole plot width.
  EXPECT_EQ(vz::MakeBarGeometry(1000, 440, 0).barWidth, 700);
  EXPECT_FALSE(vz::MakeBarGeometry(0, 0, 1).Drawable());
  EXPECT_FALSE(vz::MakeBarGeometry(500, 30, 1).Drawable());
}

TEST(BarChart, LabelsNameTheActiveTracesAndTheirChannels) {
  TFDisplaySettings t{};
  t.ActiveTraces[0] = {1, 1};
  t.ActiveTraces[15].X = 1;
  const auto bars = vz::ActiveBarTraces(t, 16);
  const auto labels = vz::BarLabels(bars);
  ASSERT_EQ(labels, (std::vector<std::string>{"1X", "1Y", "16X"}));
  EXPECT_EQ(vz::BarLabelChannel(labels[0]), 1);
  EXPECT_EQ(vz::BarLabelChannel(labels[2]), 16);
  EXPECT_EQ(vz::BarLabelChannel("12Y"), 12);
  EXPECT_EQ(vz::BarLabelChannel(""), 0);
  // Channels beyond the frame have no bar.
  EXPECT_EQ(vz::ActiveBarTraces(t, 2).size(), 2u);
  EXPECT_TRUE(vz::ActiveBarTraces(t, 0).empty());
}

TEST(GapChart, LimitsTopAndValueLine) {
  EXPECT_EQ(vz::MakeGapLimits(0, 3000).redCounts, 3276);
  EXPECT_EQ(vz::MakeGapLimits(0, 0).redCounts, -1638);
  EXPECT_EQ(vz::MakeGapLimits(1000, 0).minCounts, 1638);
  EXPECT_EQ(vz::GapValueToBarTop(8192, 400), 0);
  EXPECT_EQ(vz::GapValueToBarTop(20000, 400), 0);
  EXPECT_EQ(vz::GapValueToBarTop(0, 400), 400);
  EXPECT_EQ(vz::GapValueToBarTop(4096, 400), 200);
  EXPECT_DOUBLE_EQ(vz::ShownCorrection(-5), 0.0);
  EXPECT_DOUBLE_EQ(vz::ShownCorrection(1500), 1.5);
  // The value line shows the unclamped gap.
  EXPECT_EQ(vz::GapValueText(vz::ShownGap(16384, vz::MakeGapLimits(0, 0)), 1.0), "Зазор 10,00 ; Корр. 1,00");
  EXPECT_LT(vz::ShownGap(-100, vz::MakeGapLimits(1000, 0)), 1.0);
}

}  // namespace
