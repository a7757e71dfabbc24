/*
 * Shows a colour through the widget's palette: the auto-fill flag makes Qt paint the background
 * with the Window colour.
 */
#include "displays/ui/colorswatch.h"

#include "displays/ui/colorref.h"

CColorSwatch::CColorSwatch(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  setMinimumSize(40, 18);
  SetColour(0);
}

void CColorSwatch::SetColour(uint32_t colorRef) {
  colour_ = colorRef & 0x00FFFFFFu;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, vz::ColorFromRef(colour_));
  setPalette(pal);
  update();
}
