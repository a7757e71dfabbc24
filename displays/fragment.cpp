/*
 * Handles the fragment marker, chooses how a span of frames maps to columns, keeps a bounded run
 * of recent frames and thins groups of frames to two each. The caller owns the state: a SubMarker
 * passes through hit test, drag and placement, a vector and its frame count through the history
 * functions. The decimation loops both end in PutExtremes and must pick the same frames.
 */
#include "displays/fragment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <climits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vz {

namespace {
bool Near(int x, int32_t line) { return line + 25 < x && x < line + 35; }
}  // namespace

SubMarkerGrab SubMarkerHitTest(const SubMarker& m, int x) {
  if (Near(x, m.pos)) return SubMarkerGrab::Centre;
  if (Near(x, m.pos + m.halfWidth) || Near(x, m.pos - m.halfWidth)) return SubMarkerGrab::Edge;
  return SubMarkerGrab::None;
}

bool SubMarkerDrag(SubMarker& m, SubMarkerGrab mode, int x, int y, int clientRight) {
  if (mode == SubMarkerGrab::None || y < 35) return false;
  if (mode == SubMarkerGrab::Centre) {
    // No limit is applied here; PlaceSubMarker is what pulls an outlying centre back onto the
    // plot.
    m.pos = x - 30;
    return true;
  }
  if (x >= clientRight - 40 || x <= 30 || std::abs(x - 30 - m.pos) <= 10) return false;
  m.halfWidth = std::abs(m.pos - (x - 30));
  return true;
}

void PlaceSubMarker(SubMarker& m, int right) {
  if (m.pos == 0) {
    m.pos = right / 2;
    m.halfWidth = 50;
  }
  // The marker and both its edges stay on the plot, left of the read-out
  // strip: in a plot narrower than the marker the marker is made narrower.
  const int plot = std::max(0, right - 41);
  // Width first, then centre: once twice the half width fits, the last cap cannot push the centre
  // below the half width. With right = 101 the plot is 60, so half width and centre both fall from
  // 50 to 30.
  if (2 * m.halfWidth > plot) m.halfWidth = plot / 2;
  m.halfWidth = std::max(m.halfWidth, 0);
  m.pos = std::max(m.pos, m.halfWidth);
  m.pos = std::min(m.pos, plot - m.halfWidth);
}

FragmentScale AnalysisScale(int64_t frames, int width) {
  FragmentScale r;
  if (width <= 70 || frames <= 0) return r;
  r.draw = true;
  // The width check keeps the divisor positive. A width of 1060 gives k = 5 for 5000 frames; 500
  // frames give k = 0 and s = 990 / 500 = 1.98.
  const int64_t k = frames / (width - 60);
  r.k = static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX));
  r.s = r.k >= 1 ? 1.0 : static_cast<double>(width - 70) / static_cast<double>(frames);
  return r;
}

int32_t AnalysisScrollLimit(int64_t n, int32_t k) {
  if (k <= 0 || n <= 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>(n / (2 * int64_t{k}), INT32_MAX));
}

int64_t PeakMarkIndex(int32_t p, int32_t fragmentCompression, int32_t planeCompression, double s,
                      int32_t scrollPos, const SubMarker& m) {
  const double a = std::max(1, fragmentCompression), b = std::max(1, planeCompression);
  // Rescales p from the plane's compression to the fragment's: p = 100 with fragment 2 and plane 4
  // is 100 / 0.5 = 200.
  int64_t index = static_cast<int64_t>(std::trunc(p / (a / b)));
  // At 1.0 a pixel is a frame, so the marker's left edge adds directly; when stretched, edge 100
  // at s = 2 adds 50 frames. The negated test below also catches a NaN.
  if (s == 1.0) return index + scrollPos + m.pos - m.halfWidth;
  if (!(s > 0.0)) return index;
  return static_cast<int64_t>(std::trunc((m.pos - m.halfWidth) / s + static_cast<double>(index)));
}

int FragmentLevel(int32_t t1x, int32_t t1y, int32_t t2x, int32_t t2y, int32_t x, int32_t y) {
  auto level = [](int32_t t1, int32_t t2, int32_t v) {
    const int64_t a = std::abs(int64_t{v});
    // The second threshold is tested first, so it decides even when t1 is 0 or larger than t2.
    if (t2 > 0 && a > t2) return 2;
    if (t1 > 0 && a > t1) return 1;
    return 0;
  };
  return std::max(level(t1x, t2x, x), level(t1y, t2y, y));
}

