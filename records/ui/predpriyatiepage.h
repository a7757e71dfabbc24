#pragma once
// CPredpriyatiePage: the planning sheet's page "Общие": the enterprise and
// the people, and the date and time the control data were last saved.
#include <QWidget>

#include "records/planrecord.h"

class QLineEdit;

class CPredpriyatiePage : public QWidget {
  Q_OBJECT

 public:
  explicit CPredpriyatiePage(QWidget* parent = nullptr);
  // Members into the controls and back ("update data").
  void ToControls();
  void FromControls();
  QLineEdit* Edit(int id) const;

  PredpriyatieValues m;

 private:
  bool filling_ = false;
};
