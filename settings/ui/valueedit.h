// A page's number edit: `textEdited` carries the operator's typing (the
// page's own refills do not emit it), `focusLost` the moment the edit is
// left (focus moved away, or Enter).
#pragma once

#include <QLineEdit>

class CValueEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CValueEdit(QWidget* parent = nullptr);
    // Refill from the page: the text only, no signal.  While the operator's
    // key is being handled the edit keeps what is being typed.
    void SetShown(const QString& text);
    // The page's clamp of the value being typed: shown at once.
    void ShowNow(const QString& text);
    // An edit that takes only digits from the keyboard: other typed
    // characters, and a paste that holds any, are not taken. The page's own
    // texts (with their decimal comma) are shown and edited as they are.
    void SetDigitsOnly(bool on) { m_digitsOnly = on; }

signals:
    void focusLost();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_typing = false;
    bool m_digitsOnly = false;
};
