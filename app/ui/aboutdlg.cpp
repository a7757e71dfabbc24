/*
 * Builds the whole dialog in the constructor: icon and version text side by side, OK beneath them,
 * and a click on OK ends the dialog through accept().
 */
#include "app/ui/aboutdlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(const QString& versionText, QWidget* parent)
    : QDialog(parent), m_strVersion(versionText) {
  setObjectName("AboutDlg");
  setWindowTitle("О программе...");
  auto* icon = new QLabel(this);
  QIcon programIcon = QApplication::windowIcon();
  // An application without a window icon would give an empty pixmap, so the style's computer icon
  // stands in.
  if (programIcon.isNull()) programIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
  icon->setPixmap(programIcon.pixmap(32, 32));
  m_pVersionLabel = new QLabel(m_strVersion, this);
  m_pVersionLabel->setObjectName("Version");
  m_pOkButton = new QPushButton("OK", this);
  m_pOkButton->setObjectName("OK");
  m_pOkButton->setDefault(true);
  connect(m_pOkButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addWidget(m_pVersionLabel, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_pOkButton);
  // Made with the dialog as parent, this layout becomes the dialog's own and takes over the two
  // parentless rows.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);
}
