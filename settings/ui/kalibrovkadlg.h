// Calibration page "Калибровка": the three calibration tables.
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CKalibrovkaDlg : public CSettingsPage, public KalibrovkaPageData {
    Q_OBJECT
public:
    explicit CKalibrovkaDlg(QWidget* parent = nullptr);
    // Shown values of a channel (channelCount means "все") and a method.
    void UpdatePage(int channel, int method);

protected:
    void OnInitDialog() override;
};
