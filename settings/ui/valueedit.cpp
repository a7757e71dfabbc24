/*
 * A line edit that tells the operator's typing apart from the page's refills. While a key is
 * handled m_typing is set, and SetShown then leaves the text alone; ShowNow gets past that.
 */
#include "settings/ui/valueedit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>

namespace {

// True for empty text; a comma, sign or space makes it false.
bool AllDigits(const QString& text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

CValueEdit::CValueEdit(QWidget* parent) : QLineEdit(parent) {}

void CValueEdit::SetShown(const QString& text) {
    if (m_typing || text == this->text()) return;
    const int cursor = cursorPosition();
    setText(text);
    // A shorter text pulls the cursor back: from 5 to 3 when three characters remain.
    if (hasFocus()) setCursorPosition(std::min(cursor, static_cast<int>(text.size())));
}

// Lowers the flag for one refill, then restores it because the key may still be in progress.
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
        // Enter keeps the focus, so focusLost can come again when the edit is really left.
        emit focusLost();
        event->accept();
        return;
    }
    if (m_digitsOnly) {
        const bool paste = event->matches(QKeySequence::Paste);
        const QString typed = event->text();
        const bool character = !typed.isEmpty() && typed.at(0).isPrint() &&
                               !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if ((paste && !AllDigits(QApplication::clipboard()->text())) || (character && !AllDigits(typed))) {
            event->accept();
            return;
        }
    }
    // textEdited is emitted inside this call, so page handlers run with the flag set.
    m_typing = true;
    QLineEdit::keyPressEvent(event);
    m_typing = false;
}
