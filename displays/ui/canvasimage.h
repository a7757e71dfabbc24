// The canvas a display window draws into: an image of its client area.
// A canvas that cannot be had (a side beyond what a screen gives, or no
// memory for the image) is null, and the window draws nothing; the window
// says so once, after the event that asked for it, until a canvas can be
// had again.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

class QWidget;

namespace vz {

// The largest side of a canvas, in pixels.
inline constexpr int kMaxCanvasSide = 16384;

// What a window remembers of a canvas it could not have.
struct CanvasRefusal {
  QSize size;         // the size refused last (empty when the last one was had)
  bool told = false;  // the window has said so
  // True when a canvas of `s` was refused last: it is not tried again.
  bool Refused(const QSize& s) const { return !size.isEmpty() && size == s; }
};

// A canvas of `size` filled with `fill`; null for a size without area, and
// null (with `refusal` set and, the first time, the message naming
// `window`'s title) for one that cannot be had.
QImage NewCanvas(const QSize& size, const QColor& fill, QWidget* window, CanvasRefusal& refusal);

}  // namespace vz
