/*
 * Shows the background colour of a window record in a swatch and writes a newly chosen colour
 * straight into the caller's record, with no copy held for a later apply.
 */
#include "displays/ui/cexpage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "displays/ui/colorchooser.h"
#include "displays/ui/colorswatch.h"
#include "displays/ui/unwconfigdlg.h"

// The array is held by reference, so it must outlive the page.
CCexPage::CCexPage(CexWindowSettings (&windows)[kCexWindowCount], QWidget* parent)
    : QWidget(parent), windows_(windows) {
  auto* top = new QVBoxLayout(this);
  auto* back = new QGroupBox(QStringLiteral("Фон"), this);
  auto* row = new QHBoxLayout(back);
  row->addWidget(new QLabel(QStringLiteral("Цвет фона"), back));
  swatch_ = new CColorSwatch(back);
  row->addWidget(swatch_);
  colorButton_ = new QPushButton(QStringLiteral("..."), back);
  // Otherwise Enter in the surrounding dialog could press this button.
  colorButton_->setAutoDefault(false);
  colorButton_->setFixedWidth(32);
  row->addWidget(colorButton_);
  row->addStretch(1);
  connect(colorButton_, &QPushButton::clicked, this, [this] { OnBackColor(); });
  top->addWidget(back);
  top->addStretch(1);
}

void CCexPage::OnInitDialog() {
  shown_ = 0;
  ShowWindowRecord();
  setEnabled(CUnwConfigDlg::PagesEditable());
}

void CCexPage::ShowWindowRecord() { swatch_->SetColour(windows_[shown_].BackColor); }

void CCexPage::OnBackColor() {
  // When the chooser gives no colour, record and swatch both stay as they were.
  if (auto c = vz::ChooseDisplayColour(this, windows_[shown_].BackColor)) {
    windows_[shown_].BackColor = *c;
    swatch_->SetColour(*c);
  }
}
