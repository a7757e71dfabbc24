#pragma once
// CAboutDlg: the about box "О программе...": the program icon, the version
// line (control 1392) and OK.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(const QString& versionText, QWidget* parent = nullptr);

  QString m_strVersion;          // the version text shown in control 1392
  QLabel* m_pVersionLabel = nullptr;
  QPushButton* m_pOkButton = nullptr;  // id 1
};
