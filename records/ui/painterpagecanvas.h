#pragma once
// PainterPageCanvas: the page canvas on a QPainter whose transform maps page
// units (1/7200 inch) onto the device. Fonts are sized in page units, pens
// are as wide as the page asks, texts are drawn on their baseline.
#include <QPainter>

#include "records/pagecanvas.h"

class PainterPageCanvas : public vz::PageCanvas {
 public:
  explicit PainterPageCanvas(QPainter& painter);
  void SetPen(const vz::PagePen& pen) override;
  void SetFont(const vz::PageFont& font) override;
  void Line(int x0, int y0, int x1, int y1) override;
  void Frame(int x0, int y0, int x1, int y1) override;
  void Text(int x, int y, vz::PageAlign align, const std::string& text) override;

 private:
  QPainter& painter_;
};
