#pragma once
// CTFPage: "Временная развертка и фрагмент", which X and Y traces of each
// channel the time sweep, the fragment and the bar chart show, and their
// background colour (the gap display uses it too).
#include <QWidget>
#include <array>

#include "displays/unwdisplayconfig.h"

class QCheckBox;
class QPushButton;
class CColorSwatch;

class CTFPage : public QWidget {
  Q_OBJECT

 public:
  // `values` is the page's copy of the traces and background (the sheet's).
  explicit CTFPage(TFDisplaySettings& values, QWidget* parent = nullptr);

  // Page window made: refresh, and editable only with administrators' rights.
  void OnInitDialog();
  void RefreshControls();
  void EnableTraceButtons();
  // Check box of element k (0..15), component y (0 X, 1 Y) clicked.
  void OnTraceCheck(int k, int y);
  void OnSelectAllX() { SelectAll(0); }
  void OnSelectAllY() { SelectAll(1); }
  void OnClearAllX() { ClearAll(0); }
  void OnClearAllY() { ClearAll(1); }
  void OnBackColor();

  QCheckBox* TraceBox(int k, int y) const { return boxes_[2 * k + y]; }
  int ShownState(int k, int y) const { return shown_[2 * k + y]; }
  CColorSwatch* Swatch() const { return swatch_; }
  QPushButton* BackColorButton() const { return colorButton_; }
  QPushButton* SelectAllXButton() const { return buttons_[0]; }
  QPushButton* SelectAllYButton() const { return buttons_[1]; }
  QPushButton* ClearAllXButton() const { return buttons_[2]; }
  QPushButton* ClearAllYButton() const { return buttons_[3]; }

 private:
  void SelectAll(int y);
  void ClearAll(int y);
  void UpdateControls();
  int32_t& Component(int k, int y) { return y ? values_.ActiveTraces[k].Y : values_.ActiveTraces[k].X; }

  TFDisplaySettings& values_;
  std::array<int32_t, 2 * kDisplayChannelElements> shown_{};
  std::array<QCheckBox*, 2 * kDisplayChannelElements> boxes_{};
  std::array<QPushButton*, 4> buttons_{};
  CColorSwatch* swatch_ = nullptr;
  QPushButton* colorButton_ = nullptr;
};
