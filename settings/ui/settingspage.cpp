#include "settings/ui/settingspage.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QShowEvent>

#include "platform/numtext.h"

CSettingsPage::CSettingsPage(QWidget* parent) : QWidget(parent) {}

void CSettingsPage::EnsureInitialised() {
    if (m_initialised) return;
    m_initialised = true;
    OnInitDialog();
    ApplyRights();
    UpdateControls();
}

void CSettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    EnsureInitialised();
}

void CSettingsPage::UpdateControls() {
    for (auto& [edit, value] : m_rows) edit->setText(value());
}

void CSettingsPage::SetRights(std::optional<bool> administrator) {
    m_administrator = administrator;
    if (m_initialised) ApplyRights();
}

void CSettingsPage::ApplyRights() {
    if (GuardedByRights() && m_administrator.has_value()) setEnabled(*m_administrator);
}

void CSettingsPage::AddValueRow(const QString& label, std::function<QString()> value) {
    if (!m_form) m_form = new QFormLayout(this);
    auto* edit = new QLineEdit(this);
    edit->setReadOnly(true);
    edit->setObjectName(label);
    m_form->addRow(label, edit);
    m_rows.emplace_back(edit, std::move(value));
}

QString CSettingsPage::Num(double v, int decimals) {
    return QString::fromStdString(vz::FormatFixed(v, decimals));
}
