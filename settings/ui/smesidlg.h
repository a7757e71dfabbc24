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
    // The current mix computed from the vectors of the main and the
    // auxiliary channel (list indices, 1..4; 0 "нет" names no channel) in the
    // newest processed frame: stored as made and as edited.  1 when the mix
    // was computed; 0, and nothing changed, without two channels to take.
    int AutoMix(int mainIndex, int auxIndex);

protected:
    void OnInitDialog() override;
};
