/*
 * Turns the steps Qt asks of a spin box into a signal, keeping no number and leaving the counting
 * to the receiver.
 */
#include "records/ui/spinbutton.h"

#include <QLineEdit>

CSpinButton::CSpinButton(QWidget* parent) : QAbstractSpinBox(parent) {
  lineEdit()->setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
  setFixedWidth(sizeHint().width());
}

void CSpinButton::stepBy(int steps) {
  if (steps != 0) emit stepped(steps);
}

QSize CSpinButton::sizeHint() const {
  QSize s = QAbstractSpinBox::sizeHint();
  s.setWidth(22);
  return s;
}
