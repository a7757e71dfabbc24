/*
 * Edits a set of trace flags and a background colour straight in the settings object the caller
 * hands over. Three layers are kept in step: the stored flags, the shown states derived from them,
 * and the check boxes painted from the shown states. A click changes the stored flag at once,
 * while the bulk buttons write the stored flags and then rebuild the other two layers.
 */
#include "displays/ui/tfpage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "displays/ui/colorchooser.h"
#include "displays/ui/colorswatch.h"
#include "displays/ui/unwconfigdlg.h"

namespace {
QString ChannelName(int k) { return k == kDisplayChannelElements - 1 ? QStringLiteral("D") : QString::number(k + 1); }
}  // namespace

// Holds a reference to the caller's settings, so they must outlive the page. The controls get no
// values here; OnInitDialog loads them.
CTFPage::CTFPage(TFDisplaySettings& values, QWidget* parent) : QWidget(parent), values_(values) {
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  top->addLayout(row);
  auto* traces = new QGroupBox(QStringLiteral("Активные каналы"), this);
  auto* grid = new QGridLayout(traces);
  for (int k = 0; k < kDisplayChannelElements; ++k) {
    for (int y = 0; y < 2; ++y) {
      auto* box = new QCheckBox(ChannelName(k) + (y ? "Y" : "X"), traces);
      box->setObjectName(box->text());
      // Two blocks of eight channels, X and Y side by side.
      grid->addWidget(box, k % 8, (k / 8) * 2 + y);
      // clicked, unlike toggled, is not emitted by setChecked, so UpdateControls can set the boxes
      // without coming back into OnTraceCheck.
      connect(box, &QCheckBox::clicked, this, [this, k, y] { OnTraceCheck(k, y); });
      // X and Y alternate in one flat array, the same indexing as shown_: k = 9, y = 1 is box 19,
      // at grid row 1, column 3.
      boxes_[2 * k + y] = box;
    }
  }
  row->addWidget(traces);
  auto* back = new QGroupBox(QStringLiteral("Фон"), this);
  auto* backRow = new QHBoxLayout(back);
  backRow->addWidget(new QLabel(QStringLiteral("Цвет фона"), back));
  swatch_ = new CColorSwatch(back);
  backRow->addWidget(swatch_);
  colorButton_ = new QPushButton(QStringLiteral("..."), back);
  // Keeps Enter in a dialog from pressing this button.
  colorButton_->setAutoDefault(false);
  colorButton_->setFixedWidth(32);
  backRow->addWidget(colorButton_);
  connect(colorButton_, &QPushButton::clicked, this, [this] { OnBackColor(); });
  row->addWidget(back, 0, Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  const char* captions[4] = {"Выбрать все X", "Выбрать все Y", "Отменить все X", "Отменить все Y"};
  for (int i = 0; i < 4; ++i) {
    buttons_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
    buttons_[i]->setAutoDefault(false);
    buttons->addWidget(buttons_[i]);
  }
  connect(buttons_[0], &QPushButton::clicked, this, [this] { OnSelectAllX(); });
  connect(buttons_[1], &QPushButton::clicked, this, [this] { OnSelectAllY(); });
  connect(buttons_[2], &QPushButton::clicked, this, [this] { OnClearAllX(); });
  connect(buttons_[3], &QPushButton::clicked, this, [this] { OnClearAllY(); });
  top->addLayout(buttons);
  top->addStretch(1);
}

void CTFPage::OnInitDialog() {
  RefreshControls();
  // Disabling the page disables its children too; enabling it leaves boxes that EnableTraceButtons
  // switched off as they are.
  setEnabled(CUnwConfigDlg::PagesEditable());
}

void CTFPage::RefreshControls() {
  for (int k = 0; k < kDisplayChannelElements; ++k)
    for (int y = 0; y < 2; ++y) shown_[2 * k + y] = Component(k, y);
  swatch_->SetColour(values_.BackColor);
  // Must run before UpdateControls, which paints the shown states masked here.
  EnableTraceButtons();
  UpdateControls();
}

void CTFPage::EnableTraceButtons() {
  const int n = CUnwConfigDlg::PageChannelCount();
  for (int k = 0; k < kDisplayChannelElements; ++k) {
    // The additional channel is always there; channels beyond the layout show
    // unchecked while their stored flags stay.
    const bool on = k == kDisplayChannelElements - 1 || k + 1 <= n;
    for (int y = 0; y < 2; ++y) {
      boxes_[2 * k + y]->setEnabled(on);
      shown_[2 * k + y] = (Component(k, y) != 0 && on) ? 1 : 0;
    }
  }
}

void CTFPage::UpdateControls() {
  for (size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->setChecked(shown_[i] != 0);
}

void CTFPage::OnTraceCheck(int k, int y) {
  int32_t& shown = shown_[2 * k + y];
  // Flips the shown state rather than reading the box.
  shown = shown ? 0 : 1;
  Component(k, y) = shown;
  UpdateControls();
}

void CTFPage::SelectAll(int y) {
  const int n = CUnwConfigDlg::PageChannelCount();
  // With n = 4, k = 0 to 3 are set and the rest up to the additional channel are cleared, so
  // hidden stored flags are lost here.
  for (int k = 0; k < kDisplayChannelElements - 1; ++k) Component(k, y) = k + 1 <= n ? 1 : 0;
  Component(kDisplayChannelElements - 1, y) = 1;
  RefreshControls();
}

void CTFPage::ClearAll(int y) {
  for (int k = 0; k < kDisplayChannelElements; ++k) Component(k, y) = 0;
  RefreshControls();
}

void CTFPage::OnBackColor() {
  // An empty result leaves the colour unchanged.
  if (auto c = vz::ChooseDisplayColour(this, values_.BackColor)) {
    values_.BackColor = *c;
    swatch_->SetColour(*c);
  }
}
