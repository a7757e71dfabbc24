/*
 * The setters change the colours in a short locked scope and request the repaint after it. The
 * paint handler copies both colours under the same lock and draws with the copies, so a setter
 * never waits for painting. The text and alignment are QLabel's own and not covered by the lock,
 * so they stay with the user-interface thread.
 */
#include "platform/ui/statuslabel.h"
#include "platform/ui/cellheightfont.h"

#include <QApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPalette>
#include <QThread>

CStatusLabel::CStatusLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_crText(0, 0, 255), m_crBack(palette().color(QPalette::Button)) {
  setAlignment(Qt::AlignCenter);
  setFocusPolicy(Qt::TabFocus);
}

void CStatusLabel::SetTextColor(const QColor& color) {
  {
    std::lock_guard lock(mutex_);
    m_crText = color;
  }
  RequestRepaint();
}

void CStatusLabel::SetBkColor(const QColor& color) {
  {
    std::lock_guard lock(mutex_);
    m_crBack = color;
  }
  RequestRepaint();
}

// One lock covers both colours, so a paint cannot combine the new text colour with the old
// background, as it could between two separate setter calls.
void CStatusLabel::SetColors(const QColor& text, const QColor& background) {
  {
    std::lock_guard lock(mutex_);
    m_crText = text;
    m_crBack = background;
  }
  RequestRepaint();
}

QColor CStatusLabel::TextColor() const {
  std::lock_guard lock(mutex_);
  return m_crText;
}

QColor CStatusLabel::BkColor() const {
  std::lock_guard lock(mutex_);
  return m_crBack;
}

void CStatusLabel::RequestRepaint() {
  if (QThread::currentThread() == thread()) {
    update();
  } else {
    // A widget may only be updated on its own thread, so the call waits in that thread's event
    // queue.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
  }
}

void CStatusLabel::paintEvent(QPaintEvent*) {
  QColor text, back;
  {
    std::lock_guard lock(mutex_);
    text = m_crText;
    back = m_crBack;
  }
  QPainter painter(this);
  painter.setClipRect(rect());
  painter.fillRect(rect(), back);
  painter.setFont(vz::CellHeightFont(QStringLiteral("Arial Cyr"), 14, QFont::Medium));
  painter.setPen(text);
  int flags = Qt::AlignVCenter;
  const Qt::Alignment align = alignment();
  if (align & Qt::AlignHCenter) {
    flags |= Qt::AlignHCenter | Qt::TextWordWrap;
  } else if (align & Qt::AlignRight) {
    flags |= Qt::AlignRight | Qt::TextWordWrap;
  } else if (!wordWrap()) {
    flags |= Qt::AlignLeft;
  } else {
    flags |= Qt::TextWordWrap;
  }
  if (QLabel::text().contains('\t')) flags |= Qt::TextExpandTabs;
  // Only unwrapped left-aligned text is shortened with an ellipsis: the centred and right-aligned
  // cases set word wrap whatever wordWrap() says.
  const QString shown =
      (flags & Qt::TextWordWrap)
          ? QLabel::text()
          : painter.fontMetrics().elidedText(QLabel::text(), Qt::ElideRight, width());
  painter.drawText(rect(), flags, shown);
}
