#pragma once
// CPrimechPage: the planning sheet's page "Прочее": the documents, the
// standard sample and the name of the last saved data file.
#include <QWidget>

#include "records/planrecord.h"

class QLineEdit;

class CPrimechPage : public QWidget {
  Q_OBJECT

 public:
  explicit CPrimechPage(QWidget* parent = nullptr);
  void ToControls();
  void FromControls();
  QLineEdit* Edit(int id) const;

  PrimechValues m;

 private:
  bool filling_ = false;
};
