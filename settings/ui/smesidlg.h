// Mixing page "Смеси": built with the program-settings sheet, never shown.
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CSmesiDlg : public CSettingsPage, public SmesiPageData {
    Q_OBJECT
public:
    explicit CSmesiDlg(QWidget* parent = nullptr);
    bool GuardedByRights() const override { return false; }
    // Shown fields of the current mix; the table rows of the created mixes.
    void LoadMixToControls();
    void RefreshMixTable();

protected:
    void OnInitDialog() override;
};
