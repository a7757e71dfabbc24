/*
 * Builds a modeless progress window whose label, bar and layout are children of the dialog, so Qt
 * deletes them with it. Conceal only empties the text and hides the window, so the next Refresh
 * can show the same one again.
 */
#include "app/ui/progressdlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "resources/ids_workers.h"

CProgressDlg::CProgressDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("IDD_PROGRESS_%1").arg(vz::res::IDD_PROGRESS));
  setWindowTitle(QStringLiteral("Идет расчет"));
  setModal(false);
  m_Static = new QLabel(QStringLiteral("Фильтрация сигнала"), this);
  m_Static->setObjectName(QString::number(vz::res::IDC_PROGRESS_TEXT));
  m_Progress = new QProgressBar(this);
  m_Progress->setObjectName(QString::number(vz::res::IDC_PROGRESS_BAR));
  m_Progress->setRange(0, 100);
  m_Progress->setValue(0);
  m_Progress->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_Static);
  layout->addWidget(m_Progress);
  // The template's client area: 190 x 40 dialog units.
  resize(285, 80);
}

void CProgressDlg::Refresh(const QString& caption, int range, int position) {
  // The range goes before the value because QProgressBar ignores a value outside its range: 150 of
  // 200 would be lost at maximum 100.
  if (m_Progress->maximum() != range) m_Progress->setRange(0, range);
  if (!isVisible()) show();
  if (m_Static->text() != caption) m_Static->setText(caption);
  m_Progress->setValue(position);
}

void CProgressDlg::Conceal() {
  m_Static->setText(QString());
  hide();
}
