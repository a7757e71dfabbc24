#include "app/ui/rangecombo.h"

#include <QMetaObject>

CRangeCombo::CRangeCombo(QWidget* parent) : QComboBox(parent) {}

void CRangeCombo::hidePopup() {
  QComboBox::hidePopup();
  // Queued, so that a choice made in the list is the current item first.
  QMetaObject::invokeMethod(this, &CRangeCombo::closedUp, Qt::QueuedConnection);
}
