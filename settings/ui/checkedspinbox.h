// An integer spin of a settings page whose typed text is never cut to fit:
// the operator may type any whole number, one within the range is taken as
// it is typed, and one that is not is refused when it is confirmed (Enter,
// or leaving the edit) with "Введите целое число от <min> до <max>.", the
// spin going back to the value it had before the typing.
#pragma once

#include <QSpinBox>

class CCheckedSpinBox : public QSpinBox {
public:
    explicit CCheckedSpinBox(QWidget* parent = nullptr);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void stepBy(int steps) override;

private:
    // True when the typed text was refused (the value put back, the
    // message shown).
    bool RefuseUnfit();

    bool m_typing = false;  // the operator has typed since the last confirmation
    int m_kept = 0;         // the value before that typing
};
