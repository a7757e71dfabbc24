#pragma once
// The alarm window: a popup without caption, created hidden by the main
// frame; it shows "Дефект" in large red italics on white. Nothing in the
// program shows it; the thresholds page hides it when it is visible.
#include <QColor>
#include <QDialog>
#include <QFont>

class CAlarmDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CAlarmDialog(QWidget* parent = nullptr);

  QFont m_Font;      // "Arial Cyr", height 56, bold, italic
  QColor m_Color;    // 255: pure red

 protected:
  void paintEvent(QPaintEvent* event) override;
};
