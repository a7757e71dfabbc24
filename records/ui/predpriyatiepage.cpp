/*
 * One table of edits drives the whole page: the constructor builds a control for each row,
 * ToControls copies the members of m into the controls and FromControls reads them back. Typing in
 * a visible edit runs FromControls, which rewrites every member in the table, so m follows the
 * screen. Code that changes m directly has to call ToControls afterwards, or the next keystroke
 * puts the old texts back.
 */
#include "records/ui/predpriyatiepage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

struct EditDef {
  int id;
  const char* label;
  std::string PredpriyatieValues::*member;
  bool visible;
  bool readOnly;
};

const EditDef kEdits[] = {
    {1227, "Предприятие", &PredpriyatieValues::Predpr, true, false},
    {1231, "Цех", &PredpriyatieValues::Obekt, true, false},
    {1228, "Участок", &PredpriyatieValues::Uchastok, true, false},
    {1232, "Смена", &PredpriyatieValues::Element, true, false},
    {1236, "Наладчик", &PredpriyatieValues::Ind4, true, false},
    {1248, "Оператор", &PredpriyatieValues::Operator, true, false},
    {1233, "1", &PredpriyatieValues::Ind1, false, false},
    {1234, "2", &PredpriyatieValues::Ind2, false, false},
    {1235, "3", &PredpriyatieValues::Ind3, false, false},
    {1372, "1", &PredpriyatieValues::Pref1, false, false},
    {1373, "2", &PredpriyatieValues::Pref2, false, false},
    {1374, "3", &PredpriyatieValues::Pref3, false, false},
    {1245, "Дата", &PredpriyatieValues::ATip, true, true},
    {1237, "Время", &PredpriyatieValues::BTip, true, true},
};

}  // namespace

CPredpriyatiePage::CPredpriyatiePage(QWidget* parent) : QWidget(parent) {
  setObjectName("CPredpriyatiePage");
  auto* top = new QVBoxLayout(this);
  auto* general = new QGroupBox("Общие", this);
  auto* saved = new QGroupBox("Дата и время сохранения данных контроля", this);
  auto* generalForm = new QFormLayout(general);
  auto* savedForm = new QFormLayout(saved);
  top->addWidget(general);
  top->addWidget(saved);
  top->addStretch();
  for (const EditDef& d : kEdits) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString("edit%1").arg(d.id));
    edit->setReadOnly(d.readOnly);
    if (!d.visible) {
      edit->hide();  // kept for the record, never shown
      continue;
    }
    (d.readOnly ? savedForm : generalForm)->addRow(d.label, edit);
    // Only the visible edits update the members as the operator types.
    connect(edit, &QLineEdit::textChanged, this, [this] {
      if (!filling_) FromControls();
    });
  }
}

QLineEdit* CPredpriyatiePage::Edit(int id) const {
  // The search covers all descendants, as it must: addRow moves a visible edit under its group
  // box. An id absent from kEdits gives null.
  return findChild<QLineEdit*>(QString("edit%1").arg(id));
}

void CPredpriyatiePage::ToControls() {
  // Without the flag, filling the first edit would run FromControls and overwrite the members
  // still waiting, such as Obekt, with the old texts of their edits.
  filling_ = true;
  for (const EditDef& d : kEdits) Edit(d.id)->setText(QString::fromStdString(m.*(d.member)));
  filling_ = false;
}

void CPredpriyatiePage::FromControls() {
  for (const EditDef& d : kEdits) m.*(d.member) = Edit(d.id)->text().toStdString();
}
