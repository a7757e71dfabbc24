/*
 * Draws lines, frames and texts through a borrowed QPainter, which must outlive the canvas. SetPen
 * and SetFont leave their choice in the painter, and later drawing uses it until the next change.
 */
#include "records/ui/painterpagecanvas.h"

#include <QFontMetricsF>

PainterPageCanvas::PainterPageCanvas(QPainter& painter) : painter_(painter) {
  painter_.setBackgroundMode(Qt::TransparentMode);
  painter_.setBrush(Qt::NoBrush);
}

void PainterPageCanvas::SetPen(const vz::PagePen& pen) {
  // The colour is packed as 0xRRGGBB: 0xFF8000 gives 255, 128, 0.
  QPen p(QColor((pen.rgb >> 16) & 0xFF, (pen.rgb >> 8) & 0xFF, pen.rgb & 0xFF));
  p.setWidth(pen.width);
  p.setStyle(pen.style == vz::PagePen::Dotted ? Qt::DotLine : Qt::SolidLine);
  p.setCapStyle(Qt::FlatCap);
  painter_.setPen(p);
}

void PainterPageCanvas::SetFont(const vz::PageFont& font) {
  QFont f(QString::fromStdString(font.face));
  // Qt needs a pixel size above zero, so a height of 0 becomes 1.
  f.setPixelSize(std::max(font.height, 1));
  f.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
  f.setItalic(font.italic);
  f.setHintingPreference(QFont::PreferNoHinting);
  painter_.setFont(f);
}

void PainterPageCanvas::Line(int x0, int y0, int x1, int y1) { painter_.drawLine(x0, y0, x1, y1); }

void PainterPageCanvas::Frame(int x0, int y0, int x1, int y1) {
  painter_.drawLine(x0, y0, x1, y0);
  painter_.drawLine(x1, y0, x1, y1);
  painter_.drawLine(x1, y1, x0, y1);
  painter_.drawLine(x0, y1, x0, y0);
}

// x is the left edge, centre or right edge: with x 1000 and width 300, centred text starts at 850,
// right-aligned at 700.
void PainterPageCanvas::Text(int x, int y, vz::PageAlign align, const std::string& text) {
  const QString s = QString::fromStdString(text);
  qreal left = x;
  if (align != vz::PageAlign::Left) {
    const qreal width = QFontMetricsF(painter_.font()).horizontalAdvance(s);
    left = align == vz::PageAlign::Centre ? x - width / 2 : x - width;
  }
  painter_.drawText(QPointF(left, y), s);
}
