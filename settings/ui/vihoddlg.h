// Outputs page "Выход": switch, delay and pulse duration of the siren, the
// light and the paint marker.
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CVihodDlg : public CSettingsPage, public VihodPageData {
    Q_OBJECT
public:
    explicit CVihodDlg(QWidget* parent = nullptr);
    // Shown values from the record (seconds from milliseconds).
    void ApplySettings();

protected:
    void OnInitDialog() override;
};
