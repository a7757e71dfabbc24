#pragma once
// CSpinButton: an up-down control without a value of its own, like a spin
// button beside an edit; each arrow step is reported with its sign (the
// upper arrow +1).
#include <QAbstractSpinBox>

class CSpinButton : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit CSpinButton(QWidget* parent = nullptr);
  void stepBy(int steps) override;
  QSize sizeHint() const override;

 signals:
  void stepped(int steps);

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};
