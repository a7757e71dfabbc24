/*
 * Edits the tube's data and its numbering, both held in m. Typing flows from the controls into m
 * through FromControls; methods that change m themselves call ToControls, which shows the result
 * while filling_ keeps the edit signals from coming back. Publish hands the tube and control
 * numbers to the attached plan record and to publishNumbers; an unset record or callback is
 * skipped. In packet mode the two number edits are drafts for packet entries and leave m's own
 * numbers alone.
 */
#include "records/ui/oborudpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/message.h"
#include "platform/ui/digitsvalidator.h"
#include "records/tubenumbering.h"
#include "settings/ui/spinbutton.h"

namespace {

// Ties an edit's id to the string in OborudValues that it shows, so that ToControls and
// FromControls can copy all the texts in one loop.
struct TextDef {
  int id;
  std::string OborudValues::*member;
};

// The text edits whose changes update the members.
const TextDef kTexts[] = {
    {1246, &OborudValues::AObozn},     {1235, &OborudValues::OborNum},
    {1239, &OborudValues::AZavNum},    {9997, &OborudValues::OborSkorost},
    {1241, &OborudValues::ObrazObozn}, {1378, &OborudValues::Speed},
    {9998, &OborudValues::OborPartia}, {9999, &OborudValues::OborPlavka},
    {10000, &OborudValues::OborNomProkata}, {10001, &OborudValues::OborNomKontrola},
};

constexpr double kMinLength = 0.0, kMaxLength = 100.0;
constexpr double kMinSpeed = 0.1, kMaxSpeed = 2.0;

}  // namespace

COborudPage::COborudPage(QWidget* parent) : QWidget(parent) {
  setObjectName("COborudPage");
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox("Характеристики", this);
  auto* form = new QFormLayout(group);
  top->addWidget(group);
  // The object name is the key by which Edit(id) finds the control again, so an id in kTexts must
  // have an edit made here.
  auto edit = [this](int id) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString("edit%1").arg(id));
    return e;
  };
  form->addRow("Тип трубы", edit(1246));
  form->addRow("Марка стали", edit(1235));
  form->addRow("Диаметр трубы", edit(1239));
  form->addRow("Толщина стенки", edit(9997));
  {
    auto* row = new QHBoxLayout;
    row->addWidget(edit(1241));
    lengthSpin_ = new CSpinButton(this);
    lengthSpin_->setObjectName("spin1388");
    row->addWidget(lengthSpin_);
    form->addRow("Длина трубы", row);
  }
  {
    auto* row = new QHBoxLayout;
    speedCheck_ = new QCheckBox("Расчет длины по скорости:", this);
    speedCheck_->setObjectName("check1376");
    row->addWidget(speedCheck_);
    row->addWidget(edit(1378));
    speedSpin_ = new CSpinButton(this);
    speedSpin_->setObjectName("spin1389");
    row->addWidget(speedSpin_);
    form->addRow(row);
  }
  auto* numbers = new QFormLayout;
  top->addLayout(numbers);
  numbers->addRow("Партия", edit(9998));
  // The two edits stay hidden but must exist: the loops over kTexts use the result of Edit without
  // a null check, and their values still travel to and from m.
  edit(9999)->hide();   // "Плавка"
  edit(10000)->hide();  // "№ проката"
  modeCombo_ = new QComboBox(this);
  modeCombo_->setObjectName("combo1381");
  // The order matters: OnNumberingModeChange stores the item's index as the numbering mode, and
  // ToControls selects the item by that number.
  modeCombo_->addItems({"Последовательный", "Пакетный", "Ручной"});
  numbers->addRow("Тип нумерации труб", modeCombo_);
  tubeEdit_ = edit(1243);
  // The page's range check: digits only, 0..999999.
  tubeEdit_->setValidator(new vz::DigitsValidator(vz::kMaxTubeNumber, tubeEdit_));
  numbers->addRow("№ трубы", tubeEdit_);
  controlEdit_ = edit(10001);
  numbers->addRow("№ контроля", controlEdit_);
  packetLabel_ = new QLabel("Список труба/контроль", this);
  packetLabel_->setObjectName("label1385");
  top->addWidget(packetLabel_);
  packetList_ = new QListWidget(this);
  packetList_->setObjectName("list1380");
  top->addWidget(packetList_);
  auto* buttons = new QHBoxLayout;
  const char* texts[3] = {"Добавить", "Удалить", "Удалить все"};
  for (int i = 0; i < 3; ++i) {
    packetButtons_[i] = new QPushButton(texts[i], this);
    packetButtons_[i]->setObjectName(QString("button%1").arg(1382 + i));
    // In a dialog an auto-default button would be pressed by Enter.
    packetButtons_[i]->setAutoDefault(false);
    buttons->addWidget(packetButtons_[i]);
  }
  top->addLayout(buttons);
  top->addStretch();

  for (const TextDef& d : kTexts) {
    // The control number has its own connection below, because its change must also be published.
    if (d.id == 10001) continue;
    connect(Edit(d.id), &QLineEdit::textChanged, this, [this] {
      if (!filling_) FromControls();
    });
  }
  connect(tubeEdit_, &QLineEdit::textChanged, this, [this] {
    if (!filling_) OnTubeNumberChange();
  });
  connect(tubeEdit_, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) OnTubeNumberChange();
  });
  connect(controlEdit_, &QLineEdit::textChanged, this, [this] {
    if (!filling_) OnControlNumberChange();
  });
  // clicked and activated come from the user only, so the setChecked and setCurrentIndex calls in
  // ToControls do not run these handlers.
  connect(speedCheck_, &QCheckBox::clicked, this, [this] { OnSpeedCheck(); });
  connect(modeCombo_, &QComboBox::activated, this, [this] { OnNumberingModeChange(); });
  connect(packetButtons_[0], &QPushButton::clicked, this, [this] { OnAddToPacket(); });
  connect(packetButtons_[1], &QPushButton::clicked, this, [this] { OnRemoveFromPacket(); });
  connect(packetButtons_[2], &QPushButton::clicked, this, [this] { OnClearPacket(); });
  connect(lengthSpin_, &CSpinButton::stepped, this, [this](int s) { OnLengthSpin(s); });
  connect(speedSpin_, &CSpinButton::stepped, this, [this](int s) { OnSpeedSpin(s); });
  connect(Edit(1378), &QLineEdit::editingFinished, this, [this] { OnSpeedKillFocus(); });
  connect(Edit(1241), &QLineEdit::editingFinished, this, [this] { OnLengthKillFocus(); });
  tubeEdit_->installEventFilter(this);
  controlEdit_->installEventFilter(this);
  ApplySpeedEnabling();
  ApplyPacketVisibility();
}

