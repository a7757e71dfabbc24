#pragma once
// A swatch of the display-settings pages: a framed field filled with one colour.
#include <QFrame>
#include <cstdint>

class CColorSwatch : public QFrame {
  Q_OBJECT

 public:
  explicit CColorSwatch(QWidget* parent = nullptr);
  void SetColour(uint32_t colorRef);
  uint32_t Colour() const { return colour_; }
  QSize sizeHint() const override { return QSize(48, 20); }

 private:
  uint32_t colour_ = 0;
};
