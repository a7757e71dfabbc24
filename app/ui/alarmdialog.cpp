#include "app/ui/alarmdialog.h"

#include <QPainter>

#include "platform/ui/cellheightfont.h"
#include "platform/ui/colorref.h"
#include "resources/ids_workers.h"

CAlarmDialog::CAlarmDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), m_Color(vz::FromColorRef(255)) {
  setObjectName(QStringLiteral("IDD_ALARM_%1").arg(vz::res::IDD_ALARM_WINDOW));
  m_Font = vz::CellHeightFont(QStringLiteral("Arial Cyr"), 56, QFont::Bold, true);  // height 56, weight 700
  m_Font.setStyleHint(QFont::Serif);  // pitch and family 16: the roman family, used only without the face
  resize(300, 120);
  setVisible(false);
}

void CAlarmDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), vz::FromColorRef(0xFFFFFF));
  p.setFont(m_Font);
  p.setPen(m_Color);
  // Text placed by its top-left corner.
  p.drawText(QRect(35, 30, width(), height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
             QStringLiteral("Дефект"));
}
