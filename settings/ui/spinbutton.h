// The up-down arrows beside a page edit: a click on the upper arrow asks
// for one step up (+1), on the lower arrow one step down (-1); holding an
// arrow repeats.  The page decides what a step means.
#pragma once

#include <QWidget>

class QToolButton;

class CSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit CSpinButton(QWidget* parent = nullptr);
    QToolButton* UpArrow() const { return m_up; }
    QToolButton* DownArrow() const { return m_down; }
    QSize sizeHint() const override;

signals:
    void stepped(int step);

private:
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};
