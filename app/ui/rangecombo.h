#pragma once
// CRangeCombo: the range combo box "Диапазон" of the main toolbar. Qt's combo
// box tells when an item is chosen but not when its list closes; this one
// also says closedUp() once the list has closed, after the choice (if any)
// has been taken.
#include <QComboBox>

class CRangeCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit CRangeCombo(QWidget* parent = nullptr);
  void hidePopup() override;

 signals:
  void closedUp();
};
