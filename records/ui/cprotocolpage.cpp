/*
 * Builds the protocol form from a table of controls and keeps two copies of its texts: the stored
 * ones in m_Form and those standing in the edits. SetField carries a text from m_Form to its edit,
 * ReadFields carries all of them back, and until ReadFields runs a typed text exists in the edit
 * alone. The constructor fills m_Form first, creates the widgets and shows the stored texts last.
 * The button handlers leave the work to the main frame and do nothing without one; opening and
 * saving set the file mode before the call that uses it.
 */
#include "records/ui/cprotocolpage.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "acquisition/vxdtest.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/profile.h"

namespace {

// One row of the form. `index` is the slot in m_Form and edits_; `control` and `reset` are the
// numbers under which the edit and its button are named and found in controls_.
struct FieldSpec {
  int index;
  int control;
  int reset;
  // A hidden field still gets its edit and reset button, so loops over all slots never meet a null
  // edit; it gets no label and no grid cell.
  bool visible;
};

// The form in index order; each field's label is the protocol's name of it
// with a colon.
const FieldSpec kFields[vz::kProtocolSlots] = {
    {0, 1377, 1416, true},
    {1, 1378, 1417, true},
    {2, 1379, 1418, true},
    {3, 1380, 1419, true},
    {4, 1381, 1420, true},
    {5, 1382, 1421, false},
    {6, 1383, 1422, true},
    {7, 1384, 1423, true},
    {8, 1385, 1424, true},
    {9, 1386, 1425, true},
    {10, 1387, 1426, true},
    {11, 1388, 1427, true},
    {12, 1389, 1428, true},
    {13, 1390, 1429, true},
    {14, 1391, 1430, true},
    {15, 1392, 1431, true},
    {16, 1433, 1441, false},
    {17, 1440, 1443, false},
    {18, 1411, 1445, true},
    {19, 1412, 1447, false},
    {20, 1415, 1448, true},
    {21, 1432, 1449, true},
    {22, 1439, 1450, false},
    {23, 1442, 1451, false},
    {24, 1444, 1452, true},
    {25, 1446, 1453, false},
};

// Where the visible fields stand: left column, then right column.
const int kLeftColumn[] = {0, 1, 2, 3, 4, 12, 15, 13, 14};
// The two columns together name each of the 19 visible fields once. A visible field left out of
// both would be shown outside the grid.
const int kRightColumn[] = {6, 7, 8, 9, 18, 10, 11, 21, 20, 24};

}  // namespace

CProtocolPage::CProtocolPage(vz::RecordsHost* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName("CProtocolPage");
  m_Form = vz::InitialProtocolFields(vz::AppProfile(), vz::LocalTimeNow());
  // The protocol is the recording's: its tube and control numbers, not the
  // next tube's that the plan holds.
  if (frame_ && frame_->AcquisitionObject() && frame_->AcquisitionObject()->m_pTempFile) {
    m_Form[vz::kProtocolTubeSlot] = std::to_string(frame_->RecordTubeNumber());
    m_Form[vz::kProtocolControlSlot] = frame_->RecordControlNumber();
  }
  // Read before the check box is built, which takes its first state from it.
  ShowY2 = vz::AppProfile().GetInt("PlanConfiguration", "ShowY2", 0);

  auto* root = new QVBoxLayout(this);
  // The protocol's number and date.
  auto* head = new QGroupBox("Номер и дата составления протокола", this);
  auto* headLayout = new QHBoxLayout(head);
  headLayout->addWidget(new QLabel("Протокол №:", head));
  number_ = new QLineEdit(head);
  number_->setObjectName("1413");
  headLayout->addWidget(number_);
  headLayout->addWidget(new QLabel("Дата составления:", head));
  date_ = new QDateEdit(QDate::currentDate(), head);
  date_->setObjectName("1414");
  date_->setCalendarPopup(true);
  date_->setDisplayFormat("dd.MM.yyyy");
  headLayout->addWidget(date_);
  controls_[1413] = number_;
  controls_[1414] = date_;
  root->addWidget(head);

  // The form.
  auto* info = new QGroupBox("Информация о контроле", this);
  auto* grid = new QGridLayout(info);
  for (const FieldSpec& f : kFields) {
    auto* edit = new QLineEdit(info);
    edit->setObjectName(QString::number(f.control));
    edit->setMinimumWidth(120);
    auto* reset = new QPushButton("Сброс", info);
    reset->setObjectName(QString::number(f.reset));
    reset->setAutoDefault(false);
    const int index = f.index;
    // Reset means back to the stored text: what was typed since the last ReadFields or TakeFields
    // is dropped.
    connect(reset, &QPushButton::clicked, this, [this, index] { SetField(index); });
    edits_[static_cast<size_t>(f.index)] = edit;
    controls_[f.control] = edit;
    controls_[f.reset] = reset;
    if (!f.visible) {
      edit->hide();
      reset->hide();
    }
  }
  auto place = [&](const int* indexes, size_t count, int column) {
    for (size_t row = 0; row < count; ++row) {
      // The table is indexed by field number here, so row i of kFields must describe field i.
      const FieldSpec& f = kFields[indexes[row]];
      // Each field takes three cells: label, edit, reset button. Field 18 is fifth in the right
      // column, so its label stands at row 4, column 3, edit 1411 in column 4 and button 1445 in
      // column 5.
      grid->addWidget(new QLabel(QString::fromStdString(vz::ProtocolFieldLabel(f.index) + ":"), info), static_cast<int>(row), column);
      grid->addWidget(edits_[static_cast<size_t>(f.index)], static_cast<int>(row), column + 1);
      grid->addWidget(controls_[f.reset], static_cast<int>(row), column + 2);
    }
  };
  place(kLeftColumn, std::size(kLeftColumn), 0);
  place(kRightColumn, std::size(kRightColumn), 3);
  root->addWidget(info);

  auto* view = new QGroupBox("Параметры отображения", this);
  auto* viewLayout = new QHBoxLayout(view);
  showY2_ = new QCheckBox("Отображать данные канала 2", view);
  showY2_->setObjectName("1301");
  showY2_->setChecked(ShowY2 != 0);
  // The clicked signal comes from the user alone, not from setChecked, so OnShowY2 can set the box
  // without calling itself.
  connect(showY2_, &QCheckBox::clicked, this, [this] { OnShowY2(); });
  viewLayout->addWidget(showY2_);
  controls_[1301] = showY2_;
  root->addWidget(view);

  auto* buttons = new QHBoxLayout;
  struct Button {
    int id;
    const char* text;
    void (CProtocolPage::*handler)();
  };
  const Button kButtons[] = {{1393, "Открыть протокол", &CProtocolPage::OnOpenProtocol},
                             {1394, "Сохранить протокол", &CProtocolPage::OnSaveProtocol},
                             {1395, "Просмотр", &CProtocolPage::OnPreview},
                             {1396, "Печать", &CProtocolPage::OnPrint}};
  for (const Button& b : kButtons) {
    auto* button = new QPushButton(b.text, this);
    button->setObjectName(QString::number(b.id));
    button->setAutoDefault(false);
    // Copied because the lambda outlives kButtons, which is local to the constructor.
    auto handler = b.handler;
    connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    buttons->addWidget(button);
    controls_[b.id] = button;
  }
  // "Закрыть" stays hidden: the window's close box closes the form.
  auto* close = new QPushButton("Закрыть", this);
  close->setObjectName("1397");
  close->hide();
  controls_[1397] = close;
  root->addLayout(buttons);

  // Applies style and font first, as the widths measured next depend on them.
  ensurePolished();
  KeepTextsWhole();
  // Comes last because SetField writes through edits_, which must be filled by now.
  for (int i = 0; i < vz::kProtocolSlots; ++i) SetField(i);
}

