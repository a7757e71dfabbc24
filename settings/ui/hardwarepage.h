// Common ground of the hardware-settings pages: the window flag and the
// operators' rights guard (the whole page enabled only for administrators).
#pragma once

#include <QWidget>
#include <optional>

class CHardwarePage : public QWidget {
    Q_OBJECT
public:
    explicit CHardwarePage(QWidget* parent = nullptr) : QWidget(parent) {}
    void SetRights(std::optional<bool> administrator) {
        m_administrator = administrator;
        if (m_administrator) setEnabled(*m_administrator);
    }
    // Controls refilled from the members.
    virtual void UpdateControls() = 0;
    // Members taken from the controls.
    virtual void TakeControls() = 0;

protected:
    std::optional<bool> m_administrator;
};
