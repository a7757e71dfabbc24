#pragma once
// SweepRaster: one-pixel lines, points and exclusive-or lines drawn straight
// into a canvas's pixels, clipped, with an origin. Shared by the time sweep
// and the fragment window.
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vz {

// The traces are drawn straight into the canvas's pixels: a paint draws
// thousands of lines of one or a few pixels, where a painter call per line
// would cost more than the whole drawing.
class SweepRaster {
 public:
  SweepRaster(QImage& img, int ox, int oy, const QRect& clip)
      : bits_(img.bits()), bpl_(img.bytesPerLine()), ox_(ox), oy_(oy) {
    const QRect c = clip & img.rect();
    l_ = c.left();
    t_ = c.top();
    r_ = c.right();
    b_ = c.bottom();
  }
  QRgb* Row(int y) { return reinterpret_cast<QRgb*>(bits_ + static_cast<ptrdiff_t>(y) * bpl_); }
  void Point(int x, int y, QRgb c) {
    x += ox_;
    y += oy_;
    if (x >= l_ && x <= r_ && y >= t_ && y <= b_) Row(y)[x] = c;
  }
  // A line with both end points, as a one-pixel pen draws it.
  void Line(int x0, int y0, int x1, int y1, QRgb c) {
    if (x0 == x1) {
      if (y0 > y1) std::swap(y0, y1);
      const int x = x0 + ox_;
      if (x < l_ || x > r_) return;
      const int from = std::max(y0 + oy_, t_), to = std::min(y1 + oy_, b_);
      for (int y = from; y <= to; ++y) Row(y)[x] = c;
      return;
    }
    if (y0 == y1) {
      if (x0 > x1) std::swap(x0, x1);
      const int y = y0 + oy_;
      if (y < t_ || y > b_) return;
      QRgb* row = Row(y);
      const int from = std::max(x0 + ox_, l_), to = std::min(x1 + ox_, r_);
      for (int x = from; x <= to; ++x) row[x] = c;
      return;
    }
    // Clamp far ends into a band around the clip so the walk stays short.
    const int lo = t_ - oy_ - 2, hi = b_ - oy_ + 2;
    y0 = std::clamp(y0, lo, hi);
    y1 = std::clamp(y1, lo, hi);
    if (x1 - x0 == 1 || x0 - x1 == 1) {
      // One column over: the walk below leaves the first (d - 1) / 2 + 1
      // rows in the start column and the rest in the end one.
      if (y0 == y1) {
        Point(x0, y0, c);
        Point(x1, y1, c);
        return;
      }
      const int sy = y0 < y1 ? 1 : -1;
      const int split = y0 + sy * ((std::abs(y1 - y0) - 1) / 2);
      Column(x0, y0, split, c);
      Column(x1, split + sy, y1, c);
      return;
    }
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Point(x0, y0, c);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
  // The pixels of column x from row y0 to row y1, both included.
  void Column(int x, int y0, int y1, QRgb c) {
    x += ox_;
    if (x < l_ || x > r_) return;
    if (y0 > y1) std::swap(y0, y1);
    const int from = std::max(y0 + oy_, t_), to = std::min(y1 + oy_, b_);
    if (from > to) return;
    uchar* p = bits_ + static_cast<ptrdiff_t>(from) * bpl_ + static_cast<ptrdiff_t>(x) * 4;
    for (int y = from; y <= to; ++y, p += bpl_) *reinterpret_cast<QRgb*>(p) = c;
  }
  // Every other pixel of a horizontal line (a dotted one-pixel pen).
  void DottedHLine(int x0, int x1, int y, QRgb c) {
    for (int x = x0; x <= x1; x += 2) Point(x, y, c);
  }
  // A vertical line combined by exclusive or, `width` pixels wide and centred,
  // or dotted.
  void XorVLine(int x, int y0, int y1, QRgb c, int width, bool dotted) {
    if (y0 > y1) std::swap(y0, y1);
    for (int dx = -(width / 2); dx <= width / 2; ++dx) {
      const int px = x + dx + ox_;
      if (px < l_ || px > r_) continue;
      for (int y = std::max(y0 + oy_, t_); y <= std::min(y1 + oy_, b_); ++y) {
        if (dotted && ((y - oy_ - y0) & 1)) continue;
        QRgb& d = Row(y)[px];
        d = 0xFF000000u | ((d ^ c) & 0xFFFFFFu);
      }
    }
  }

 private:
  uchar* bits_;
  qsizetype bpl_;
  int ox_, oy_;
  int l_ = 0, t_ = 0, r_ = -1, b_ = -1;
};
}  // namespace vz
