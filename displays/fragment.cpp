#include "displays/fragment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <climits>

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
  m.pos = std::max(m.pos, m.halfWidth);
  m.pos = std::min(m.pos, right - m.halfWidth - 41);
}

FragmentScale AnalysisScale(int64_t frames, int width) {
  FragmentScale r;
  if (width <= 70 || frames <= 0) return r;
  r.draw = true;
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
  int64_t index = static_cast<int64_t>(std::trunc(p / (a / b)));
  if (s == 1.0) return index + scrollPos + m.pos - m.halfWidth;
  if (!(s > 0.0)) return index;
  return static_cast<int64_t>(std::trunc((m.pos - m.halfWidth) / s + static_cast<double>(index)));
}

int FragmentLevel(int32_t t1x, int32_t t1y, int32_t t2x, int32_t t2y, int32_t x, int32_t y) {
  auto level = [](int32_t t1, int32_t t2, int32_t v) {
    const int64_t a = std::abs(int64_t{v});
    if (t2 > 0 && a > t2) return 2;
    if (t1 > 0 && a > t1) return 1;
    return 0;
  };
  return std::max(level(t1x, t2x, x), level(t1y, t2y, y));
}

void AppendHistory(std::vector<int16_t>& history, int& frames, const int16_t* add, int n, int stride,
                   int capacityValues) {
  if (stride <= 0 || n <= 0) return;
  const int capacity = capacityValues / stride;
  if (capacity <= 0) return;
  if (n >= capacity) {
    // Only the newest frames of the block fit.
    history.assign(add + static_cast<size_t>(n - capacity) * stride, add + static_cast<size_t>(n) * stride);
    frames = capacity;
    return;
  }
  history.resize(static_cast<size_t>(frames) * stride);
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
    std::memmove(history.data(), history.data() + static_cast<size_t>(n) * stride,
                 static_cast<size_t>(frames - n) * stride * sizeof(int16_t));
    std::memcpy(history.data() + static_cast<size_t>(frames - n) * stride, add,
                static_cast<size_t>(n) * stride * sizeof(int16_t));
    return n;
  }
  std::memcpy(history.data(), add, static_cast<size_t>(frames) * stride * sizeof(int16_t));
  return frames;
}

}  // namespace vz
