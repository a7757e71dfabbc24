#pragma once
// The progress window of long operations: caption "Идет расчет", a static
// text and a progress bar. It is driven by the progress worker through the
// worker bridge (app/ui/workerbridge.h) on the user-interface thread; it
// handles nothing of its own.
#include <QDialog>

class QLabel;
class QProgressBar;

class CProgressDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CProgressDlg(QWidget* parent = nullptr);

  QLabel* m_Static = nullptr;         // control 1386
  QProgressBar* m_Progress = nullptr;  // control 1387

  // One refresh as the progress worker asks it: the range 0..range when its
  // upper end differs, shown when hidden, the text when it differs, the
  // bar at position.
  void Refresh(const QString& caption, int range, int position);
  // Text to "" and hidden.
  void Conceal();
};
