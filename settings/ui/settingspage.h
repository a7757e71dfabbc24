// Common ground of the settings pages: the window flag (set by the page's
// own initialisation, which runs when the page is first shown), the refill
// of the controls from the members, and the operators' rights guard.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/ui/settingshost.h"

class CSpinButton;
class CValueEdit;
class QCheckBox;
class QFormLayout;
class QGridLayout;
class QLineEdit;
class QPushButton;

class CSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit CSettingsPage(QWidget* parent = nullptr);

    // Runs the window initialisation now when it has not run yet.
    void EnsureInitialised();
    // Controls refilled from the members.
    virtual void UpdateControls();
    // Whether the page's window initialisation has run.
    bool Initialised() const { return m_initialised; }

    // The rights rule: when the rights are known, the page's initialisation
    // enables the whole page exactly for administrators.  Pages the rule
    // does not cover keep `GuardedByRights` false.
    void SetRights(std::optional<bool> administrator);
    virtual bool GuardedByRights() const { return true; }

protected:
    // The page's own window initialisation; sets its window flag.
    virtual void OnInitDialog() = 0;
    void showEvent(QShowEvent* event) override;
    void ApplyRights();

    // Control building: a label, an edit and (when `spin` is given) its
    // arrows in one grid row, starting at `column`.
    CValueEdit* AddEdit(QGridLayout* grid, int row, int column, const QString& label,
                        const QString& name, CSpinButton** spin = nullptr);
    QCheckBox* AddCheck(QGridLayout* grid, int row, int column, const QString& text,
                        const QString& name, int columnSpan = 1);
    QPushButton* AddButton(QGridLayout* grid, int row, int column, const QString& text,
                           const QString& name, int columnSpan = 1);
    static std::string TextOf(const QLineEdit* edit);

    // The main frame as the pages' host (null without one) and what the
    // handlers ask of it.
    static vz::SettingsHost* MainFrame();
    static bool AnalysisMode();
    // The settings frame's apply, in analysis mode only.
    static void Apply();
    // In analysis mode the settings frame's apply, otherwise all display
    // windows cleared.
    static void Finish();

    // A read-only form of value rows, refilled by UpdateControls.
    void AddValueRow(const QString& label, std::function<QString()> value);
    static QString Num(double v, int decimals);

private:
    bool m_initialised = false;
    std::optional<bool> m_administrator;
    QFormLayout* m_form = nullptr;
    std::vector<std::pair<QLineEdit*, std::function<QString()>>> m_rows;
};
