/*
 * Turns client pixels of the complex plane into signed plane counts and back, and derives
 * read-outs, dragged settings, threshold levels and drawing geometry from them. The functions
 * share no state: results rest on the arguments, and DecimateMinMax alone writes into a buffer it
 * is given. A read-out passes the PlotSquare test, then goes through PointToAmplitudePhase and
 * ScreenToPlane, while drawing starts at ComputePlaneGeometry, whose result the sector zone and
 * projection boxes take as input. Vertical counts grow downwards like pixels, so the sign is
 * flipped where a phase or a shown Y must grow upwards.
 */
#include "displays/cexplane.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>
#include <cstring>

#include "settings/sysconfiguration.h"

namespace vz {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCountsPerMv = 6.5536;

double Degrees(double radians) { return radians * 180.0 / kPi; }

int32_t Clamp32(int64_t v) {
  // Saturates, since a plain cast of a larger value would wrap to the opposite side of the plane.
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// trunc(atan(num / den)) in degrees; 90 with the sign of num when den is 0.
int32_t TruncAtanDeg(double num, double den) {
  if (den == 0) return num > 0 ? 90 : (num < 0 ? -90 : 0);
  return static_cast<int32_t>(std::trunc(Degrees(std::atan(num / den))));
}

// Brings an angle within centre +- 180 by whole turns, in one step
// whatever the distance: a stored angle far out of range costs no more than
// one within it.
double IntoHalfTurn(double a, double centre) {
  if (!std::isfinite(a) || !std::isfinite(centre)) return a;
  // For 725 around centre 0 this takes ceil(545 / 360) = 2 turns and gives 5. Both ends of the
  // range are left as they are.
  if (a > centre + 180) a -= 360 * std::ceil((a - centre - 180) / 360);
  else if (a < centre - 180) a += 360 * std::ceil((centre - 180 - a) / 360);
  // Rounding of the step may leave the angle just outside.
  if (a > centre + 180) a -= 360;
  else if (a < centre - 180) a += 360;
  return a;
}

// Brings an angle within centre .. centre + 360 by whole turns, in one step.
double IntoFullTurnFrom(double a, double centre) {
  if (!std::isfinite(a) || !std::isfinite(centre)) return a;
  // For -90 and centre 0, ceil(90 / 360) = 1 turn gives 270.
  if (a > centre + 360) a -= 360 * std::ceil((a - centre - 360) / 360);
  else if (a < centre) a += 360 * std::ceil((centre - a) / 360);
  if (a > centre + 360) a -= 360;
  else if (a < centre) a += 360;
  return a;
}

// The sector is open, so its edges are outside. Turning the phase close to c first lets a sector
// lie across 180: phase -170 with c = 180 and o = 20 becomes 190, which is inside 160 .. 200.
bool InLiveSector(int32_t phase, double c, double o) {
  double p = IntoHalfTurn(phase, c);
  return c - o < p && p < c + o;
}

// A threshold in millivolts as plane counts, held within the 32-bit range.
int32_t ThresholdCountsClamped(int32_t mV) {
  // The clamp comes before the cast because converting a double outside the int32_t range is
  // undefined.
  return static_cast<int32_t>(std::clamp(std::trunc(mV * kCountsPerMv), -2147483648.0, 2147483647.0));
}

}  // namespace

int DiapazonToScale(int index) {
  static constexpr int kScales[10] = {1, 2, 4, 10, 20, 40, 100, 200, 400, 1000};
  if (index >= 0 && index < 10) return kScales[index];
  return index;
}

PlanePoint ScreenToPlane(int x, int y, int w, int h, int scale) {
  // At scale 1 the height between the bars spans 65536 counts. With w = 600, h = 451 and scale 1
  // the divisor is 400, so a pixel 100 to the right of the centre gives 100 * 65536 / 400 = 16384.
  const int64_t divisor = int64_t{h - 51} * scale;
  if (divisor <= 0) return {};
  const int cx = w / 2;
  const int cy = h / 2 + 5;
  return {Clamp32(int64_t{x - cx} * 65536 / divisor), Clamp32(int64_t{y - cy} * 65536 / divisor)};
}

int32_t ValueToPixels(int32_t value, int clientHeight, int scale) {
  if (scale <= 0) scale = 1;
  // The cap keeps the offset within half of clientHeight - 53, however large the value. For height
  // 453 and scale 4 the limit is 8192, which lands at 8192 * 400 * 4 / 65536 = 200 pixels.
  const int32_t limit = 32768 / scale;
  value = std::clamp(value, -limit, limit);
  return static_cast<int32_t>(int64_t{value} * (clientHeight - 53) * scale / 65536);
}

// The arctangent of a quotient cannot tell left from right, so the left half is moved by 180
// degrees with the sign picked from dy. For (-3, 4), down and left, theta is -53 and the phase is
// -180 + 53 = -127; for (-3, -4) it is 180 - 53 = 127.
int32_t PhaseOfScreenVector(int32_t dx, int32_t dy) {
  const int32_t theta = TruncAtanDeg(dy, dx);
  int32_t phase;
  if (dx > 0)
    phase = -theta;
  else if (dy > 0)
    phase = -180 - theta;
  else
    phase = 180 - theta;
  // Only vertical vectors get here, as dx == 0 takes the left-half branches: straight up has theta
  // -90 and gives 180 + 90 = 270, straight down gives -270.
  if (phase == 270) phase = 90;
  if (phase == -270) phase = -90;
  return phase;
}

PlanePoint PointToAmplitudePhase(int x, int y, int w, int h, int scale) {
  const int cX = w / 2;
  const int cY = (h - kCexBottomBar - kCexTopBar) / 2 + kCexTopBar;
  // The centre has no direction; without this return PhaseOfScreenVector would report 180 for it.
  if (x == cX && y == cY) return {};
  const int32_t phase = PhaseOfScreenVector(x - cX, y - cY);
  const PlanePoint p = ScreenToPlane(x, y, w, h, scale);
  const double px = std::abs(double(p.x)), py = std::abs(double(p.y));
  return {static_cast<int32_t>(std::trunc(std::sqrt(px * px + py * py))), phase};
}

Rect CentredSquare(const Rect& r) {
  // Halves are rounded down, so an odd height gives a side one pixel shorter. For 0 .. 600 across
  // and a height of 400, left is 600 - 300 - 200 = 100 and right is 500. A rectangle higher than
  // it is wide gives a square reaching past both its sides.
  const int hw = r.Width() / 2, hh = r.Height() / 2;
  Rect s = r;
  s.left = r.right - hw - hh;
  s.right = s.left + 2 * hh;
  return s;
}

Rect PlotSquare(int w, int h) { return CentredSquare(Rect{0, kCexTopBar, w, h - kCexBottomBar}); }

bool PointInRect(const Rect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

ReadOut ReadOutAt(int x, int y, int w, int h, int scale) {
  ReadOut out;
  if (!PointInRect(PlotSquare(w, h), x, y)) return out;
  const PlanePoint ap = PointToAmplitudePhase(x, y, w, h, scale);
  const PlanePoint p = ScreenToPlane(x, y, w, h, scale);
  // For example, 16384 counts read as 16384 * 4 / 6553.6 = 10.
  out.amplitude = ap.x * 4 / 6553.6;
  out.phase = ap.y;
  out.x = p.x * 4 / 6553.6;
  out.y = -p.y * 4 / 6553.6;
  return out;
}

Rect ApplyCexSizingRule(const Rect& requested) {
  // The tests below use the requested size, not the size already corrected, and the left and top
  // edges stay put. A request 400 wide and 500 high becomes 510 by 400.
  const int w = requested.Width(), h = requested.Height();
  Rect r = requested;
  if (h < 300) r.bottom = r.top + 300;
  if (w < 510) r.right = r.left + 510;
  if (h > w) r.bottom = r.top + w;
  return r;
}

CentreDrag DragCentre(int32_t x, int32_t y, PlanePoint p, PlanePoint origin, bool additional) {
  // A drag over 65536 counts, the full plot height at scale 1, changes the setting by 10000; 16384
  // counts change it by 2500.
  const double dx = double(p.x - origin.x) * 10000 / 65536;
  const double dy = double(p.y - origin.y) * 10000 / 65536;
  auto fix = [](double v) { return static_cast<int32_t>(std::clamp(std::trunc(v), -5000.0, 5000.0)); };
  CentreDrag out;
  out.x = fix(additional ? x - dx : x + dx);
  out.y = fix(y - dy);
  // The raw move is tested, so a drag whose effect is cut off by truncation or by the 5000 limit
  // still counts as moved.
  out.moved = dx != 0 || dy != 0;
  return out;
}

ValueDrag DragGain(int32_t gain, PlanePoint p, PlanePoint origin) {
  // Dragging down lowers the gain: p.y then exceeds origin.y and dg is positive. The result is
  // held at 1 or more, so a drag never brings the gain to zero.
  const double dg = double(p.y - origin.y) * 30000 / 65536;
  return {static_cast<int32_t>(std::clamp(std::trunc(gain - dg), 1.0, 30000.0)), dg != 0};
}

ValueDrag DragRotation(int32_t shift, int pointY, int originY, double plotHalfHeight) {
  if (plotHalfHeight <= 0) return {shift, false};
  // A move of 1.5 half heights is a full turn. With a half height of 200, 100 pixels down give 100
  // * 360 / 300 = 120 degrees, so a shift of 30 becomes -90. At +-180 the shift stops instead of
  // wrapping.
  const double dphi = double(pointY - originY) * 360 / (1.5 * plotHalfHeight);
  return {static_cast<int32_t>(std::clamp(std::trunc(shift - dphi), -180.0, 180.0)), dphi != 0};
}

int ThresholdColourLevel(const SysConfiguration& cfg, int32_t x, int32_t y) {
  const PorogiConfiguration& p = cfg.Porogi;
  // Projection thresholds take precedence: while they are switched on, the sector zone below is
  // not looked at.
  if (p.PrPorogVkl) {
    if (p.PrPorogX2 == 0 && p.PrPorogY2 == 0) return 0;
    const double ax = std::abs(double(x)), ay = std::abs(double(y));
    int level = 0;
    if (p.PrPorogX > 0 && ax >= p.PrPorogX * kCountsPerMv) level = 1;
    if (p.PrPorogX2 > 0 && ax >= p.PrPorogX2 * kCountsPerMv) level = 2;
    // max keeps a level 2 already reached on X from being lowered by a Y value that passes just
    // its first threshold.
    if (p.PrPorogY > 0 && ay >= p.PrPorogY * kCountsPerMv) level = std::max(level, 1);
    if (p.PrPorogY2 > 0 && ay >= p.PrPorogY2 * kCountsPerMv) level = 2;
    return level;
  }
  if (p.bVkl) {
    if (p.Radius2 == 0) return 0;
    const double a = std::hypot(double(x), double(-y));
    const double phi = Degrees(std::atan2(double(-y), double(x)));
    const double c = p.FirstAngle, lo = c - p.LastAngle, hi = c + p.LastAngle;
    // Two forms of the same angle are needed: phi1 lies around the sector's centre, phi2 runs from
    // it through a full turn to meet the opposite sector. With c = 0 and LastAngle = 30, a phase
    // of -170 stays -170 in phi1 but is 190 in phi2, inside 150 .. 210.
    const double phi1 = IntoHalfTurn(phi, c);
    const double phi2 = IntoFullTurnFrom(phi, c);
    auto radiusLevel = [&] {
      if (p.Radius2 > 0 && a >= p.Radius2 * kCountsPerMv) return 2;
      if (p.Radius > 0 && a >= p.Radius * kCountsPerMv) return 1;
      return 0;
    };
    if (p.bInv && lo + 180 <= phi2 && phi2 <= hi + 180) return radiusLevel();
    if (lo <= phi1 && phi1 <= hi) return radiusLevel();
    return 0;
  }
  return 0;
}

int LiveZoneLevel(const SysConfiguration& cfg, int32_t x, int32_t y) {
  const PorogiConfiguration& p = cfg.Porogi;
  const double v = std::hypot(double(x), double(y));
  const double r1 = p.Radius / 1000.0 * 6553.6, r2 = p.Radius2 / 1000.0 * 6553.6;
  if (!(r2 > 0)) return 0;
  // The phase is cut to whole degrees here, while ThresholdColourLevel compares fractions of a
  // degree, so the two can differ at a sector edge.
  const int32_t phi = PhaseOfScreenVector(x, y);
  const double c = p.FirstAngle, o = p.LastAngle;
  // The opposite sector is the same test around c + 180; InLiveSector turns the phase to suit, so
  // no range check on c is needed.
  const bool inSector = InLiveSector(phi, c, o) || (p.bInv && InLiveSector(phi, c + 180, o));
  if (!inSector) return 0;
  if (v > r2) return 2;
  if (r1 < v && v < r2) return 1;
  return 0;
}

int LiveProjectionLevel(const SysConfiguration& cfg, int32_t x, int32_t y) {
  const PorogiConfiguration& p = cfg.Porogi;
  // A threshold of 0 switches its level off, and the first threshold works without a second one,
  // unlike in ThresholdColourLevel.
  auto level = [](double a, int32_t t1, int32_t t2) {
    const double k1 = t1 / 1000.0 * 6553.6, k2 = t2 / 1000.0 * 6553.6;
    if (k2 > 0 && a > k2) return 2;
    if (k1 > 0 && a > k1) return 1;
    return 0;
  };
  return std::max(level(std::abs(double(x)), p.PrPorogX, p.PrPorogX2),
                  level(std::abs(double(y)), p.PrPorogY, p.PrPorogY2));
}

bool LiveTestApplies(const SysConfiguration& cfg, int ch, bool additional) {
  const PorogiConfiguration& p = cfg.Porogi;
  if (additional) return false;
  if (!(ch == 0 || !p.bUseFirstChannel)) return false;
  // The sector zone is enough by itself; projection thresholds count only while bVklIsDefect is
  // not 1.
  return p.bVkl || (p.bVklIsDefect != 1 && p.PrPorogVkl == 1);
}

int DecimateMinMax(int16_t* frames, int count, int dataChannels, int compression) {
  if (count < 2 * compression) return 0;
  if (compression <= 1) return count;
  const int g = 2 * compression;
  // A remainder shorter than a group is dropped: 1003 frames at compression 4 make 125 groups of 8
  // and return 250 frames.
  const int groups = count / g;
  const int stride = 3 * dataChannels;
  std::vector<int16_t> pair(static_cast<size_t>(2 * stride));
  for (int k = 0; k < groups; ++k) {
    const int16_t* group = frames + static_cast<size_t>(k) * g * stride;
    for (int c = 0; c < dataChannels; ++c) {
      // The middle of a channel's three values decides, and the whole triple is carried along.
      // Channels are searched separately, so one output frame may join triples from different
      // input frames.
      SampleExtremum hi{group[3 * c + 1], 0}, lo{group[3 * c + 1], 0};
      for (int i = 1; i < g; ++i) {
        const int16_t v = group[static_cast<size_t>(i) * stride + 3 * c + 1];
        if (v > hi.value) hi = {v, i};
        if (v < lo.value) lo = {v, i};
      }
      // The earlier extremum goes first to keep time order: 3, 9, 1, 5 becomes 9, 1. In a flat
      // group both indices stay 0 and the first triple is written twice.
      const int first = lo.frame < hi.frame ? lo.frame : hi.frame;
      const int second = lo.frame < hi.frame ? hi.frame : lo.frame;
      std::memcpy(&pair[3 * c], group + static_cast<size_t>(first) * stride + 3 * c, 6);
      std::memcpy(&pair[stride + 3 * c], group + static_cast<size_t>(second) * stride + 3 * c, 6);
    }
    // Written only after all channels of the group are read, because group 0 is its own target.
    // Later targets lie before their groups, so unread frames are not overwritten.
    std::memcpy(frames + static_cast<size_t>(2 * k) * stride, pair.data(), pair.size() * 2);
  }
  return groups * 2;
}

PeakResult FindMaxPoint(const int16_t* frames, int count, int dataChannels, int c, PlanePoint oldPoint1) {
  PeakResult r;
  r.point1 = oldPoint1;
  const int stride = 3 * dataChannels;
  double best = 0;
  for (int i = 0; i < count; ++i) {
    const double x = frames[static_cast<size_t>(i) * stride + 3 * c];
    const double y = frames[static_cast<size_t>(i) * stride + 3 * c + 1];
    const double a = std::sqrt(x * x + y * y);
    // The strict test keeps the earliest of equal peaks and ignores samples at the origin.
    if (a > best) {
      best = a;
      r.point1 = {int32_t(x), int32_t(y)};
      r.frame1 = i;
      r.found = true;
    }
  }
  // Without a peak this is the phase of the old point, with amplitude 0. The angle is not folded
  // at 180 as in PhaseOfScreenVector: (-3, 4) gives 53 + 180 = 233, not -127.
  int32_t phase = -TruncAtanDeg(r.point1.y, r.point1.x);
  if (r.point1.x < 0) phase += 180;
  r.amplitudePhase = {static_cast<int32_t>(std::trunc(best / kCountsPerMv)), phase};
  return r;
}

PeakResult FindPeakToPeak(const int16_t* frames, int count, int dataChannels, int c,
                          PlanePoint oldPoint1, PlanePoint oldPoint2) {
  PeakResult r;
  r.point1 = oldPoint1;
  r.point2 = oldPoint2;
  const int stride = 3 * dataChannels;
  // The channel's points side by side: the search over all pairs then runs
  // through memory in order.
  std::vector<int32_t> xs(static_cast<size_t>(std::max(count, 0))), ys(xs.size());
  for (int i = 0; i < count; ++i) {
    xs[static_cast<size_t>(i)] = frames[static_cast<size_t>(i) * stride + 3 * c];
    ys[static_cast<size_t>(i)] = frames[static_cast<size_t>(i) * stride + 3 * c + 1];
  }
  int64_t best2 = 0;  // squared distance; integer, so ties compare exactly
  for (int i = 0; i < count; ++i) {
    const int32_t xi = xs[static_cast<size_t>(i)];
    const int32_t yi = ys[static_cast<size_t>(i)];
    // Each pair is tried once, with the earlier frame as point 1, so the time grows with the
    // square of count.
    for (int j = i; j < count; ++j) {
      const int32_t xj = xs[static_cast<size_t>(j)];
      const int32_t yj = ys[static_cast<size_t>(j)];
      // 64 bits are needed: a difference can reach 65535, whose square does not fit in int32_t.
      const int64_t dx = xj - xi, dy = yj - yi;
      const int64_t d2 = dx * dx + dy * dy;
      if (d2 > best2) {
        best2 = d2;
        r.point1 = {xi, yi};
        r.point2 = {xj, yj};
        r.frame1 = i;
        r.frame2 = j;
        r.found = true;
      }
    }
  }
  const int32_t dx = r.point2.x - r.point1.x, dy = r.point2.y - r.point1.y;
  int32_t theta = TruncAtanDeg(dy, dx);
  // The sign of dy selects the half-plane that the quotient lost: from point 1 to point 2 by (-3,
  // 4), theta -53 becomes 127 and the reported phase -127.
  if (dy < 0 && theta >= 0) theta -= 180;
  if (dy >= 0 && theta < 0) theta += 180;
  const double d = std::sqrt(double(best2));
  r.amplitudePhase = {static_cast<int32_t>(std::trunc(d / 6553.6 * 1000)), -theta};
  return r;
}

PlaneGeometry ComputePlaneGeometry(int w, int h) {
  PlaneGeometry g;
  g.plotTop = kCexTopBar;
  g.plotBottom = h - 17;
  g.axisX = w / 2;
  g.axisY = (g.plotBottom + kCexTopBar) / 2;
  g.cX = w / 2;
  g.hh = (g.plotBottom - g.plotTop) / 2;
  g.cY = g.hh + kCexTopBar;
  // Whole-pixel steps keep grid lines evenly spaced. For w = 600 and h = 449, hh is 200 and step
  // 40, so the grid spans 100 .. 500 by 32 .. 432.
  g.step = std::min(g.cX, g.hh) / 5;
  g.grid = Rect{g.cX - 5 * g.step, g.cY - 5 * g.step, g.cX + 5 * g.step, g.cY + 5 * g.step};
  return g;
}

SectorZone ComputeSectorZone(const SysConfiguration& cfg, const PlaneGeometry& g, int scale) {
  const PorogiConfiguration& p = cfg.Porogi;
  const int64_t H = g.plotBottom - g.plotTop;
  SectorZone z;
  z.gridRadius = 10.0 * g.step;
  z.r1 = double(p.Radius) * double(H) * scale / 10000;
  z.r2 = double(p.Radius2) * double(H) * scale / 10000;
  // r2 must be settled first, since a missing inner radius copies it. Without Radius2 the zone
  // reaches gridRadius, twice the grid's half width.
  if (p.Radius2 == 0) z.r2 = z.gridRadius;
  if (p.Radius == 0) z.r1 = z.r2;
  z.a1 = static_cast<double>(p.FirstAngle) - p.LastAngle;
  z.a2 = static_cast<double>(p.FirstAngle) + p.LastAngle;
  z.a3 = z.a1 + 180;
  z.a4 = z.a2 + 180;
  z.inverse = p.bInv != 0;
  return z;
}

PlanePoint PointOnCircle(double r, double a, int cX, int cY) {
  const double rad = a * kPi / 180;
  // Y is subtracted because pixels grow downwards: radius 100 at 45 degrees around (300, 232)
  // gives (370, 162).
  return {static_cast<int32_t>(std::trunc(r * std::cos(rad) + cX)),
          cY - static_cast<int32_t>(std::trunc(r * std::sin(rad)))};
}

ProjectionBoxes ComputeProjectionBoxes(const SysConfiguration& cfg, const PlaneGeometry& g,
                                       int clientHeight, int scale) {
  const PorogiConfiguration& p = cfg.Porogi;
  auto px = [&](int32_t t) {
    return ValueToPixels(ThresholdCountsClamped(t), clientHeight, scale);
  };
  // One pair of sides: centre -+ the threshold in pixels, or the given pair
  // when the threshold is 0.
  auto sides = [&](int32_t threshold, int centre, int32_t& low, int32_t& high, int32_t otherLow,
                   int32_t otherHigh) {
    if (threshold != 0) {
      low = centre - px(threshold);
      high = centre + px(threshold);
    } else {
      low = otherLow;
      high = otherHigh;
    }
  };
  ProjectionBoxes b;
  // Box 2 comes first because box 1 borrows its sides where a first threshold is 0. With PrPorogX
  // alone set, box 1 is narrowed across and keeps the grid's top and bottom.
  sides(p.PrPorogX2, g.cX, b.box2.left, b.box2.right, g.grid.left, g.grid.right);
  sides(p.PrPorogY2, g.cY, b.box2.top, b.box2.bottom, g.grid.top, g.grid.bottom);
  sides(p.PrPorogX, g.cX, b.box1.left, b.box1.right, b.box2.left, b.box2.right);
  sides(p.PrPorogY, g.cY, b.box1.top, b.box1.bottom, b.box2.top, b.box2.bottom);
  return b;
}

std::vector<DisplayWindow> RedrawOrder(int kind) {
  using W = DisplayWindow;
  switch (kind) {
    case 0: return {W::TimeSweep, W::Cex1, W::Fragment, W::BarChart, W::Gap};
    case 1: return {W::Cex1};
    case 2: return {W::Cex2};
    case 3: return {W::Cex3};
    case 4: return {W::Cex4};
    case 5: return {W::TimeSweep};
    case 6: return {W::Fragment};
    case 7: return {W::BarChart};
    case 8: return {W::Gap};
    // An unknown kind names no window, so a caller looping over the result redraws nothing.
    default: return {};
  }
}

}  // namespace vz
