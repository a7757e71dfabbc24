#pragma once
// SweepRaster: one-pixel lines, points and exclusive-or lines drawn straight
// into a canvas's pixels, clipped, with an origin. Shared by the time sweep
// and the fragment window.
#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "displays/timesweep.h"

namespace vz {

// n pixels of one colour from p: sixteen at a time where it can (a plain
// loop stores one pixel a cycle).
inline void FillPixels(QRgb* p, size_t n, QRgb c) {
  QRgb block[16];
  std::fill(block, block + 16, c);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) std::memcpy(p + i, block, sizeof block);
  for (; i < n; ++i) p[i] = c;
}

// A rectangle of one opaque colour, clipped to the image: the pixels that a
// painter's fillRect of that colour gives, written directly (a painter hands
// large fills to its thread pool, whose wake-ups cost more than the fill).
inline void FillSolid(QImage& img, const QRect& r, QRgb c) {
  const QRect a = r & img.rect();
  if (a.isEmpty()) return;
  c |= 0xFF000000u;
  for (int y = a.top(); y <= a.bottom(); ++y) {
    FillPixels(reinterpret_cast<QRgb*>(img.scanLine(y)) + a.left(), static_cast<size_t>(a.width()), c);
  }
}

// A painter's fillRect of an opaque colour; on an image without a clip or
// a transform written directly (FillSolid).
inline void FillOpaque(QPainter& p, const QRect& r, const QColor& c) {
  QPaintDevice* device = p.device();
  if (device && device->devType() == QInternal::Image && !p.hasClipping() && p.transform().isIdentity() &&
      c.alpha() == 255 && r.width() >= 0 && r.height() >= 0) {
    FillSolid(*static_cast<QImage*>(device), r, c.rgb());
    return;
  }
  p.fillRect(r, c);
}

