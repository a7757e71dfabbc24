// Additional-channel page "Доп.канал": centre, gain, shift, tube threshold,
// delays and the gap-correction parameters; "Центрир." centres the channel
// and "По максимуму" sets its gain and shift from the signal.
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CSpinButton;
class CValueEdit;
class QPushButton;

class CDopChanDlg : public CSettingsPage, public DopChanPageData {
    Q_OBJECT
public:
    explicit CDopChanDlg(QWidget* parent = nullptr);
    // Shown values from the stored members.
    void UpdateDerivedValues();
    void UpdateControls() override;
    // "Центрир." and "По максимуму".
    void OnCentre();
    void OnCalibrateByMaximum();

    CValueEdit* m_edCentreX = nullptr;
    CValueEdit* m_edCentreY = nullptr;
    CValueEdit* m_edKoef = nullptr;
    CValueEdit* m_edSdvig = nullptr;
    CValueEdit* m_edThreshold = nullptr;
    CValueEdit* m_edDelayStart = nullptr;
    CValueEdit* m_edDelayStop = nullptr;
    CSpinButton* m_spKoef = nullptr;
    CSpinButton* m_spSdvig = nullptr;
    CSpinButton* m_spThreshold = nullptr;
    CSpinButton* m_spDelayStart = nullptr;
    CSpinButton* m_spDelayStop = nullptr;
    QPushButton* m_btCentre = nullptr;
    QPushButton* m_btCentreReset = nullptr;
    QPushButton* m_btCalibrationReset = nullptr;
    QPushButton* m_btMaximum = nullptr;

protected:
    void OnInitDialog() override;
    void showEvent(QShowEvent* event) override;

private:
    // The additional channel's point the commands take: the newest frame of
    // the newest block live, the frame under the time sweep's marker in
    // analysis mode (raw).  False when the board has no additional channel
    // (the message has been shown) or there is no main frame.
    bool TakePoint(const char* refusal, int32_t& x, int32_t& y, bool& analysis);
    void StoreThreshold();
    void OnKoefChanged();
    void OnSdvigChanged();
    void OnDelayChanged(bool stop);
};
