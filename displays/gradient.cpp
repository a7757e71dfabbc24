#include "displays/gradient.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

namespace {

struct Key {
  double pos;
  COLORREF colour;
};

int R(COLORREF c) { return static_cast<int>(c & 0xFF); }
int G(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
int B(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

COLORREF Rgb(double r, double g, double b) {
  // Rounded to nearest, half away from zero, held within 0 .. 255; a value
  // that is not a number gives 0.
  auto ch = [](double v) -> COLORREF {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<COLORREF>(v + 0.5);
  };
  return ch(r) | (ch(g) << 8) | (ch(b) << 16);
}

// Where a peg stands for the colour maths: within 0.0 .. 1.0, a position
// that is not a number at 0.0.
double Placed(float position) {
  return std::isnan(position) ? 0.0 : std::clamp(static_cast<double>(position), 0.0, 1.0);
}

COLORREF Lerp(COLORREF a, COLORREF b, double t) {
  return Rgb(R(a) + (R(b) - R(a)) * t, G(a) + (G(b) - G(a)) * t, B(a) + (B(b) - B(a)) * t);
}

struct Hsl {
  double h, s, l;  // h in degrees 0 .. 360, s and l 0 .. 1
};

Hsl ToHsl(COLORREF c) {
  const double r = R(c) / 255.0, g = G(c) / 255.0, b = B(c) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  Hsl out{0.0, 0.0, (mx + mn) / 2.0};
  const double d = mx - mn;
  if (d <= 0.0) return out;
  out.s = out.l > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
  double h;
  if (mx == r)
    h = (g - b) / d + (g < b ? 6.0 : 0.0);
  else if (mx == g)
    h = (b - r) / d + 2.0;
  else
    h = (r - g) / d + 4.0;
  out.h = h * 60.0;
  return out;
}

double HueToRgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

COLORREF FromHsl(Hsl c) {
  double h = c.h;
  // A blend leaves the hue at most one turn outside 0 .. 360.
  if (h < 0.0)
    h += 360.0;
  else if (h >= 360.0)
    h -= 360.0;
  if (!(h >= 0.0 && h < 360.0)) {  // fmod gives a hue within a turn back unchanged
    h = std::fmod(h, 360.0);
    if (h < 0) h += 360.0;
  }
  if (c.s <= 0.0) return Rgb(c.l * 255, c.l * 255, c.l * 255);
  const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
  const double p = 2 * c.l - q;
  const double hh = h / 360.0;
  return Rgb(HueToRgb(p, q, hh + 1.0 / 3) * 255, HueToRgb(p, q, hh) * 255,
             HueToRgb(p, q, hh - 1.0 / 3) * 255);
}

// Hue blend in HSL space; `direction` +1 clockwise (rising hue), -1
// anticlockwise, 0 the shorter way, 2 the longer way.
COLORREF HslMix(const Hsl& ha, const Hsl& hb, double t, int direction) {
  double dh = hb.h - ha.h;  // -360 .. 360
  switch (direction) {
    case 1:
      if (dh < 0) dh += 360.0;
      break;
    case -1:
      if (dh > 0) dh -= 360.0;
      break;
    case 0:
      if (dh > 180.0) dh -= 360.0;
      if (dh < -180.0) dh += 360.0;
      break;
    default:
      if (dh >= 0 && dh < 180.0) dh -= 360.0;
      else if (dh < 0 && dh > -180.0) dh += 360.0;
      break;
  }
  return FromHsl({ha.h + dh * t, ha.s + (hb.s - ha.s) * t, ha.l + (hb.l - ha.l) * t});
}

COLORREF HslBlend(COLORREF a, COLORREF b, double t, int direction) {
  return HslMix(ToHsl(a), ToHsl(b), t, direction);
}

// The direction of an HSL method, or 3 for the other methods.
int HslDirection(uint32_t method) {
  switch (method) {
    case CGradient::HslClockwise: return 1;
    case CGradient::HslAnticlockwise: return -1;
    case CGradient::HslShortest: return 0;
    case CGradient::HslLongest: return 2;
    default: return 3;
  }
}

}  // namespace

namespace {

// The indices of the pegs stably ordered by where the colour maths places
// them, in linear time: a radix sort on the bits of the placed position
// (within 0.0 .. 1.0, where the bits of a float order as its value does).
std::vector<uint32_t> StableOrderByPlace(const std::vector<CPeg>& pegs) {
  const size_t n = pegs.size();
  std::vector<uint32_t> key(n);
  for (size_t i = 0; i < n; ++i) {
    const float f = static_cast<float>(Placed(pegs[i].position));
    key[i] = f == 0.0f ? 0u : std::bit_cast<uint32_t>(f);
  }
  std::vector<uint32_t> order(n), next(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  std::vector<uint32_t> count(65537);
  for (int shift : {0, 16}) {
    std::fill(count.begin(), count.end(), 0u);
    for (uint32_t i : order) ++count[((key[i] >> shift) & 0xFFFF) + 1];
    for (size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
    for (uint32_t i : order) next[count[(key[i] >> shift) & 0xFFFF]++] = i;
    order.swap(next);
  }
  return order;
}

}  // namespace

std::string_view CGradient::MethodName(uint32_t method) {
  static constexpr std::array<std::string_view, kMethodCount> names = {
      "Линейная",          "Границы от начала",         "Усреднение границ",
      "Границы от конца",  "Косинус",                   "Смешивание по часовой",
      "Смешивание против часовой", "Короткое смешивание", "Длиное смешивание",
      "Обратное смешивание"};
  return method < kMethodCount ? names[method] : std::string_view{};
}

int CGradient::AddPeg(COLORREF colour, float position) {
  if (!(position >= 0.0f)) position = 0.0f;  // also NaN
  if (position > 1.0f) position = 1.0f;
  const int id = nextId_++;
  // After the last peg at the same or a smaller position: a stable insertion
  // (the pegs of a file may stand in any order).
  auto at = pegs_.begin();
  for (auto it = pegs_.begin(); it != pegs_.end(); ++it)
    if (!(position < it->position)) at = it + 1;
  const auto index = at - pegs_.begin();
  pegs_.insert(at, CPeg{colour, position, id});
  return static_cast<int>(index);
}

bool CGradient::RemovePeg(int index) {
  if (index < 0 || index >= PegCount()) return false;
  pegs_.erase(pegs_.begin() + index);
  return true;
}

void CGradient::SetPegs(const std::vector<CPeg>& pegs) {
  // Kept in the stored order, so that the scheme is written back as it was
  // read; the colour maths sorts the pegs by position for itself.
  pegs_ = pegs;
  for (auto& p : pegs_) p.id = nextId_++;
}

namespace {

// The keys of a scheme for the colour maths: start, the pegs by position
// (stably, so pegs at one position keep their order), end.
std::vector<Key> SortedKeys(COLORREF start, const std::vector<CPeg>& pegs, COLORREF end) {
  std::vector<Key> keys;
  keys.reserve(pegs.size() + 2);
  keys.push_back({0.0, start});
  for (const CPeg& peg : pegs) keys.push_back({Placed(peg.position), peg.colour});
  auto byPos = [](const Key& a, const Key& b) { return a.pos < b.pos; };
  if (!std::is_sorted(keys.begin() + 1, keys.end(), byPos)) {
    const std::vector<uint32_t> order = StableOrderByPlace(pegs);
    for (size_t i = 0; i < order.size(); ++i) keys[i + 1] = {Placed(pegs[order[i]].position), pegs[order[i]].colour};
  }
  keys.push_back({1.0, end});
  return keys;
}

// For each key index m (0 .. n - 2) the segment a position at or after key
// m and before key m + 1 falls in: the last segment of nonzero length that
// starts at or before key m, or -1 when there is none.
std::vector<int> SegmentsUpTo(const std::vector<Key>& keys) {
  std::vector<int> seg(keys.size() > 1 ? keys.size() - 1 : 0, -1);
  int last = -1;
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    if (keys[i].pos < keys[i + 1].pos) last = static_cast<int>(i);
    seg[i] = last;
  }
  return seg;
}

}  // namespace

double CGradient::Quantised(double position) const {
  double p = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.0;
  if (quantization_ >= 1) {
    const double q = quantization_;
    const double band = std::min(std::floor(p * q), q - 1.0);
    p = (band + 0.5) / q;
  }
  return p;
}

COLORREF CGradient::Blend(COLORREF from, COLORREF to, double t) const {
  switch (method_) {
    case Linear: return Lerp(from, to, t);
    case FlatStart: return t < 1.0 ? from : to;
    case FlatMid: return t < 0.5 ? from : to;
    case FlatEnd: return t > 0.0 ? to : from;
    case Cosine: return Lerp(from, to, (1.0 - std::cos(t * M_PI)) / 2.0);
    case HslClockwise: return HslBlend(from, to, t, 1);
    case HslAnticlockwise: return HslBlend(from, to, t, -1);
    case HslShortest: return HslBlend(from, to, t, 0);
    case HslLongest: return HslBlend(from, to, t, 2);
    case Reverse: return Lerp(to, from, t);
    default: return Lerp(from, to, t);
  }
}

// Keys: start, pegs by position, end. The segment is the last one of
// nonzero length that starts at or before p.
COLORREF CGradient::ColourAt(double position) const {
  const double p = Quantised(position);
  const std::vector<Key> keys = SortedKeys(start_, pegs_, end_);
  const std::vector<int> seg = SegmentsUpTo(keys);
  // Keys at or before p, then the last key index a segment may start at.
  const auto after = std::upper_bound(keys.begin(), keys.end(), p,
                                      [](double v, const Key& k) { return v < k.pos; });
  const std::ptrdiff_t atOrBefore = after - keys.begin();
  if (atOrBefore == 0) return keys.front().colour;
  const size_t m = std::min<size_t>(static_cast<size_t>(atOrBefore - 1), keys.size() - 2);
  const int i = seg[m];
  if (i < 0) return keys.front().colour;
  const Key& a = keys[static_cast<size_t>(i)];
  const Key& b = keys[static_cast<size_t>(i) + 1];
  return Blend(a.colour, b.colour, std::clamp((p - a.pos) / (b.pos - a.pos), 0.0, 1.0));
}

// One pass over the sorted keys: the positions of the entries only grow, so
// the key index only moves forward.
void CGradient::MakeEntries(COLORREF* table, int n) const {
  if (!table || n <= 0) return;
  const std::vector<Key> keys = SortedKeys(start_, pegs_, end_);
  const std::vector<int> seg = SegmentsUpTo(keys);
  // The HSL methods convert each key once, not once per entry.
  const int direction = HslDirection(method_);
  // Only the keys of segments an entry falls in are converted.
  std::vector<Hsl> hsl;
  std::vector<uint8_t> converted;
  if (direction != 3) {
    hsl.resize(keys.size());
    converted.assign(keys.size(), 0);
  }
  auto hslOf = [&](size_t k) -> const Hsl& {
    if (!converted[k]) {
      hsl[k] = ToHsl(keys[k].colour);
      converted[k] = 1;
    }
    return hsl[k];
  };
  size_t atOrBefore = 0;
  for (int e = 0; e < n; ++e) {
    const double p = Quantised(n == 1 ? 0.0 : static_cast<double>(e) / (n - 1));
    while (atOrBefore < keys.size() && keys[atOrBefore].pos <= p) ++atOrBefore;
    int i = -1;
    if (atOrBefore > 0) i = seg[std::min(atOrBefore - 1, keys.size() - 2)];
    if (i < 0) {
      table[e] = keys.front().colour;
      continue;
    }
    const size_t k = static_cast<size_t>(i);
    const Key& a = keys[k];
    const Key& b = keys[k + 1];
    const double t = std::clamp((p - a.pos) / (b.pos - a.pos), 0.0, 1.0);
    table[e] = direction != 3 ? HslMix(hslOf(k), hslOf(k + 1), t, direction) : Blend(a.colour, b.colour, t);
  }
  if (useBackground_) table[0] = background_;
}

bool CGradient::operator==(const CGradient& o) const {
  if (background_ != o.background_ || start_ != o.start_ || end_ != o.end_ ||
      useBackground_ != o.useBackground_ || quantization_ != o.quantization_ ||
      method_ != o.method_ || pegs_.size() != o.pegs_.size())
    return false;
  for (size_t i = 0; i < pegs_.size(); ++i)
    if (pegs_[i].colour != o.pegs_[i].colour ||
        std::bit_cast<uint32_t>(pegs_[i].position) != std::bit_cast<uint32_t>(o.pegs_[i].position))
      return false;
  return true;
}
