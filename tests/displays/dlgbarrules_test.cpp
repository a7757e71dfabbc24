// The value rules of the display dialog bar and the file-dialog filters.
#include "displays/dlgbarrules.h"

#include <gtest/gtest.h>

#include "settings/filefilter.h"

namespace vz {
namespace {

TEST(DlgBarCompression, BoundsOfEachMode) {
  struct Case {
    bool analysis;
    int speed, compressV, low, high;
  };
  const Case cases[] = {
      {false, 150, 1, 15, 500},  // live: 150 kHz without averaging cannot go below 15
      {false, 150, 10, 1, 500},
      {false, 9, 1, 1, 500},
      {false, 400, 0, 1, 500},   // no averaging length known: no raise
      {false, 100000, 1, 500, 500},
      {true, 150, 1, 1, 1000},   // analysis: 1..1000
  };
  for (const Case& c : cases) {
    const CompressionBounds b = CompressionStepBounds(c.analysis, c.speed, c.compressV);
    EXPECT_EQ(b.low, c.low) << c.speed << "/" << c.compressV;
    EXPECT_EQ(b.high, c.high);
  }
  EXPECT_EQ(CompressionEntryBounds(true).high, 1000);  // a large analysis compression is accepted
  EXPECT_EQ(CompressionEntryBounds(false).high, 500);
}

TEST(DlgBarFragment, ClampRulesOfBothSpins) {
  const int span = TimeSweepSpan(470, 2);  // (470 - 70) x 2
  EXPECT_EQ(span, 800);
  const int f1[][2] = {{0, 1}, {1, 1}, {2, 2}, {-5, 1}, {800, 800}, {801, 800}, {400, 400}};
  for (auto [in, out] : f1) EXPECT_EQ(ClampFragment(in, span), out) << in;
  // A compression step moves by twice the half-width; below 2 it comes back
  // to twice the half-width, above the span to the span.
  EXPECT_EQ(FragmentAfterCompressionStep(100, 1, 20, span), 140);
  EXPECT_EQ(FragmentAfterCompressionStep(30, -1, 20, span), 40);
  EXPECT_EQ(FragmentAfterCompressionStep(790, 1, 20, span), 800);
}

TEST(DlgBarScroll, FollowsTheCompressionAndStaysValid) {
  EXPECT_EQ(ScrollAfterCompression(100, 10000, 2, 1), 100 * 5000 / 10000);
  EXPECT_EQ(ScrollAfterCompression(100, 10000, 1, 2), 200);
  EXPECT_EQ(ScrollAfterCompression(100, 3, 2, 5), 100);  // fewer frames than the old compression
  EXPECT_EQ(ScrollAfterCompression(-4, 3, 2, 5), 0);
  EXPECT_EQ(ScrollAfterCompression(50, 0, 2, 1), 50);
}

TEST(FileFilters, DefaultExtensionOfEachFileKind) {
  const std::pair<const char*, const char*> cases[] = {
      {"VERLUN Data Files (*.cgr)|*.cgr||", "cgr"},
      {"Verlun Data Files (*.vrn)|*.vrn||", "vrn"},
      {"Протокол контроля (*.prt)|*.prt||", "prt"},
      {"Layout (*.wpc)|*.wpc|All (*.*)|*.*||", "wpc"},
      {"All (*.*)|*.*||", ""},
      {"", ""},
  };
  for (auto [filter, ext] : cases) EXPECT_EQ(DefaultExtensionOfFilter(filter), ext) << filter;
  EXPECT_EQ(WithDefaultExtension("/tmp/a", "cgr"), "/tmp/a.cgr");
  EXPECT_EQ(WithDefaultExtension("/tmp/a.vrn", "cgr"), "/tmp/a.vrn");
  EXPECT_EQ(WithDefaultExtension("/tmp.d/a", "wpc"), "/tmp.d/a.wpc");
  EXPECT_EQ(WithDefaultExtension("", "wpc"), "");
  EXPECT_EQ(ParseFileFilter("A (*.a)|*.a|B (*.b)|*.b||").size(), 2u);
}

}  // namespace
}  // namespace vz
