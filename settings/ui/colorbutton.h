// A colour picker button: shows its colour as a swatch; a click opens the
// colour dialog and a colour chosen there becomes the button's colour and
// is announced with `colourChosen` (the page's selection-end notification).
#pragma once

#include <QPushButton>
#include <cstdint>

class CColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);
    // Windows colour 0x00BBGGRR.
    uint32_t Colour() const { return m_colour; }
    void SetColour(uint32_t colour);
    QSize sizeHint() const override { return QSize(28, 20); }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void colourChosen();

private:
    void Choose();
    uint32_t m_colour = 0;
};
