#pragma once
// CCexPage: "Комплексная плоскость", the background colour of the complex
// planes (window record 0, the one the sheet gathers).
#include <QWidget>

#include "displays/unwdisplayconfig.h"

class QPushButton;
class CColorSwatch;

class CCexPage : public QWidget {
  Q_OBJECT

 public:
  // `windows` are the page's four window records (the sheet's).
  explicit CCexPage(CexWindowSettings (&windows)[kCexWindowCount], QWidget* parent = nullptr);

  void OnInitDialog();
  void ShowWindowRecord();
  void OnBackColor();

  CColorSwatch* Swatch() const { return swatch_; }
  QPushButton* BackColorButton() const { return colorButton_; }

 private:
  CexWindowSettings (&windows_)[kCexWindowCount];
  int shown_ = 0;  // the window record shown
  CColorSwatch* swatch_ = nullptr;
  QPushButton* colorButton_ = nullptr;
};
