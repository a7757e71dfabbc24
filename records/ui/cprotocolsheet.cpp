/*
 * Wraps the protocol page in a single tab; as Qt children, the tab widget and the page are deleted
 * with the sheet.
 */
#include "records/ui/cprotocolsheet.h"

#include <QTabWidget>
#include <QVBoxLayout>

CProtocolSheet::CProtocolSheet(vz::RecordsHost* frame, QWidget* parent) : QWidget(parent) {
  setObjectName("CProtocolSheet");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  tabs_ = new QTabWidget(this);
  page_ = new CProtocolPage(frame, tabs_);
  tabs_->addTab(page_, "Подготовка протокола");
  layout->addWidget(tabs_);
}
