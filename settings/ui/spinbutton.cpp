/*
 * Stacks two arrow buttons and turns their clicks into steps, keeping no value of its own.
 */
#include "settings/ui/spinbutton.h"

#include <QToolButton>
#include <QVBoxLayout>

CSpinButton::CSpinButton(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setObjectName("up");
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName("down");
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        // Without focus on the arrows, a click leaves the keyboard focus in the edit beside them.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(16, 11);
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { emit stepped(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit stepped(-1); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Two 16 by 11 arrows stacked without spacing or margins: 16 wide, 22 high.
QSize CSpinButton::sizeHint() const { return QSize(16, 22); }