void AppendHistory(std::vector<int16_t>& history, int& frames, const int16_t* add, int n, int stride,
                   int capacityValues) {
  if (stride <= 0 || n <= 0) return;
  // Whole frames only: 135168 values at a stride of 48 hold 2816. add must not point into history,
  // which changes while add is read.
  const int capacity = capacityValues / stride;
  if (capacity <= 0) return;
  if (n >= capacity) {
    // Only the newest frames of the block fit.
    history.assign(add + static_cast<size_t>(n - capacity) * stride, add + static_cast<size_t>(n) * stride);
    frames = capacity;
    return;
  }
  history.resize(static_cast<size_t>(frames) * stride);
  // n is below capacity here, so drop never exceeds the frames held. Capacity 100 with 90 held and
  // 20 new drops 10, leaving 80 plus 20.
  const int drop = std::max(0, frames + n - capacity);
  if (drop > 0) {
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(drop) * stride);
    frames -= drop;
  }
  history.insert(history.end(), add, add + static_cast<size_t>(n) * stride);
  frames += n;
}

int ShiftHistory(std::vector<int16_t>& history, int frames, const int16_t* add, int n, int stride) {
  if (frames <= 0 || n <= 0 || stride <= 0) return 0;
  history.resize(static_cast<size_t>(frames) * stride);
  if (frames > n) {
    // The ranges may overlap, hence memmove. With 10 frames and 3 new, frames 3 to 9 move to 0 to
    // 6 and the new ones fill 7 to 9.
    std::memmove(history.data(), history.data() + static_cast<size_t>(n) * stride,
                 static_cast<size_t>(frames - n) * stride * sizeof(int16_t));
    std::memcpy(history.data() + static_cast<size_t>(frames - n) * stride, add,
                static_cast<size_t>(n) * stride * sizeof(int16_t));
    return n;
  }
  std::memcpy(history.data(), add, static_cast<size_t>(frames) * stride * sizeof(int16_t));
  return frames;
}