// Measures the texts as they are at the call, hidden buttons included; a text changed later is not
// covered until the next call.
void CProtocolPage::KeepTextsWhole() {
  // No text is cut, whatever the window's size.
  for (QLabel* label : findChildren<QLabel*>()) label->setMinimumWidth(label->sizeHint().width());
  for (QPushButton* button : findChildren<QPushButton*>()) button->setMinimumWidth(button->sizeHint().width());
}

// Gives nullptr for a number the form does not have.
QWidget* CProtocolPage::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// An index outside the slots changes nothing and gives an empty string, the same result as an
// empty field.
std::string CProtocolPage::SetField(int index) {
  if (index < 0 || index >= vz::kProtocolSlots) return {};
  const std::string& text = m_Form[static_cast<size_t>(index)];
  edits_[static_cast<size_t>(index)]->setText(QString::fromStdString(text));
  return text;
}

const vz::ProtocolFields& CProtocolPage::ReadFields() {
  m_Form = ControlTexts();
  return m_Form;
}

// Leaves m_Form alone, so the reset buttons can still bring back the stored texts.
vz::ProtocolFields CProtocolPage::ControlTexts() const {
  vz::ProtocolFields f;
  for (int i = 0; i < vz::kProtocolSlots; ++i)
    f[static_cast<size_t>(i)] = edits_[static_cast<size_t>(i)]->text().toStdString();
  return f;
}

std::string CProtocolPage::ProtocolNumber() const { return number_->text().toStdString(); }

// A short list replaces just the first slots: with 20 texts, slots 20 to 25 keep theirs. Texts
// beyond the last slot are ignored.
void CProtocolPage::TakeFields(const std::vector<std::string>& texts) {
  for (int i = 0; i < vz::kProtocolSlots && static_cast<size_t>(i) < texts.size(); ++i) {
    m_Form[static_cast<size_t>(i)] = texts[static_cast<size_t>(i)];
    SetField(i);
  }
}

void CProtocolPage::OnOpenProtocol() {
  if (!frame_) return;
  frame_->SetFileMode(2);
  frame_->OpenFile();
}

void CProtocolPage::OnSaveProtocol() {
  if (!frame_) return;
  if (!frame_->AcquisitionObject() || !frame_->AcquisitionObject()->m_pTempFile) {
    vz::ShowMessage("Сохранение протокола без записи сигнала невозможно!", vz::MsgIcon::None);
    return;
  }
  frame_->SetFileMode(1);
  // A false result without a recorded failure passes silently; the message is for a save that went
  // wrong.
  if (!frame_->SaveFile(false) && frame_->LastSaveFailed())
    vz::ShowMessage("Невозможно сохранить данные в файл.", vz::MsgIcon::Exclamation);
}

void CProtocolPage::OnPreview() {
  if (frame_) frame_->PreviewProtocol();
}

void CProtocolPage::OnPrint() {
  if (frame_) frame_->PrintProtocolCommand();
}

// Writes the choice under the key the constructor reads, so the next form opens with it.
void CProtocolPage::OnShowY2() {
  ShowY2 = showY2_->isChecked() ? 1 : 0;
  vz::AppProfile().WriteInt("PlanConfiguration", "ShowY2", ShowY2);
  showY2_->setChecked(ShowY2 != 0);
}
