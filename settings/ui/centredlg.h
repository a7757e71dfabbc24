// Centring page "Центр": centre and offset points per channel.
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CCentreDlg : public CSettingsPage, public CentrePageData {
    Q_OBJECT
public:
    explicit CCentreDlg(QWidget* parent = nullptr);
    // Shown values of channel c from its centre and offset points.
    void SelectChannel(int c);

protected:
    void OnInitDialog() override;
};