namespace {

// The frames of one channel's extremes in a group, as frame indexes.
struct Extremes {
  // The zeros matter: DecimateGroupsAny seeds its extremes from frame 0 and writes an index only
  // when a later frame beats it.
  size_t hiAt = 0, loAt = 0;
};

// A channel's three values are copied together from one frame, but the channels of an output row
// may come from different frames.
void PutExtremes(const int16_t* p, size_t L, int channels, const Extremes* e, int16_t* out) {
  for (int c = 0; c < channels; ++c) {
    const bool minFirst = e[c].loAt < e[c].hiAt;
    const int16_t* a = p + (minFirst ? e[c].loAt : e[c].hiAt) * L + 3 * c;
    const int16_t* b = p + (minFirst ? e[c].hiAt : e[c].loAt) * L + 3 * c;
    std::memcpy(out + 3 * c, a, 3 * sizeof(int16_t));
    std::memcpy(out + L + 3 * c, b, 3 * sizeof(int16_t));
  }
}

#if defined(__SSE2__)
// Sixteen channels: the frame's 48 values in six vectors of eight. The
// largest and smallest value of every lane is taken per block of 16 frames
// and over the group; the earliest frame of a channel's extreme is then
// looked for in the first block that holds it.
void DecimateGroups16(const int16_t* frames, size_t groups, size_t group, int16_t* out) {
  constexpr size_t L = 48, B = 16;
  auto load = [](const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto store = [](int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  // Rounded up: a group of 40 frames makes blocks of 16, 16 and 8, and n below stops the last one
  // at the group's end.
  const size_t blocks = (group + B - 1) / B;
  std::vector<int16_t> blockHi(blocks * L), blockLo(blocks * L);
  for (size_t g = 0; g < groups; ++g, out += 2 * L) {
    const int16_t* p = frames + g * group * L;
    for (size_t b = 0; b < blocks; ++b) {
      const int16_t* q = p + b * B * L;
      const size_t n = std::min(B, group - b * B);
      __m128i h0 = load(q), h1 = load(q + 8), h2 = load(q + 16), h3 = load(q + 24), h4 = load(q + 32),
              h5 = load(q + 40);
      __m128i l0 = h0, l1 = h1, l2 = h2, l3 = h3, l4 = h4, l5 = h5;
      for (size_t f = 1; f < n; ++f) {
        const int16_t* r = q + f * L;
        const __m128i x0 = load(r), x1 = load(r + 8), x2 = load(r + 16), x3 = load(r + 24), x4 = load(r + 32),
                      x5 = load(r + 40);
        h0 = _mm_max_epi16(h0, x0), h1 = _mm_max_epi16(h1, x1), h2 = _mm_max_epi16(h2, x2);
        h3 = _mm_max_epi16(h3, x3), h4 = _mm_max_epi16(h4, x4), h5 = _mm_max_epi16(h5, x5);
        l0 = _mm_min_epi16(l0, x0), l1 = _mm_min_epi16(l1, x1), l2 = _mm_min_epi16(l2, x2);
        l3 = _mm_min_epi16(l3, x3), l4 = _mm_min_epi16(l4, x4), l5 = _mm_min_epi16(l5, x5);
      }
      int16_t* bh = blockHi.data() + b * L;
      int16_t* bl = blockLo.data() + b * L;
      store(bh, h0), store(bh + 8, h1), store(bh + 16, h2), store(bh + 24, h3), store(bh + 32, h4);
      store(bh + 40, h5);
      store(bl, l0), store(bl + 8, l1), store(bl + 16, l2), store(bl + 24, l3), store(bl + 32, l4);
      store(bl + 40, l5);
    }
    Extremes e[16];
    for (int c = 0; c < 16; ++c) {
      const size_t y = 3 * static_cast<size_t>(c) + 1;
      int16_t hi = blockHi[y], lo = blockLo[y];
      size_t hiBlock = 0, loBlock = 0;
      for (size_t b = 1; b < blocks; ++b) {
        if (blockHi[b * L + y] > hi) hi = blockHi[b * L + y], hiBlock = b;
        if (blockLo[b * L + y] < lo) lo = blockLo[b * L + y], loBlock = b;
      }
      // The scan needs no end test, since hi was taken from this very block and must be met there.
      size_t f = hiBlock * B;
      while (p[f * L + y] != hi) ++f;
      e[c].hiAt = f;
      f = loBlock * B;
      while (p[f * L + y] != lo) ++f;
      e[c].loAt = f;
    }
    PutExtremes(p, L, 16, e, out);
  }
}
#endif

// Any channel count, one value at a time.
void DecimateGroupsAny(const int16_t* frames, size_t groups, int channels, size_t group, int16_t* out) {
  const size_t L = 3 * static_cast<size_t>(channels);
  for (size_t g = 0; g < groups; ++g, out += 2 * L) {
    const int16_t* p = frames + g * group * L;
    Extremes e[16];
    for (int c = 0; c < channels; ++c) {
      const size_t y = 3 * static_cast<size_t>(c) + 1;
      int16_t hi = p[y], lo = p[y];
      for (size_t f = 1; f < group; ++f) {
        const int16_t v = p[f * L + y];
        if (v > hi) {
          hi = v;
          e[c].hiAt = f;
        }
        if (v < lo) {
          lo = v;
          e[c].loAt = f;
        }
      }
    }
    PutExtremes(p, L, channels, e, out);
  }
}

}  // namespace

void DecimateWholeGroups(const int16_t* frames, size_t groups, int channels, int compression,
                         std::vector<int16_t>& out) {
  channels = std::clamp(channels, 1, 16);
  const size_t group = 2 * static_cast<size_t>(std::max(1, compression));
  const size_t L = 3 * static_cast<size_t>(channels);
  if (groups == 0) return;
  // Copied as they are: the search for extremes would repeat the first frame's values for a
  // channel whose two Y are equal.
  if (group == 2) {
    out.insert(out.end(), frames, frames + groups * group * L);
    return;
  }
  // An offset outlives the resize, which may move the storage, so frames must not point into out.
  // Compression 5 with 3 groups reads 30 frames and appends 6.
  const size_t at = out.size();
  out.resize(at + groups * 2 * L);
#if defined(__SSE2__)
  if (channels == 16) {
    DecimateGroups16(frames, groups, group, out.data() + at);
    return;
  }
#endif
  DecimateGroupsAny(frames, groups, channels, group, out.data() + at);
}

}  // namespace vz