// Copies the part `r` of a canvas to where a window's painter draws, in
// bands of at most 64 rows: a painter hands a copy of more rows to its
// thread pool, whose wake-ups cost more than the copy itself.
inline void BlitCanvas(QPainter& p, const QImage& canvas, const QRect& r) {
  const QRect a = r & canvas.rect();
  for (int y = a.top(); y <= a.bottom(); y += 64)
    p.drawImage(QPoint(a.left(), y), canvas, QRect(a.left(), y, a.width(), std::min(64, a.bottom() - y + 1)));
}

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
  // From now on every pixel written on the rows first, first + step, ...
  // (`count` of them, image coordinates) is noted: cover[k x stride + x] = 1
  // for a pixel at column x of the k-th of these rows.
  void WatchRows(int first, int step, int count, uint8_t* cover, int stride) {
    wFirst_ = first;
    wStep_ = std::max(step, 1);
    wCount_ = count;
    cover_ = count > 0 ? cover : nullptr;
    coverStride_ = stride;
    // For each image row, the first watched row at or below it.
    next_.assign(static_cast<size_t>(std::max(b_ + 2, 1)), count);
    for (int y = b_ + 1, k = count; y >= 0; --y) {
      while (k > 0 && wFirst_ + (k - 1) * wStep_ >= y) --k;
      if (y <= b_ + 1) next_[static_cast<size_t>(y)] = k;
    }
  }
  [[gnu::always_inline]] void Point(int x, int y, QRgb c) {
    x += ox_;
    y += oy_;
    if (x >= l_ && x <= r_ && y >= t_ && y <= b_) {
      Row(y)[x] = c;
      if (cover_) Note(x, y, y);
    }
  }
  // A line with both end points, as a one-pixel pen draws it.
  void Line(int x0, int y0, int x1, int y1, QRgb c) {
    if (x0 == x1) {
      if (y0 > y1) std::swap(y0, y1);
      const int x = x0 + ox_;
      if (x < l_ || x > r_) return;
      const int from = std::max(y0 + oy_, t_), to = std::min(y1 + oy_, b_);
      for (int y = from; y <= to; ++y) Row(y)[x] = c;
      if (cover_) Note(x, from, to);
      return;
    }
    if (y0 == y1) {
      if (x0 > x1) std::swap(x0, x1);
      const int y = y0 + oy_;
      if (y < t_ || y > b_) return;
      QRgb* row = Row(y);
      const int from = std::max(x0 + ox_, l_), to = std::min(x1 + ox_, r_);
      for (int x = from; x <= to; ++x) row[x] = c;
      if (cover_)
        for (int x = from; x <= to; ++x) Note(x, y, y);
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
  // The segment from (x - 1, y0) to (x, y1): the pixels Line draws.
  [[gnu::always_inline]] void Step(int x, int y0, int y1, QRgb c) {
    if (y0 != y1) {
      // Far ends clamped into a band around the clip, as Line does.
      const int lo = t_ - oy_ - 2, hi = b_ - oy_ + 2;
      y0 = std::clamp(y0, lo, hi);
      y1 = std::clamp(y1, lo, hi);
    }
    if (y0 == y1) {
      Point(x - 1, y0, c);
      Point(x, y1, c);
      return;
    }
    const int sy = y0 < y1 ? 1 : -1;
    const int split = y0 + sy * ((std::abs(y1 - y0) - 1) / 2);
    Column(x - 1, y0, split, c);
    Column(x, split + sy, y1, c);
  }
  // The same segment in the colours of the threshold zones it passes:
  // colours[0] between the threshold-1 rows, [1] beyond them, [2] beyond the
  // threshold-2 rows. The pixels are those of the pieces ThresholdSegments
  // gives, each drawn by Line in turn.
  [[gnu::always_inline]] void ZonedStep(int x, int y0, int y1, const ZoneRows& z, const QRgb* colours) {
    int zone = ZoneAt(y0, z);
    const int target = ZoneAt(y1, z);
    if (zone == target) {
      Step(x, y0, y1, colours[std::abs(zone)]);
      return;
    }
    const int dir = target < zone ? -1 : 1;
    int at = Boundary(z, zone, dir);
    Step(x, y0, at, colours[std::abs(zone)]);
    zone += dir;
    // The other pieces lie in column x: clipped there once.
    const int cx = x + ox_;
    if (cx < l_ || cx > r_) return;
    uchar* column = bits_ + static_cast<ptrdiff_t>(cx) * 4;
    for (int pieces = 1; zone != target && pieces < 4; ++pieces, zone += dir) {
      const int next = Boundary(z, zone, dir);
      Run(column, cx, at, next, colours[std::abs(zone)]);
      at = next;
    }
    Run(column, cx, at, y1, colours[std::abs(zone)]);
  }
  // The row between zone `from` and the next one in direction `dir`.
  static int Boundary(const ZoneRows& z, int from, int dir) {
    switch (dir < 0 ? from : from + 1) {
      case 2: return z.y2u;
      case 1: return z.y1u;
      case 0: return z.y1d;
      default: return z.y2d;
    }
  }
  // The pixels of column x from row y0 to row y1, both included.
  [[gnu::always_inline]] void Column(int x, int y0, int y1, QRgb c) {
    x += ox_;
    if (x < l_ || x > r_) return;
    Run(bits_ + static_cast<ptrdiff_t>(x) * 4, x, y0, y1, c);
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

  // ZoneOfY, here where the drawing can take it in.
  static int ZoneAt(int y, const ZoneRows& r) {
    if (y < r.y2u) return 2;
    if (y < r.y1u) return 1;
    if (y <= r.y1d) return 0;
    if (y <= r.y2d) return -1;
    return -2;
  }

 private:
  // Rows y0 to y1 (either order) of the column at `column` (image column x,
  // within the clip), clipped.
  [[gnu::always_inline]] void Run(uchar* column, int x, int y0, int y1, QRgb c) {
    if (y0 > y1) std::swap(y0, y1);
    const int from = std::max(y0 + oy_, t_), to = std::min(y1 + oy_, b_);
    if (from > to) return;
    uchar* p = column + static_cast<ptrdiff_t>(from) * bpl_;
    for (int y = from; y <= to; ++y, p += bpl_) *reinterpret_cast<QRgb*>(p) = c;
    if (cover_) Note(x, from, to);
  }
  // Column x (image coordinates) written from row `from` to row `to`.
  void Note(int x, int from, int to) {
    if (from > to || to < wFirst_) return;
    int k = next_[static_cast<size_t>(from)];
    for (int y = wFirst_ + k * wStep_; k < wCount_ && y <= to; ++k, y += wStep_)
      cover_[static_cast<ptrdiff_t>(k) * coverStride_ + x] = 1;
  }

  uchar* bits_;
  qsizetype bpl_;
  int ox_, oy_;
  int l_ = 0, t_ = 0, r_ = -1, b_ = -1;
  uint8_t* cover_ = nullptr;
  int wFirst_ = 0, wStep_ = 1, wCount_ = 0, coverStride_ = 0;
  std::vector<int> next_;
};
}  // namespace vz
