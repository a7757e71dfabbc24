/*
 * Lays out a bar chart, turns sample values into bar heights, names the bars and applies marker
 * drags and scroll commands. The active traces give the bar list, whose size is meant for
 * MakeBarGeometry and whose labels BarLabelChannel can turn back into channel numbers.
 */
#include "displays/columnchart.h"

#include <algorithm>
#include <cstdlib>

namespace vz {

BarGeometry MakeBarGeometry(int width, int height, int bars) {
  BarGeometry g;
  g.width = std::max(0, width);
  g.height = std::max(0, height);
  g.bottom = std::max(0, g.height - 40);
  g.w10 = g.width / 10;
  g.h10 = g.bottom / 10;
  // At least one bar is assumed, which avoids division by zero. Width 800 and 8 bars give w10 =
  // 80, a bar width of (800 - 240) / 8 = 70 and left = 120.
  const int n = std::clamp(bars, 1, 32);
  g.barWidth = std::max(0, (g.width - 3 * g.w10) / n);
  g.left = (3 * g.w10) / 2;
  return g;
}

int ValueToBarTop(int v, int bottom, int scale) {
  if (scale <= 0) scale = 1;
  // Widened first, because the absolute value of the lowest int does not fit in an int.
  int64_t a = std::llabs(static_cast<int64_t>(v));
  const int64_t cap = 32768 / scale;
  if (a > cap) a = cap;
  // With bottom 400 and scale 1, a value of 16384 gives d = 200, so the bar's top is at 200.
  const int64_t d = a * bottom * scale / 32768;
  return static_cast<int>(std::clamp<int64_t>(bottom - d, 0, std::max(0, bottom)));
}

std::vector<BarTrace> ActiveBarTraces(const TFDisplaySettings& traces, int channels) {
  std::vector<BarTrace> out;
  const int n = std::clamp(channels, 0, kDisplayChannelElements);
  for (int c = 0; c < n; ++c) {
    if (traces.ActiveTraces[c].X) out.push_back({c, 0});
    if (traces.ActiveTraces[c].Y) out.push_back({c, 1});
  }
  return out;
}

std::vector<std::string> BarLabels(const std::vector<BarTrace>& bars) {
  std::vector<std::string> out;
  out.reserve(bars.size());
  for (const BarTrace& b : bars) out.push_back(std::to_string(b.channel + 1) + (b.component ? "Y" : "X"));
  return out;
}

int BarLabelChannel(const std::string& label) {
  if (label.size() < 2) return 0;
  // Channel numbers count from 1. "3X" gives 3; a digit in second place means 10 to 19, so "12Y"
  // gives 10 + 2 = 12.
  if (label[1] == 'X' || label[1] == 'Y') return label[0] - '0';
  return 10 + (label[1] - '0');
}

bool BarMarkerDrag(SweepMarker& m, MarkerGrab mode, int x, int y, int width) {
  if (mode == MarkerGrab::None || y < 5) return false;
  if (mode == MarkerGrab::Centre) {
    m.pos = x - kSweepLeft;
    return true;
  }
  if (x >= width - kSweepReadoutWidth || x <= kSweepLeft) return false;
  // The distance is absolute, so either edge can be dragged: with pos 100, both 130 and 70 give
  // 30.
  m.halfWidth = std::abs(m.pos - (x - kSweepLeft));
  return true;
}

int32_t BarScrollStep(ScrollCode code, int32_t pos, int32_t minimum, int32_t limit, int32_t track) {
  switch (code) {
    case ScrollCode::LineLeft: return pos > minimum ? pos - 1 : pos;
    case ScrollCode::LineRight: return pos < limit ? pos + 1 : pos;
    case ScrollCode::PageLeft: return std::max(minimum, pos - 100);
    case ScrollCode::PageRight: return std::min(limit, pos + 100);
    case ScrollCode::ThumbPosition:
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // is undefined.
    case ScrollCode::ThumbTrack: return std::clamp(track, minimum, std::max(minimum, limit));
    case ScrollCode::Left: return minimum;
    case ScrollCode::Right: return limit;
  }
  return pos;
}

}  // namespace vz
