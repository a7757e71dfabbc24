// Display arithmetic on stored values that no page would give: no overflow,
// angles brought into range in one step, every reader of a main channel or
// range index keeping to its range, the C-scan table filled in one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "acquisition/vrnheader.h"
#include "displays/cexplane.h"
#include "displays/colorscheme.h"
#include "displays/timesweep.h"
#include "displays/unwdisplayconfig.h"
#include "platform/profile.h"
#include "settings/sysconfiguration.h"
#include "tests/support/testhome.h"

namespace vz {
namespace {

SysConfiguration ZoneConfig(int32_t first, int32_t last) {
  SysConfiguration cfg{};
  cfg.Porogi.bVkl = 1;
  cfg.Porogi.FirstAngle = first;
  cfg.Porogi.LastAngle = last;
  cfg.Porogi.Radius = 100;
  cfg.Porogi.Radius2 = 200;
  cfg.Porogi.bInv = 1;
  return cfg;
}

// Every point of a circle gets the same zone level for a centre angle and
// for the same angle a whole number of turns away.
TEST(StoredAngles, FarAnglesActAsTheirEquivalentWithinAHalfTurn) {
  const struct {
    int32_t far, near, last;
  } cases[] = {
      {2000000000, 2000000000 % 360 - 360, 30},  // 2000000000 = 5555555 turns + 200 degrees
      {INT_MAX, INT_MAX % 360, 45},
      {INT_MIN + 1, -(INT_MAX % 360), 45},
      {-2000000000, -(2000000000 % 360) + 360, 60},
  };
  for (const auto& c : cases) {
    const SysConfiguration far = ZoneConfig(c.far, c.last), near = ZoneConfig(c.near, c.last);
    for (int deg = 1; deg < 360; deg += 5) {  // no point on an edge
      const double rad = deg * 3.14159265358979323846 / 180;
      const int32_t x = static_cast<int32_t>(3000 * std::cos(rad)), y = static_cast<int32_t>(-3000 * std::sin(rad));
      EXPECT_EQ(ThresholdColourLevel(far, x, y), ThresholdColourLevel(near, x, y)) << c.far << " at " << deg;
      EXPECT_EQ(LiveZoneLevel(far, x, y), LiveZoneLevel(near, x, y)) << c.far << " at " << deg;
    }
  }
}

TEST(StoredAngles, SectorZoneAndProjectionBoxesTakeExtremeValues) {
  SysConfiguration cfg = ZoneConfig(INT_MAX, INT_MAX);
  cfg.Porogi.Radius = INT_MAX;
  cfg.Porogi.Radius2 = INT_MIN;
  const PlaneGeometry g = ComputePlaneGeometry(510, 400);
  const SectorZone z = ComputeSectorZone(cfg, g, INT_MAX);
  EXPECT_DOUBLE_EQ(z.a1, 0.0);
  EXPECT_DOUBLE_EQ(z.a2, 2.0 * INT_MAX);
  EXPECT_TRUE(std::isfinite(z.r1));

  cfg.Porogi.PrPorogX = INT_MAX;
  cfg.Porogi.PrPorogY = INT_MIN;
  cfg.Porogi.PrPorogX2 = INT_MAX;
  cfg.Porogi.PrPorogY2 = 1;
  const ProjectionBoxes b = ComputeProjectionBoxes(cfg, g, 400, 1);
  // The largest threshold reaches the edge of the signal range: 32768 counts.
  const int32_t edge = ValueToPixels(32768, 400, 1);
  EXPECT_EQ(b.box1.right - g.cX, edge);
  EXPECT_EQ(b.box2.right - g.cX, edge);
  EXPECT_EQ(g.cY - b.box1.top, -edge);
}

TEST(StoredAngles, TimeSweepZoneTakesExtremeAngles) {
  SweepConfig cfg;
  cfg.zoneOn = true;
  cfg.firstAngle = INT_MAX;
  cfg.lastAngle = INT_MAX;
  cfg.radius = 10;
  cfg.radius2 = 20;
  EXPECT_GE(ZoneLevel(cfg, 1000, 1000), 0);
  cfg.firstAngle = INT_MIN;
  cfg.lastAngle = INT_MIN;
  EXPECT_EQ(ZoneLevel(cfg, 1000, 1000), 0);
}

class StoredDisplayRecord : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::path(test::TestHome()) / "stored_display";
  void SetUp() override { std::filesystem::create_directories(dir); }
};

TEST_F(StoredDisplayRecord, MainChannelOutsideItsRangeIsRefusedEverywhere) {
  UnwDisplayConfig r{};
  r.CexWindows[0].MainChannel = 16;
  EXPECT_EQ(CheckDisplayRecord(r), "");
  for (int32_t bad : {INT_MIN, -1, 17}) {
    r.CexWindows[2].MainChannel = bad;
    EXPECT_NE(CheckDisplayRecord(r), "") << bad;
    const auto path = dir / "bad.cgr";
    ASSERT_TRUE(WriteCgrFile(path, r));
    UnwDisplayConfig out{};
    out.ChanColors[0] = 77;
    std::string error;
    EXPECT_FALSE(ReadCgrFile(path, out, &error)) << bad;
    EXPECT_NE(error.find("основной канал"), std::string::npos) << error;
    EXPECT_EQ(out.ChanColors[0], 77u);

    VrnHeader header{};
    HardwareRecord hw;
    hw.DopChan = 1;
    hw.AdcChannels = 31;
    hw.LayoutByte = 2;
    hw.GeneralUsil = hw.DopChanUsil = 4;
    hw.AdcFreq = 150;
    header.SetHardware(hw);
    SysConfiguration cfg{};
    cfg.CompressV = 3;
    cfg.Filter.DecimateV = 1;
    header.SetConfig(cfg);
    header.SetDisplay(r);
    EXPECT_NE(CheckVrnHeader(header).find("разверток"), std::string::npos) << bad;
  }

  ProfileFile profile(dir / "display.ini");
  ASSERT_TRUE(profile.WriteInt(kUnwProfileSection, CexMainChannelKey(0), INT_MIN));
  UnwPageValues pages{};
  LoadDisplayRecordFromProfile(profile, pages);
  EXPECT_EQ(pages.CexWindows[0].MainChannel, 1);
}

// The one-pass table equals the colour of each entry's position, for
// schemes with pegs at one position, out of order, out of range and not a
// number, for every interpolation and with bands.
TEST(CScanTableFill, OnePassEqualsTheColourAtEachPosition) {
  std::mt19937 random(12);
  std::uniform_real_distribution<float> where(-0.1f, 1.1f);
  for (uint32_t method = 0; method < 11; ++method) {
    for (int32_t bands : {-1, 1, 7}) {
      CGradient g;
      g.SetInterpolation(method);
      g.SetQuantization(bands);
      g.SetStartPegColour(0x102030);
      g.SetEndPegColour(0xF0E0D0);
      std::vector<CPeg> pegs;
      for (int i = 0; i < 300; ++i) pegs.push_back({static_cast<COLORREF>(random() & 0xFFFFFF), where(random), 0});
      pegs.push_back({0x00FF00, 0.5f, 0});
      pegs.push_back({0xFF0000, 0.5f, 0});
      pegs.push_back({0x0000FF, std::nanf(""), 0});
      g.SetPegs(pegs);
      std::vector<COLORREF> table(kCScanEntries);
      FillCScanTable(g, table.data());
      for (int i = 0; i < kCScanEntries; i += 97)
        ASSERT_EQ(table[static_cast<size_t>(i)], g.ColourAt(static_cast<double>(i) / (kCScanEntries - 1)))
            << "method " << method << " bands " << bands << " entry " << i;
      EXPECT_EQ(table.back(), g.ColourAt(1.0));
    }
  }
}

// A scheme read out of order keeps its order for writing back and is
// coloured as the same pegs stably sorted by placed position: pegs at one
// position keep their order.
TEST(CScanTableFill, OutOfOrderPegsColourAsStablySortedOnes) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> slot(-3, 12);
  std::vector<CPeg> pegs;
  for (int i = 0; i < 5000; ++i) {
    const int s = slot(random);
    const float where = s == 12 ? std::nanf("") : s == -3 ? -0.0f : s / 10.0f;
    pegs.push_back({static_cast<COLORREF>(i * 811), where, 0});
  }
  auto placed = [](const CPeg& p) {
    return std::isnan(p.position) ? 0.0 : std::clamp(static_cast<double>(p.position), 0.0, 1.0);
  };
  std::vector<CPeg> sorted = pegs;
  std::stable_sort(sorted.begin(), sorted.end(), [&](const CPeg& a, const CPeg& b) { return placed(a) < placed(b); });
  for (uint32_t method : {0u, 2u, 7u}) {
    CGradient read, inOrder;
    read.SetInterpolation(method);
    inOrder.SetInterpolation(method);
    read.SetPegs(pegs);
    inOrder.SetPegs(sorted);
    ASSERT_EQ(read.Pegs().front().colour, pegs.front().colour);  // the stored order stays
    std::vector<COLORREF> a(kCScanEntries), b(kCScanEntries);
    FillCScanTable(read, a.data());
    FillCScanTable(inOrder, b.data());
    EXPECT_EQ(a, b) << "method " << method;
  }
}

}  // namespace
}  // namespace vz
