/*
 * Computes the geometry and levels of the time sweep in free functions without shared state; the
 * caller keeps the marker and the configuration and passes them in. Sample values are in counts
 * and are compared with thresholds converted from millivolts, while positions along the record are
 * display points that each stand for `c` raw frames. The row list gives the row count, from which
 * come the row height and then the pixel of a value. The axis scale has to be computed before its
 * ticks and labels.
 */
#include "displays/timesweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/numtext.h"

namespace vz {

// 5000 mV gives 32768 counts, the full range of a signed 16-bit sample.
double ThresholdCounts(int32_t mV) { return mV / 1000.0 * 6553.6; }

TraceThresholds ThresholdsOf(const SweepConfig& cfg, int channel, int component) {
  if (channel == 15) {
    const double g = cfg.nomZazor / 4000.0 * 6553.6;
    return {g, g};
  }
  if (component == 0) return {ThresholdCounts(cfg.prPorogX), ThresholdCounts(cfg.prPorogX2)};
  return {ThresholdCounts(cfg.prPorogY), ThresholdCounts(cfg.prPorogY2)};
}

bool ThresholdsApply(const SweepConfig& cfg, int channel) {
  return channel == 0 || !cfg.useFirstChannel;
}

int RangeIndexToScale(int index) {
  static constexpr int scales[10] = {1, 2, 4, 10, 20, 40, 100, 200, 400, 1000};
  return index >= 0 && index <= 9 ? scales[index] : index;
}

int ProfileRangeScale(int index) {
  return index >= 0 && index <= 9 ? RangeIndexToScale(index) : 2;
}

// The upper bound also protects the 16-element activity arrays that BuildSweepRows indexes with
// the channel.
bool SweepChannelShown(int channel, int mainChannels, int dataChannels) {
  return channel >= 0 && channel < kSweepChannels &&
         (channel < mainChannels || channel == dataChannels - 1);
}

SweepRows BuildSweepRows(const SweepDisplayInputs& in, int m, int d) {
  SweepRows out;
  for (int c = 0; c < kSweepChannels; ++c) {
    if (!SweepChannelShown(c, m, d)) continue;
    // The last data channel is labelled DX and DY only when it is not a main channel too: with m =
    // d = 8, channel 7 is still "8X" and "8Y".
    const bool extra = c == d - 1 && c >= m;
    for (int k = 0; k < 2; ++k) {
      if (!(k == 0 ? in.activeX[c] : in.activeY[c])) continue;
      out.rows.push_back({c, k});
      out.labels.push_back(extra ? std::string(k == 0 ? "DX" : "DY")
                                 : std::to_string(c + 1) + (k == 0 ? "X" : "Y"));
    }
  }
  // Stays at 1 with no active trace, so the count can be used as a divisor.
  out.count = std::max<int>(1, static_cast<int>(out.rows.size()));
  return out;
}

int SweepRowHeight(int clientHeight, int rows) {
  if (rows <= 0) return 0;
  return std::max(0, (clientHeight - kSweepTop) / rows);
}

SweepY SampleToY(int32_t value, int row, int h, int scale, SweepOrigin origin) {
  if (scale <= 0) scale = 1;
  // Clamping to this limit keeps the trace inside its row. With scale 4 and h = 100 the limit is
  // 8192, and 8192 * 100 * 4 / 65536 = 50 is exactly half the row. Positive values go down the
  // screen.
  const int32_t limit = 32768 / scale;
  const int32_t v = std::clamp(value, -limit, limit);
  SweepY out;
  out.colourIndex = 32768 + v;
  const int y0 = static_cast<int>(static_cast<int64_t>(v) * h * scale / 65536);
  switch (origin) {
    case SweepOrigin::LiveWindow: out.y = row * h + kSweepTop + y0 + h / 2; break;
    case SweepOrigin::Plot: out.y = row * h + y0 + h / 2; break;
    case SweepOrigin::NoFrame: out.y = y0; break;
  }
  return out;
}

int ThresholdLevel(double m, double t1, double t2) {
  if (t2 > 0 && m > t2) return 2;
  if (t1 > 0 && m > t1) return 1;
  return 0;
}

// Needs y2u <= y1u <= y1d <= y2d, with y growing downwards. A point exactly on a threshold row
// belongs to the zone nearer the middle.
int ZoneOfY(int y, const ZoneRows& r) {
  if (y < r.y2u) return 2;
  if (y < r.y1u) return 1;
  if (y <= r.y1d) return 0;
  if (y <= r.y2d) return -1;
  return -2;
}

// Cuts the segment at each threshold row it crosses. With rows 10, 20, 30, 40, prevY = 25, y = 5
// and x = 7 the pieces are (6,25)-(7,20) in zone 0, (7,20)-(7,10) in zone 1 and (7,10)-(7,5) in
// zone 2; after the first piece the line is vertical.
int ThresholdSegments(int x, int prevY, int y, const ZoneRows& r, SweepSegment* out) {
  int z = ZoneOfY(prevY, r);
  const int target = ZoneOfY(y, r);
  int cx = x - 1, cy = prevY, n = 0;
  // Boundary between zone `upper` and zone upper - 1.
  auto boundary = [&](int upper) {
    switch (upper) {
      case 2: return r.y2u;
      case 1: return r.y1u;
      case 0: return r.y1d;
      default: return r.y2d;
    }
  };
  // Five zones allow at most four crossings, and with the closing piece that fills the caller's
  // five elements.
  while (z != target && n < 4) {
    const int by = target < z ? boundary(z) : boundary(z + 1);
    out[n++] = {cx, cy, x, by, z};
    cx = x;
    cy = by;
    z += target < z ? -1 : 1;
  }
  out[n++] = {cx, cy, x, y, z};
  return n;
}

std::vector<SweepSegment> ThresholdSegments(int x, int prevY, int y, const ZoneRows& r) {
  SweepSegment buf[5];
  const int n = ThresholdSegments(x, prevY, y, r, buf);
  return std::vector<SweepSegment>(buf, buf + n);
}

int CScanComponentLevel(const SweepConfig& cfg, int channel, int component, int32_t value) {
  const TraceThresholds t = ThresholdsOf(cfg, channel, component);
  const int32_t mv1 = component == 0 ? cfg.prPorogX : cfg.prPorogY;
  const int32_t mv2 = component == 0 ? cfg.prPorogX2 : cfg.prPorogY2;
  // Channel 15 has two equal thresholds, so its level is either 0 or 2.
  const bool set1 = channel == 15 ? cfg.nomZazor != 0 : mv1 != 0;
  const bool set2 = channel == 15 ? cfg.nomZazor != 0 : mv2 != 0;
  const double m = std::fabs(static_cast<double>(value));
  int level = 0;
  if (set1 && m > t.t1) level = 1;
  if (set2 && m > t.t2) level = 2;
  return level;
}

// Despite their names, firstAngle is the centre of the sector and lastAngle its half width, both
// in degrees: 170 and 20 cover 150 to 190.
int ZoneLevel(const SweepConfig& cfg, int32_t x, int32_t y) {
  const double a = std::hypot(static_cast<double>(x), static_cast<double>(y));
  const double phi0 = std::atan2(-static_cast<double>(y), static_cast<double>(x)) * 180.0 / M_PI;
  const double c = cfg.firstAngle, o = cfg.lastAngle;
  // Moves the phase by one turn to within 180 degrees of the centre, so that a sector across the
  // +-180 seam is one plain interval. With centre 170, a phase of -175 becomes 185 and falls
  // inside 150 to 190. One turn is enough for centres from -180 to 360.
  auto bring = [&](double phi) {
    if (phi < c - 180) phi += 360;
    else if (phi > c + 180) phi -= 360;
    return phi;
  };
  const double phi = bring(phi0), phiInv = bring(phi0 + 180.0);
  auto inside = [&](double p, int32_t radius) {
    return radius > 0 && a >= radius * 6.5534 && c - o <= p && p <= c + o;
  };
  int level = 0;
  if (inside(phi, cfg.radius)) level = 1;
  if (inside(phi, cfg.radius2)) level = 2;
  // Adds the opposite sector by testing the phase turned by half a turn against the same limits.
  if (cfg.zoneInverse) {
    if (inside(phiInv, cfg.radius)) level = 1;
    if (inside(phiInv, cfg.radius2)) level = 2;
  }
  return level;
}

int CScanTraceLevel(const SweepConfig& cfg, int channel, int component, int32_t x, int32_t y) {
  if (!ThresholdsApply(cfg, channel)) return 0;
  int level = 0;
  if (cfg.prPorogVkl) level = CScanComponentLevel(cfg, channel, component, component == 0 ? x : y);
  // The zone replaces the threshold level, even with 0, and gives both components of the channel
  // the same level.
  if (cfg.zoneOn) level = ZoneLevel(cfg, x, y);
  return level;
}

MarkerGrab MarkerHitTest(const SweepMarker& m, int x) {
  // The centre line is at window pixel pos + 30, so this is a grab range of 4 pixels to either
  // side. It is tested before the edges and therefore wins on a very narrow marker.
  if (m.pos + 25 < x && x < m.pos + 35) return MarkerGrab::Centre;
  const int left = kSweepLeft + m.pos - m.halfWidth;
  const int right = kSweepLeft + m.pos + m.halfWidth;
  if (std::abs(x - left) < 5 || std::abs(x - right) < 5) return MarkerGrab::Edge;
  return MarkerGrab::None;
}

bool MarkerDrag(SweepMarker& m, MarkerGrab mode, int x, int y, int clientLeft, int clientRight) {
  if (mode == MarkerGrab::None) return false;
  if (y < 35) return false;
  if (mode == MarkerGrab::Centre) {
    m.pos = x - kSweepLeft;
    return true;
  }
  if (x >= clientRight - kSweepReadoutWidth || x <= clientLeft + kSweepLeft) return false;
  // The width is symmetric about the centre, so either edge can be dragged, even across the
  // centre.
  m.halfWidth = std::abs(m.pos - (x - kSweepLeft));
  return true;
}

void PlaceMarker(SweepMarker& m, int32_t fragment, int32_t c, int clientWidth, int clientRight) {
  // A compression of 0 would divide by zero below.
  if (c == 0) c = 1;
  m.halfWidth = (fragment / c) / 2;
  // Position 0 means not placed yet. A fragment of 400 frames at c = 4 gives a half width of 50
  // points.
  if (m.pos == 0) {
    m.pos = clientWidth / 2;
    m.halfWidth = fragment / (2 * c);
  }
  if (m.pos < m.halfWidth - 1) m.pos = m.halfWidth + 1;
  // Comes after the left limit, so the right one wins when the marker is too wide for both.
  if (m.pos > clientRight - m.halfWidth - 41) m.pos = clientRight - m.halfWidth - 39;
}

// The sum and product are formed in 64 bits, as a long record could overflow 32. Scroll 1000,
// position 200, half width 50 and c = 4 give frames 4600 to 5000.
FrameSpan MarkerSpan(int32_t scroll, const SweepMarker& m, int32_t c) {
  return {(static_cast<int64_t>(scroll) + m.pos - m.halfWidth) * c,
          (static_cast<int64_t>(scroll) + m.pos + m.halfWidth) * c};
}

int32_t ScrollStep(ScrollCode code, int32_t pos, int32_t minimum, int32_t limit, int32_t track) {
  const int32_t page = limit / 20, line = limit / 100;
  switch (code) {
    // A line step never goes below the minimum: a negative scroll position
    // would read the header of the display file as frames.
    case ScrollCode::LineLeft: return pos > minimum ? std::max(minimum, pos - line) : pos;
    case ScrollCode::LineRight: return pos < limit ? pos + line : pos;
    case ScrollCode::PageLeft: return pos > minimum ? std::max(minimum, pos - page) : pos;
    case ScrollCode::PageRight: return pos < limit ? std::min(limit, pos + page) : pos;
    case ScrollCode::ThumbPosition:
    // std::clamp needs its lower bound not above the upper one, hence the raised upper bound when
    // limit is below minimum.
    case ScrollCode::ThumbTrack: return std::clamp(track, minimum, std::max(minimum, limit));
    case ScrollCode::Left: return minimum;
    case ScrollCode::Right: return limit;
  }
  return pos;
}

double ParseTubeLength(std::string_view text) { return ParseDecimalPrefix(text); }

// Starts with one tick per unit of length, or per 10 % when the length is below 0.1, and shifts by
// powers of ten until the spacing is at least 20 pixels and fits the window. R = 100000, c = 10
// and L = 1000 give 10 pixels at first, then 100 with exponent -1, a tick every 10 units.
std::optional<AxisScale> ComputeAxisScale(int64_t R, int32_t c, double L, int clientRight) {
  // The plot must be wider than the read-out margin and the tick labels.
  if (R <= 0 || clientRight - 70 <= 0 || !std::isfinite(L)) return std::nullopt;
  if (c <= 0) c = 1;
  AxisScale s;
  s.percent = L < 0.1;
  const double unit = s.percent ? 10.0 * c : c * L;  // display points per tick at e = 0
  auto stepAt = [&](int e) {
    const double v = std::pow(10.0, -e) * static_cast<double>(R) / unit;
    // Converting a double beyond the int64_t range is undefined, so the value is capped first.
    return v > 9e18 ? static_cast<int64_t>(9e18) : static_cast<int64_t>(v);
  };
  s.exponent = 0;
  s.step = stepAt(0);
  // 10^-e grows; a record of at least one frame reaches 20 pixels long
  // before 10^18.
  while (s.step < 20 && s.exponent > -18) {
    --s.exponent;
    s.step = stepAt(s.exponent);
  }
  if (s.step < 20) return std::nullopt;
  // A tube shorter than one unit would never reach a whole-unit tick, so it is marked in tenths: L
  // = 0.5 with a step of 1200 becomes 120 with exponent 1.
  if (L < 1.0 && !s.percent) {
    s.step /= 10;
    s.exponent = 1;
  }
  while (s.step > clientRight - 40) {
    s.step /= 10;
    ++s.exponent;
  }
  if (s.step < 1) return std::nullopt;
  return s;
}

// Tick n stands for n * 10^-exponent units, or ten times that in percent: n = 3 with exponent 0
// reads "< 30 % >", and n = 5 with exponent 1 is 0.5 units.
std::string AxisLabel(const AxisScale& s, int64_t n) {
  const double value = static_cast<double>(s.percent ? n * 10 : n) * std::pow(10.0, -s.exponent);
  const char* tail = s.percent ? " % >" : " >";
  if (s.exponent <= 0) return "< " + std::to_string(std::llround(value)) + tail;
  return "< " + FormatFixed(value, s.exponent) + tail;
}

std::vector<AxisTick> AxisTicks(const AxisScale& s, int32_t scrollPos, int columns, double L,
                                int clientRight) {
  std::vector<AxisTick> out;
  if (s.step < 1 || columns <= 0) return out;
  const int lastColumn = std::min(columns - 1, clientRight - 70);
  bool endDrawn = false;
  for (int x = 0; x <= lastColumn; ++x) {
    const int64_t p = static_cast<int64_t>(x) + scrollPos;
    // Ticks sit on multiples of the step counted from the start of the record, so they move with
    // the scroll position; the start itself gets none.
    if (p <= 0 || p % s.step != 0) continue;
    const int64_t n = p / s.step;
    out.push_back({x, 12, AxisLabel(s, n)});
    if (endDrawn) continue;
    bool end;
    int64_t next;
    if (s.percent) {
      end = static_cast<double>(n) >= 9.0 * std::pow(10.0, -s.exponent);
      next = x + s.step;
    } else {
      // With exponent 0 this finds the last whole unit before the end: for L = 12.4 it is tick 12,
      // and the end then lies 0.4 of a step further on.
      end = static_cast<double>(n) > std::pow(10.0, s.exponent) * L - 1.0;
      next = x + static_cast<int64_t>(s.step * (L - static_cast<double>(n)));
    }
    // The end mark is added once, and only if the end falls left of the read-out margin.
    if (end && next < clientRight - kSweepReadoutWidth) {
      endDrawn = true;
      std::string label;
      if (s.percent) {
        label = AxisLabel(s, n + 1);
      } else if (s.exponent < 0) {
        label = "< " + std::to_string(static_cast<long long>(L)) + " >";
      } else {
        label = "< " + FormatFixed(L, s.exponent + 1) + " >";
      }
      out.push_back({columns, 48, label});
    }
  }
  return out;
}

}  // namespace vz
