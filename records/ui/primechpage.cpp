/*
 * The document fields and the file name stand in one table that construction and both copies walk.
 * Every edit, hidden ones included, is wired to FromControls, so a text set by code in a hidden
 * edit also reaches m. ToControls mutes that path while it fills, because the first change would
 * otherwise copy stale texts over the members not yet shown.
 */
#include "records/ui/primechpage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

struct EditDef {
  int id;
  const char* label;
  std::string PrimechValues::*member;
  bool visible;
};

const EditDef kEdits[] = {
    {1234, "НД", &PrimechValues::OborObozn, true},
    {1242, "СОП", &PrimechValues::ObrazNum, true},
    {1238, "Группа прочности", &PrimechValues::BObozn, false},
    {1256, "Допуск по дефектам", &PrimechValues::Primemchan, false},
    {1240, "Имя файла", &PrimechValues::BZavNum, true},
};

}  // namespace

CPrimechPage::CPrimechPage(QWidget* parent) : QWidget(parent) {
  setObjectName("CPrimechPage");
  auto* top = new QVBoxLayout(this);
  auto* docs = new QGroupBox("Нормативная документация на трубы", this);
  auto* file = new QGroupBox("Обозначение файла", this);
  auto* docsForm = new QFormLayout(docs);
  auto* fileForm = new QFormLayout(file);
  top->addWidget(docs);
  top->addWidget(file);
  top->addStretch();
  for (const EditDef& d : kEdits) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString("edit%1").arg(d.id));
    // Row 1240 alone goes to the file group; the other visible rows go to the documents group. A
    // hidden edit gets no form row, so its label is not shown either.
    if (d.visible) (d.id == 1240 ? fileForm : docsForm)->addRow(d.label, edit);
    else edit->hide();
    connect(edit, &QLineEdit::textChanged, this, [this] {
      if (!filling_) FromControls();
    });
  }
}

QLineEdit* CPrimechPage::Edit(int id) const {
  return findChild<QLineEdit*>(QString("edit%1").arg(id));
}

void CPrimechPage::ToControls() {
  filling_ = true;
  for (const EditDef& d : kEdits) Edit(d.id)->setText(QString::fromStdString(m.*(d.member)));
  filling_ = false;
}

void CPrimechPage::FromControls() {
  for (const EditDef& d : kEdits) m.*(d.member) = Edit(d.id)->text().toStdString();
}
