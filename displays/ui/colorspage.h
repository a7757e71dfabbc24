#pragma once
// CColorsPage: "Цвета каналов ", the colour of each channel (1..15 and D).
#include <QWidget>
#include <array>

#include "displays/unwdisplayconfig.h"

class QPushButton;
class CColorSwatch;

class CColorsPage : public QWidget {
  Q_OBJECT

 public:
  // `colours` are the page's sixteen colours (the sheet's).
  explicit CColorsPage(ColorRef (&colours)[kDisplayChannelElements], QWidget* parent = nullptr);

  void OnInitDialog();
  // Swatch k shows colour k while k is within the layout, grey otherwise; D always.
  void RefreshSwatches();
  void OnChannelColor(int k);  // element 0..15
  // One colour for channels 1 to 14.
  void OnSelectAll();

  CColorSwatch* Swatch(int k) const { return swatches_[k]; }
  QPushButton* ChannelButton(int k) const { return buttons_[k]; }
  QPushButton* SelectAllButton() const { return selectAll_; }

 private:
  ColorRef (&colours_)[kDisplayChannelElements];
  std::array<CColorSwatch*, kDisplayChannelElements> swatches_{};
  std::array<QPushButton*, kDisplayChannelElements> buttons_{};
  QPushButton* selectAll_ = nullptr;
};
