// Outputs page "Выход": switch, delay and pulse duration of the siren, the
// light and the paint marker; seconds on the page, milliseconds stored.
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CSpinButton;
class CValueEdit;
class QCheckBox;

class CVihodDlg : public CSettingsPage, public VihodPageData {
    Q_OBJECT
public:
    explicit CVihodDlg(QWidget* parent = nullptr);
    // Shown values from the record (seconds from milliseconds).
    void ApplySettings();
    void UpdateControls() override;

    // Per output 0 siren, 1 light, 2 paint marker.
    QCheckBox* m_chOn[3] = {};
    CValueEdit* m_edDelay[3] = {};
    CValueEdit* m_edDuration[3] = {};
    CSpinButton* m_spDelay[3] = {};
    CSpinButton* m_spDuration[3] = {};

protected:
    void OnInitDialog() override;

private:
    int32_t* Switch(int i);
    int32_t* DelayMs(int i);
    int32_t* DurationMs(int i);
    void OnChanged(int i, bool duration);
    void OnLeft(int i, bool duration);
    void OnSpin(int i, bool duration, int step);
};
