#include "settings/ui/valueedit.h"

#include <QFocusEvent>
#include <QKeyEvent>

CValueEdit::CValueEdit(QWidget* parent) : QLineEdit(parent) {}

void CValueEdit::SetShown(const QString& text) {
    if (m_typing || text == this->text()) return;
    const int cursor = cursorPosition();
    setText(text);
    if (hasFocus()) setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
}

void CValueEdit::ShowNow(const QString& text) {
    const bool typing = m_typing;
    m_typing = false;
    SetShown(text);
    m_typing = typing;
}

void CValueEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit focusLost();
}

void CValueEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit focusLost();
        event->accept();
        return;
    }
    m_typing = true;
    QLineEdit::keyPressEvent(event);
    m_typing = false;
}
