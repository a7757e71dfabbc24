// The trace raster's one-column steps against the general line and the
// zone pieces they stand for: the same pixels and the same noted coverage,
// whatever the clip, the origin, the values (far outside the clip too) and
// the zone rows (missing, equal, beyond the clip), drawn over each other in
// runs as the sweeps draw them.
#include <gtest/gtest.h>

#include <QImage>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "displays/timesweep.h"
#include "displays/ui/sweepraster.h"

namespace {

constexpr int kW = 40, kH = 60;

struct Canvas {
  QImage img{kW, kH, QImage::Format_RGB32};
  std::vector<uint8_t> cover = std::vector<uint8_t>(5 * kW, 0);
  Canvas() { img.fill(0xFF102030); }
};

// The zone-coloured segment as the pieces of ThresholdSegments, each a Line.
void ReferenceZoned(vz::SweepRaster& r, int x, int y0, int y1, const vz::ZoneRows& z, const QRgb* colours) {
  vz::SweepSegment seg[5];
  const int n = vz::ThresholdSegments(x, y0, y1, z, seg);
  for (int i = 0; i < n; ++i) r.Line(seg[i].x0, seg[i].y0, seg[i].x1, seg[i].y1, colours[std::abs(seg[i].zone)]);
}

TEST(SweepRaster, OneColumnStepsDrawWhatTheLineAndTheZonePiecesDraw) {
  std::mt19937 rng(2024);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto value = [&] {
    switch (pick(0, 9)) {
      case 0: return pick(-100000, -80);
      case 1: return pick(kH + 80, 100000);
      default: return pick(-20, kH + 20);
    }
  };
  auto zoneRow = [&](int special) {
    const int r = pick(0, 9);
    if (r == 0) return special;
    return pick(-15, kH + 15);
  };
  int zonedSteps = 0, crossings = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    Canvas ref, fast;
    const QRect clip(pick(-5, 15), pick(-5, 25), pick(0, 40), pick(0, 50));
    const int ox = pick(-3, 3), oy = pick(-4, 4);
    vz::SweepRaster a(ref.img, ox, oy, clip), b(fast.img, ox, oy, clip);
    // Watched rows as the strip chart watches its dotted middle lines.
    const int first = pick(0, 12), step = pick(1, 15), count = pick(0, 5);
    a.WatchRows(first, step, count, ref.cover.data(), kW);
    b.WatchRows(first, step, count, fast.cover.data(), kW);
    vz::ZoneRows z;
    int rows[4] = {zoneRow(INT32_MIN), zoneRow(INT32_MIN), zoneRow(INT32_MAX), zoneRow(INT32_MAX)};
    std::sort(rows, rows + 4);
    if (pick(0, 4) == 0) rows[1] = rows[0];  // a zone of no rows
    if (pick(0, 4) == 0) rows[2] = rows[3];
    z.y2u = rows[0];
    z.y1u = rows[1];
    z.y1d = rows[2];
    z.y2d = rows[3];
    const QRgb colours[3] = {0xFF00FF00, 0xFFFFFF00, 0xFFFF0000};
    // A run of steps across the columns, each from the last value.
    int x = pick(-3, 10), y = value();
    const bool zoned = pick(0, 2) != 0;
    for (int s = pick(1, 12); s > 0; --s, ++x) {
      const int next = value();
      if (zoned) {
        ReferenceZoned(a, x, y, next, z, colours);
        b.ZonedStep(x, y, next, z, colours);
        ++zonedSteps;
        crossings += vz::SweepRaster::ZoneAt(y, z) != vz::SweepRaster::ZoneAt(next, z);
      } else {
        a.Line(x - 1, y, x, next, colours[0]);
        b.Step(x, y, next, colours[0]);
      }
      y = next;
    }
    ASSERT_TRUE(ref.img == fast.img) << "trial " << trial;
    ASSERT_EQ(ref.cover, fast.cover) << "trial " << trial;
  }
  // The zones were crossed, often several at a time.
  EXPECT_GT(crossings, zonedSteps / 3);
}

TEST(SweepRaster, TheZoneOfARowIsThatOfTheSweepArithmetic) {
  const vz::ZoneRows z{10, 20, 30, 40};
  const vz::ZoneRows none{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  for (int y = -5; y < 50; ++y) {
    EXPECT_EQ(vz::SweepRaster::ZoneAt(y, z), vz::ZoneOfY(y, z)) << y;
    EXPECT_EQ(vz::SweepRaster::ZoneAt(y, none), vz::ZoneOfY(y, none)) << y;
  }
}

}  // namespace