// The search is recursive, so it also finds edits that the layout moved under the group box. The
// result is null for an unknown id.
QLineEdit* COborudPage::Edit(int id) const {
  return findChild<QLineEdit*>(QString("edit%1").arg(id));
}

// Ids 1382, 1383 and 1384 give indexes 0, 1 and 2; any other id gives null.
QPushButton* COborudPage::PacketButton(int id) const {
  return id >= 1382 && id <= 1384 ? packetButtons_[id - 1382] : nullptr;
}

void COborudPage::showEvent(QShowEvent* event) {
  // The page's initialisation each time it is shown.
  ApplySpeedEnabling();
  ApplyPacketVisibility();
  RefreshPacketList();
  ToControls();
  QWidget::showEvent(event);
}

// Without filling_, the first setText would run FromControls, which would read the edits not yet
// filled back into m and lose its new values.
void COborudPage::ToControls() {
  filling_ = true;
  for (const TextDef& d : kTexts) {
    QLineEdit* e = Edit(d.id);
    const QString text = QString::fromStdString(m.*(d.member));
    // Setting the same text again would move the cursor to the end while the user is typing.
    if (e->text() != text) e->setText(text);
  }
  const QString tube = QString::number(m.OborNomTrubi);
  if (tubeEdit_->text() != tube) tubeEdit_->setText(tube);
  speedCheck_->setChecked(m.SpeedCheck != 0);
  // A stored mode above 2 is shown as the first item; m itself keeps the value.
  modeCombo_->setCurrentIndex(m.NumberingMode <= 2 ? m.NumberingMode : 0);
  filling_ = false;
}

// The texts are taken before the tube number is checked, so a false result still leaves them
// updated in m.
bool COborudPage::FromControls() {
  // In packet mode the number edits take the entries of the packet; the
  // page's numbers stay those of the current tube, as the toolbar shows.
  const bool packet = m.NumberingMode == static_cast<uint8_t>(NumberingMode::Packet);
  for (const TextDef& d : kTexts)
    if (!(packet && d.id == 10001)) m.*(d.member) = Edit(d.id)->text().toStdString();
  if (packet) return true;
  const std::optional<int32_t> tube = vz::TypedTubeNumber(tubeEdit_->text().toStdString());
  if (!tube) return false;
  m.OborNomTrubi = *tube;
  return true;
}

