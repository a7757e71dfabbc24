#pragma once
// The geometry of the print surface: pages laid out in 1/7200 inch, mapped
// onto a screen or printer at a zoom. The page setup keeps paper size and
// margins in thousandths of an inch. Plain C++ (no Qt): the Qt print view
// (records/ui/cprintprotocolview.h) fills it from the printer and draws.
#include <cstdint>

namespace vz {

// What a printer reports of its page, in device units; each value has the
// fallback used when no printer can be asked.
struct PrinterMetrics {
  int dpiX = 300, dpiY = 300;
  int physicalWidth = 2500, physicalHeight = 3300;
  int offsetX = 75, offsetY = 12;
  int printableWidth = 203, printableHeight = 266;
};

// The page-setup record: thousandths of an inch.
struct PageSetup {
  int paperWidth = 0, paperHeight = 0;
  int minLeft = 0, minTop = 0, minRight = 0, minBottom = 0;
  int left = 1250, top = 1000, right = 1250, bottom = 1000;
};

// The default printer's page setup from its metrics (default margins).
PageSetup DefaultPageSetup(const PrinterMetrics& metrics);

// The surface's gap before each page on a canvas, in screen pixels.
inline constexpr int kPageGap = 16;

struct PrintSurface {
  int canvasWidth = 0, canvasHeight = 0;   // screen pixels
  int paperWidth = 0, paperHeight = 0;     // 1/7200 inch
  int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  int minLeft = 0, minTop = 0, minRight = 0, minBottom = 0;
  int zoom = 0;                            // percent
  int pixelsPerInch = 0;
  int screenDpi = 96;                      // the screen's horizontal resolution

  static int GetColumnCount() { return 1; }
  static int GetPageCount() { return 1; }
  static const char* GetDocumentName() { return "Verlun Prt"; }

  int PageToPixelX(int x, int column) const;
  int PageToPixelY(int y, int row) const;
  int GetPrintableWidth() const { return paperWidth - marginLeft - marginRight; }
  int GetPrintableHeight() const { return paperHeight - marginTop - marginBottom; }

  void LoadPaperGeometry(const PageSetup& setup);
  void ComputeCanvasSize();
  // Stores a new zoom and recomputes; false when the zoom is the current one.
  bool SetZoom(int newZoom);
  void ReloadPaper(const PageSetup& setup);
  // The surface for a printer: its page setup, zoom 100.
  void Initialize(const PageSetup& setup, int screenDpiX);
};

// The zoom mapping of a device: window and viewport extents reduced by
// their greatest common divisor (720000 page units per LOGPIXELSX x zoom).
struct ZoomMapping {
  int64_t window = 0, viewport = 0;
};
ZoomMapping MakeZoomMapping(int deviceDpi, int zoom);

}  // namespace vz
