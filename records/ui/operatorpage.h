#pragma once
// COperatorPage: the page "Оператор" of the planning sheet; built with the
// sheet, without controls, and never added to it.
#include <QWidget>

class COperatorPage : public QWidget {
  Q_OBJECT

 public:
  explicit COperatorPage(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName("COperatorPage");
    setWindowTitle("Оператор");
  }
};
