/*
 * Gives settings pages their life cycle, their control builders and their way to the main frame.
 * The first show runs the page's OnInitDialog, then the rights, then the refill of the controls;
 * later shows skip all three. The frame and the mode are looked up at each call rather than kept,
 * so handlers have to cope with a null frame.
 */
#include "settings/ui/settingspage.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QShowEvent>

#include "platform/ui/hostwindow.h"
#include "platform/numtext.h"
#include "settings/settingshooks.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/valueedit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CSettingsPage::CSettingsPage(QWidget* parent) : QWidget(parent) {}

void CSettingsPage::EnsureInitialised() {
    if (m_initialised) return;
    // Set before OnInitDialog, so a nested call made from there returns at once.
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
    // Serves rows made by AddValueRow; a page with controls of its own overrides this and fills
    // them itself.
    for (auto& [edit, value] : m_rows) edit->setText(value());
}

void CSettingsPage::SetRights(std::optional<bool> administrator) {
    m_administrator = administrator;
    // Before initialisation the rights are just kept, and EnsureInitialised applies them.
    if (m_initialised) ApplyRights();
}

void CSettingsPage::ApplyRights() {
    // Unknown rights leave the enabled state as it is. Disabling the page disables its child
    // controls with it.
    if (GuardedByRights() && m_administrator.has_value()) setEnabled(*m_administrator);
}

void CSettingsPage::AddValueRow(const QString& label, std::function<QString()> value) {
    // The form becomes the page's layout on the first row, and a widget holds one layout, so a
    // page that installs its own cannot use these rows.
    if (!m_form) m_form = new QFormLayout(this);
    auto* edit = new QLineEdit(this);
    edit->setReadOnly(true);
    edit->setObjectName(label);
    m_form->addRow(label, edit);
    // The function runs at each refill, so whatever it captures must live as long as the page.
    m_rows.emplace_back(edit, std::move(value));
}

QString CSettingsPage::Num(double v, int decimals) {
    return QString::fromStdString(vz::FormatFixed(v, decimals));
}

CValueEdit* CSettingsPage::AddEdit(QGridLayout* grid, int row, int column, const QString& label,
                                   const QString& name, CSpinButton** spin) {
    // A grid built on a group box gives its controls to that box; a grid without a widget gives
    // them to the page.
    QWidget* owner = grid->parentWidget() ? grid->parentWidget() : this;
    if (!label.isEmpty()) grid->addWidget(new QLabel(label, owner), row, column);
    auto* edit = new CValueEdit(owner);
    edit->setObjectName(name);
    edit->setMinimumWidth(64);
    // The edit keeps its column even without a label, so a row takes `column` to `column + 2`.
    grid->addWidget(edit, row, column + 1);
    if (spin) {
        *spin = new CSpinButton(owner);
        (*spin)->setObjectName(name + "Spin");
        grid->addWidget(*spin, row, column + 2);
    }
    return edit;
}

QCheckBox* CSettingsPage::AddCheck(QGridLayout* grid, int row, int column, const QString& text,
                                   const QString& name, int columnSpan) {
    QWidget* owner = grid->parentWidget() ? grid->parentWidget() : this;
    auto* box = new QCheckBox(text, owner);
    box->setObjectName(name);
    grid->addWidget(box, row, column, 1, columnSpan);
    return box;
}

QPushButton* CSettingsPage::AddButton(QGridLayout* grid, int row, int column, const QString& text,
                                      const QString& name, int columnSpan) {
    QWidget* owner = grid->parentWidget() ? grid->parentWidget() : this;
    auto* button = new QPushButton(text, owner);
    button->setObjectName(name);
    // In a dialog, Enter could otherwise press this button while a value is being typed.
    button->setAutoDefault(false);
    grid->addWidget(button, row, column, 1, columnSpan);
    return button;
}

std::string CSettingsPage::TextOf(const QLineEdit* edit) { return edit->text().toStdString(); }

vz::SettingsHost* CSettingsPage::MainFrame() { return vz::FindHost<vz::SettingsHost>(); }

bool CSettingsPage::AnalysisMode() {
    const auto& hooks = vz::Hooks();
    // An unset hook counts as not being in analysis mode.
    return hooks.isAnalysisMode && hooks.isAnalysisMode();
}

void CSettingsPage::Apply() {
    if (!AnalysisMode()) return;
    vz::SettingsHost* f = MainFrame();
    if (f && f->SettingsFrame()) f->SettingsFrame()->ApplySettings();
}

void CSettingsPage::Finish() {
    if (AnalysisMode()) {
        Apply();
    } else if (vz::SettingsHost* f = MainFrame()) {
        f->ClearAllDisplays();
    }
}
