/*
 * Wraps the identification page in a tab widget as its single tab; the page shares the sheet's
 * lifetime through Qt parenting.
 */
#include "records/ui/dlgidentsheet.h"

#include <QTabWidget>
#include <QVBoxLayout>

CDlgIdentSheet::CDlgIdentSheet(vz::RecordsHost* frame, QWidget* parent) : QWidget(parent) {
  setObjectName("CDlgIdentSheet");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  tabs_ = new QTabWidget(this);
  page_ = new CDlgIdentPage(frame, tabs_);
  tabs_->addTab(page_, "Подготовка сохранения");
  layout->addWidget(tabs_);
}