void COborudPage::Publish() {
  if (record) {
    record->OborNomTrubi = m.OborNomTrubi;
    SetPlanText(record->OborNomKontrola, m.OborNomKontrola);
  }
  if (publishNumbers) publishNumbers(m.OborNomTrubi, m.OborNomKontrola);
}

// Only the tube number goes into the record here, while the callback gets both numbers.
void COborudPage::OnTubeNumberChange() {
  if (m.NumberingMode == static_cast<uint8_t>(NumberingMode::Packet)) return;
  // An empty edit is no number: nothing is published until one is typed.
  if (!FromControls()) return;
  if (record) record->OborNomTrubi = m.OborNomTrubi;
  if (publishNumbers) publishNumbers(m.OborNomTrubi, m.OborNomKontrola);
}

// The result of FromControls is not needed: with an empty tube edit, m keeps the last tube number,
// and that one is published with the new control number.
void COborudPage::OnControlNumberChange() {
  FromControls();
  if (m.NumberingMode != static_cast<uint8_t>(NumberingMode::Packet)) Publish();
}

// Length and speed exclude each other: the side that SpeedCheck does not choose is disabled
// together with its spin button.
void COborudPage::ApplySpeedEnabling() {
  const bool bySpeed = m.SpeedCheck != 0;
  Edit(1241)->setEnabled(!bySpeed);
  lengthSpin_->setEnabled(!bySpeed);
  Edit(1378)->setEnabled(bySpeed);
  speedSpin_->setEnabled(bySpeed);
}

void COborudPage::ApplyPacketVisibility() {
  const bool packet = m.NumberingMode == static_cast<uint8_t>(NumberingMode::Packet);
  packetLabel_->setVisible(packet);
  packetList_->setVisible(packet);
  for (QPushButton* b : packetButtons_) b->setVisible(packet);
}

// Flips the member instead of reading the box; ToControls then sets the box from the member, so
// the two agree afterwards.
void COborudPage::OnSpeedCheck() {
  m.SpeedCheck = m.SpeedCheck ? 0 : 1;
  ApplySpeedEnabling();
  ToControls();
}

void COborudPage::OnNumberingModeChange() {
  // Runs while the old mode still holds. On leaving packet mode the drafts in the number edits are
  // therefore not taken as the current tube, and ToControls below replaces them with m's numbers.
  FromControls();
  // The combo's index is -1 when nothing is selected; that becomes mode 0.
  m.NumberingMode = static_cast<uint8_t>(std::max(0, modeCombo_->currentIndex()));
  RefreshPacketList();
  ApplyPacketVisibility();
  if (numberingModeChanged) numberingModeChanged();
  ToControls();
}

// Outside packet mode the hidden list is left as it is; switching to packet mode or showing the
// page rebuilds it. Rebuilding drops the selection, so a caller that needs it must set it again.
void COborudPage::RefreshPacketList() {
  if (m.NumberingMode != static_cast<uint8_t>(NumberingMode::Packet) || !packetList_) return;
  packetList_->clear();
  for (size_t i = 0; i < m.Packet.size(); ++i)
    packetList_->addItem(QString::fromStdString(vz::PacketListLine(static_cast<int>(i) + 1, m.Packet[i])));
}

// Enter in a number edit also leads here in the other modes; the entry then goes to the end of
// m.Packet and is seen once the list is next rebuilt in packet mode.
void COborudPage::OnAddToPacket() {
  FromControls();
  // The entry is what the number edits hold (a tube number they do not
  // hold is the current one).
  const int32_t tube = vz::TypedTubeNumber(tubeEdit_->text().toStdString()).value_or(m.OborNomTrubi);
  const std::string entry = vz::PacketEntry(tube, controlEdit_->text().toStdString());
  // The selection counts only while the list is shown (packet mode).
  const int selected = packetList_->isVisible() ? packetList_->currentRow() : -1;
  if (selected >= 0 && selected < static_cast<int>(m.Packet.size())) {
    // The new entry goes before the selected one and takes over the selection. With A, B, C and
    // row 1 selected, adding X gives A, X, B, C with X selected, so the next entry would land
    // before X.
    m.Packet.insert(m.Packet.begin() + selected, entry);
    RefreshPacketList();
    packetList_->setCurrentRow(selected);
  } else {
    m.Packet.push_back(entry);
    RefreshPacketList();
    if (packetList_->count() > 0) packetList_->scrollToItem(packetList_->item(packetList_->count() - 1), QAbstractItemView::PositionAtTop);
  }
  // Puts the current tube's numbers back into the edits in place of the draft.
  ToControls();
}

