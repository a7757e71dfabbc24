// Additional-channel page "Доп.канал": centre, gain, shift, tube threshold,
// delays and the gap-correction parameters.
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CDopChanDlg : public CSettingsPage, public DopChanPageData {
    Q_OBJECT
public:
    explicit CDopChanDlg(QWidget* parent = nullptr);
    // Shown values from the stored members.
    void UpdateDerivedValues();

protected:
    void OnInitDialog() override;
    void showEvent(QShowEvent* event) override;
};
