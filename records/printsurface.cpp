/*
 * Turns printer metrics into a page setup, the setup into 1/7200 inch, and that into canvas
 * pixels. Initialize sets resolution and zoom, ReloadPaper loads the geometry, and SetZoom derives
 * pixelsPerInch and the canvas size, which the pixel conversions depend on.
 */
#include "records/printsurface.h"

#include <numeric>

namespace vz {

PageSetup DefaultPageSetup(const PrinterMetrics& m) {
  PageSetup s;
  // A resolution of zero or less would break the divisions below. At 300, a width of 2500 gives
  // 8333.
  const int dx = m.dpiX > 0 ? m.dpiX : 300;
  const int dy = m.dpiY > 0 ? m.dpiY : 300;
  s.paperWidth = static_cast<int>(int64_t{m.physicalWidth} * 1000 / dx);
  s.paperHeight = static_cast<int>(int64_t{m.physicalHeight} * 1000 / dy);
  s.minLeft = static_cast<int>(int64_t{m.offsetX} * 1000 / dx);
  s.minTop = static_cast<int>(int64_t{m.offsetY} * 1000 / dy);
  // The right margin is what the left margin and printable width leave: by default 8333 - 250 -
  // 676 = 7407.
  s.minRight = s.paperWidth - s.minLeft - static_cast<int>(int64_t{m.printableWidth} * 1000 / dx);
  s.minBottom = s.paperHeight - s.minTop - static_cast<int>(int64_t{m.printableHeight} * 1000 / dy);
  return s;
}

int PrintSurface::PageToPixelX(int x, int column) const {
  return static_cast<int>((int64_t{x} + int64_t{paperWidth} * column) * pixelsPerInch / 7200) +
         (column + 1) * kPageGap;
}

int PrintSurface::PageToPixelY(int y, int row) const {
  return static_cast<int>((int64_t{y} + int64_t{paperHeight} * row) * pixelsPerInch / 7200) +
         (row + 1) * kPageGap;
}

void PrintSurface::LoadPaperGeometry(const PageSetup& s) {
  paperWidth = static_cast<int>(int64_t{s.paperWidth} * 7200 / 1000);
  paperHeight = static_cast<int>(int64_t{s.paperHeight} * 7200 / 1000);
  marginLeft = static_cast<int>(int64_t{s.left} * 7200 / 2000);
  marginTop = static_cast<int>(int64_t{s.top} * 7200 / 2000);
  marginRight = static_cast<int>(int64_t{s.right} * 7200 / 2000);
  marginBottom = static_cast<int>(int64_t{s.bottom} * 7200 / 2000);
  minLeft = static_cast<int>(int64_t{s.minLeft} * 7200 / 2000);
  minTop = static_cast<int>(int64_t{s.minTop} * 7200 / 2000);
  minRight = static_cast<int>(int64_t{s.minRight} * 7200 / 2000);
  minBottom = static_cast<int>(int64_t{s.minBottom} * 7200 / 2000);
}

void PrintSurface::ComputeCanvasSize() {
  const int columns = GetColumnCount();
  const int rows = (GetPageCount() + columns - 1) / columns;
  // One page width with its leading gap, per column, plus a closing gap: 61200 units at 96 pixels
  // per inch give 816 + 16 + 16 = 848.
  canvasWidth = PageToPixelX(paperWidth, 0) * columns + kPageGap;
  canvasHeight = PageToPixelY(paperHeight, 0) * rows + kPageGap;
}

bool PrintSurface::SetZoom(int newZoom) {
  if (newZoom == zoom) return false;
  zoom = newZoom;
  pixelsPerInch = screenDpi * zoom / 100;
  ComputeCanvasSize();
  return true;
}

void PrintSurface::ReloadPaper(const PageSetup& setup) {
  const int keep = zoom;
  // Without this, SetZoom would see an unchanged zoom and skip the recalculation for the new
  // paper.
  zoom = 0;
  LoadPaperGeometry(setup);
  SetZoom(keep);
}

void PrintSurface::Initialize(const PageSetup& setup, int screenDpiX) {
  screenDpi = screenDpiX > 0 ? screenDpiX : 96;
  zoom = 100;
  ReloadPaper(setup);
}

ZoomMapping MakeZoomMapping(int deviceDpi, int zoom) {
  const int64_t v = int64_t{deviceDpi} * zoom;
  if (v <= 0) return {1, 1};
  // For 96 dpi at zoom 100, 720000 and 9600 reduce to 75 and 1.
  const int64_t g = std::gcd(int64_t{720000}, v);
  return {720000 / g, v / g};
}

}  // namespace vz
