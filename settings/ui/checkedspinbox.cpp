/*
 * Separates typing from confirming in an integer spin. The validator lets unfit numbers stand
 * while they are typed, the first key press remembers the value before the typing, and Enter or
 * loss of focus calls RefuseUnfit to restore it if needed.
 */
#include "settings/ui/checkedspinbox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <cstdio>

#include "platform/message.h"

CCheckedSpinBox::CCheckedSpinBox(QWidget* parent) : QSpinBox(parent) {}

QValidator::State CCheckedSpinBox::validate(QString& text, int& pos) const {
    (void)pos;
    QString t = text;
    if (!prefix().isEmpty() && t.startsWith(prefix())) t.remove(0, prefix().size());
    if (!suffix().isEmpty() && t.endsWith(suffix())) t.chop(suffix().size());
    t = t.trimmed();
    if (t.isEmpty() || t == "-" || t == "+") return QValidator::Intermediate;
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(t).hasMatch()) return QValidator::Invalid;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    // Out of range, or too long for 64 bits, is Intermediate, so typing can go on; Invalid would
    // block the key.
    return ok && v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

bool CCheckedSpinBox::RefuseUnfit() {
    const bool typed = m_typing;
    m_typing = false;
    if (hasAcceptableInput()) return false;
    // Typing 450 into 1..400 passes through 4 and 45, so value() is then 45; m_kept still holds
    // the value before the 4.
    const int kept = typed ? m_kept : value();
    setValue(kept);
    lineEdit()->setText(prefix() + textFromValue(kept) + suffix());
    char text[96];
    std::snprintf(text, sizeof text, "Введите целое число от %d до %d.", minimum(), maximum());
    vz::ShowMessage(text, vz::MsgIcon::Exclamation);
    return true;
}

void CCheckedSpinBox::focusOutEvent(QFocusEvent* event) {
    RefuseUnfit();
    QSpinBox::focusOutEvent(event);
}

void CCheckedSpinBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A refused Enter stops here, so it cannot also press the dialog's default button.
        if (RefuseUnfit()) {
            event->accept();
            return;
        }
    } else if (!m_typing) {
        // The value before the operator's typing: a refused text goes back to it.
        m_kept = value();
        m_typing = true;
    }
    QSpinBox::keyPressEvent(event);
}

void CCheckedSpinBox::stepBy(int steps) {
    QSpinBox::stepBy(steps);
    // The stepped value is the one to keep when typing starts again.
    m_typing = false;
}
