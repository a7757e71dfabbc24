// Calibration page "Калибровка": the three calibration tables; the gain and
// shift of a channel edited directly or computed from the recording shown
// in a complex plane ("Метка", "От пика до пика", "Максимальный сигнал").
#pragma once

#include <QPoint>
#include <cstdint>
#include <vector>

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CSpinButton;
class CValueEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

class CKalibrovkaDlg : public CSettingsPage, public KalibrovkaPageData {
    Q_OBJECT
public:
    explicit CKalibrovkaDlg(QWidget* parent = nullptr);
    // Shown values of a channel (channelCount means "все") and a method.
    void UpdatePage(int channel, int method);
    // The method group and which controls the method offers.
    void UpdateMethodControls();
    // Shown or hidden with the settings frame while this page is current.
    void OnShowWindow(bool shown);
    // "Сброс всех": gains and shifts of every channel back to 1 and 0.
    void OnReset();
    // The reference marker of "Метка" on the active complex plane.
    bool PlaceReferenceMarker(int32_t amplitude, int channel);
    void OnChangeReferenceAmplitude();
    // "Провести калибровку".
    void OnCalibrate();
    bool CalibrateGain(int channel);
    bool CalibratePhase(int channel);
    void UpdateControls() override;

    QComboBox* m_cbMethod = nullptr;
    QComboBox* m_cbChannel = nullptr;
    CValueEdit* m_edKoef = nullptr;
    CValueEdit* m_edSdvig = nullptr;
    CValueEdit* m_edAmplitude = nullptr;
    CValueEdit* m_edPhase = nullptr;
    CSpinButton* m_spKoef = nullptr;
    CSpinButton* m_spSdvig = nullptr;
    CSpinButton* m_spAmplitude = nullptr;
    CSpinButton* m_spPhase = nullptr;
    QPushButton* m_btReset = nullptr;
    QPushButton* m_btResetAll = nullptr;
    QPushButton* m_btMethodReset = nullptr;
    QPushButton* m_btCalibrate = nullptr;
    QCheckBox* m_chCalibratePhase = nullptr;
    QCheckBox* m_chCalibrateGain = nullptr;
    QCheckBox* m_chShowMarker = nullptr;
    QGroupBox* m_gbMethod = nullptr;

protected:
    void OnInitDialog() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int Entry() const;  // 15 for "все", else the channel index
    // The main frame while it has an active complex plane open, else null.
    vz::SettingsHost* ActivePlane() const;
    void Marker();      // the reference marker, for method 0
    // The channel's current point as method 0 measures it.
    QPoint CurrentPoint(int channel, bool rotateDopChan);
    // Frames a .. b - 1 under the time sweep's marker, thinned by the plane
    // into m_span: read and thinned in pieces of whole groups, which gives
    // what thinning the whole span at once gives.
    enum class SpanRead { Measured, Empty, TooLong };
    SpanRead ReadSpan();
    // The span for a calibration, read unless OnCalibrate read it already;
    // false after the refusal's message.
    bool TakeSpan();
    void ReleaseSpan();
    std::vector<int16_t> m_span;
    int m_spanFrames = 0;     // thinned frames in m_span
    bool m_spanHeld = false;  // read by OnCalibrate for all its channels
    void OnKoefChanged();
    void OnSdvigChanged();
    void OnPhaseChanged();
    bool m_redrawPending = false;
};