void COborudPage::OnRemoveFromPacket() {
  FromControls();
  const int selected = packetList_->currentRow();
  // A row can be current without being selected, so both are checked; otherwise an entry the user
  // had not picked could be removed.
  if (selected >= 0 && selected < static_cast<int>(m.Packet.size()) && packetList_->currentItem() &&
      packetList_->currentItem()->isSelected())
    m.Packet.erase(m.Packet.begin() + selected);
  RefreshPacketList();
  ToControls();
}

// Any answer but Yes keeps the packet.
void COborudPage::OnClearPacket() {
  FromControls();
  if (vz::ShowMessage("Удалить все номера труб из пакета?", vz::MsgIcon::None,
                      vz::MsgButtons::YesNoCancel) == vz::MsgAnswer::Yes) {
    m.Packet.clear();
    RefreshPacketList();
  }
  ToControls();
}

void COborudPage::OnLengthSpin(int steps) {
  // Steps from the member, not the edit; the two agree because each change of the edit's text is
  // copied into m at once.
  m.ObrazObozn = vz::StepDecimalText(m.ObrazObozn, steps, kMinLength, kMaxLength);
  ToControls();
}

void COborudPage::OnSpeedSpin(int steps) {
  m.Speed = vz::StepDecimalText(m.Speed, steps, kMinSpeed, kMaxSpeed);
  ToControls();
}

// Both limits, 0.1 and 2.0, are checked once editing ends, so that a half-typed value is not
// corrected under the user's hands. The message comes first, then the text from ClampDecimalText
// replaces what was typed.
void COborudPage::OnSpeedKillFocus() {
  FromControls();
  bool below = false, above = false;
  const std::string text = vz::ClampDecimalText(m.Speed, kMinSpeed, kMaxSpeed, &below, &above);
  if (below) vz::ShowMessage("Слишком низкая скорость", vz::MsgIcon::None);
  if (above) vz::ShowMessage("Слишком высокая скорость", vz::MsgIcon::None);
  m.Speed = text;
  ToControls();
}

// Works like the speed check but passes no flags, so the length is corrected without a message.
void COborudPage::OnLengthKillFocus() {
  FromControls();
  m.ObrazObozn = vz::ClampDecimalText(m.ObrazObozn, kMinLength, kMaxLength, nullptr, nullptr);
  ToControls();
}

void COborudPage::NextTubeNumber() {
  // The size shows whether the step used up an entry: going from 3 to 2 means the list must be
  // rebuilt and packetConsumed called, which lets the owner store the shorter packet.
  const size_t before = m.Packet.size();
  vz::AdvanceTubeNumber(m);
  Publish();
  ToControls();
  if (m.Packet.size() != before) {
    RefreshPacketList();
    if (packetConsumed) packetConsumed();
  }
}

// publishNumbers is not called, since the number comes from the main frame; filling_ in ToControls
// also stops the edit's signal from sending it back.
void COborudPage::SetTubeNumber(int32_t tube) {
  m.OborNomTrubi = std::clamp<int32_t>(tube, 0, vz::kMaxTubeNumber);
  if (record) record->OborNomTrubi = m.OborNomTrubi;
  ToControls();
}

void COborudPage::SetControlNumber(const std::string& control) {
  m.OborNomKontrola = control;
  if (record) SetPlanText(record->OborNomKontrola, control);
  ToControls();
}

// Unlike the two setters above, this goes through Publish, because the main frame does not have
// these numbers yet.
void COborudPage::TakeNumbers(int32_t tube, const std::string& control) {
  m.OborNomTrubi = std::clamp<int32_t>(tube, 0, vz::kMaxTubeNumber);
  m.OborNomKontrola = control;
  Publish();
  ToControls();
}

bool COborudPage::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == tubeEdit_ || watched == controlEdit_) &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Enter adds the numbers to the packet, in every numbering mode, and
      // goes no further (it does not close the sheet).
      if (event->type() == QEvent::KeyRelease) OnAddToPacket();
      // The press is swallowed as well as the release, so the edit does not emit editingFinished
      // for Enter and the dialog does not see the key.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
