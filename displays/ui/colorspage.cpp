/*
 * Edits the caller's colour array in place through a reference, so that array must outlive the
 * page. A confirmed choice goes straight into the array and then to the swatch, while a cancelled
 * one changes nothing. OnInitDialog has to run after construction, since until then the swatches
 * do not show the array's colours.
 */
#include "displays/ui/colorspage.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "displays/ui/colorchooser.h"
#include "displays/ui/colorswatch.h"
#include "displays/ui/unwconfigdlg.h"

namespace {
constexpr ColorRef kGrey = 0xAAAAAA;
constexpr int kAdditional = kDisplayChannelElements - 1;
}  // namespace

CColorsPage::CColorsPage(ColorRef (&colours)[kDisplayChannelElements], QWidget* parent)
    : QWidget(parent), colours_(colours) {
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (int k = 0; k < kDisplayChannelElements; ++k) {
    const int row = k % 8;
    // Each block of eight takes four grid columns (label, swatch, button, gap): k = 9 lands in row
    // 1, column 4.
    const int col = (k / 8) * 4;
    auto* label = new QLabel(k == kAdditional ? QStringLiteral("D") : QString::number(k + 1), this);
    grid->addWidget(label, row, col);
    swatches_[k] = new CColorSwatch(this);
    grid->addWidget(swatches_[k], row, col + 1);
    buttons_[k] = new QPushButton(QStringLiteral("..."), this);
    buttons_[k]->setAutoDefault(false);
    buttons_[k]->setFixedWidth(32);
    grid->addWidget(buttons_[k], row, col + 2);
    connect(buttons_[k], &QPushButton::clicked, this, [this, k] { OnChannelColor(k); });
  }
  grid->setColumnMinimumWidth(3, 24);
  top->addLayout(grid);
  selectAll_ = new QPushButton(QStringLiteral("Выбрать все..."), this);
  selectAll_->setAutoDefault(false);
  connect(selectAll_, &QPushButton::clicked, this, [this] { OnSelectAll(); });
  top->addWidget(selectAll_, 0, Qt::AlignLeft);
  top->addStretch(1);
}

void CColorsPage::OnInitDialog() {
  RefreshSwatches();
  setEnabled(CUnwConfigDlg::PagesEditable());
}

void CColorsPage::RefreshSwatches() {
  const int n = CUnwConfigDlg::PageChannelCount();
  // With n = 4, elements 0 to 3 show their colours and 4 to 14 turn grey; the stored colours stay
  // untouched.
  for (int k = 0; k < kAdditional; ++k) swatches_[k]->SetColour(k + 1 <= n ? colours_[k] : kGrey);
  swatches_[kAdditional]->SetColour(colours_[kAdditional]);
}

void CColorsPage::OnChannelColor(int k) {
  if (k < 0 || k >= kDisplayChannelElements) return;
  // Buttons beyond the channel count do nothing; D is exempt from this check.
  if (k != kAdditional && CUnwConfigDlg::PageChannelCount() < k + 1) return;
  if (auto c = vz::ChooseDisplayColour(this, colours_[k])) {
    colours_[k] = *c;
    swatches_[k]->SetColour(*c);
  }
}

void CColorsPage::OnSelectAll() {
  if (auto c = vz::ChooseDisplayColour(this, std::nullopt))
    for (int k = 0; k < 14; ++k) colours_[k] = *c;
  RefreshSwatches();
}
