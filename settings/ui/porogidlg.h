// Thresholds page "Пороги": the sector zone, the projection thresholds and
// their colours, the highlight, the alarm and its duration, and the sorting
// switches (which stay off).  Every change of threshold Y1 or Y2 rewrites
// the system's colour scheme, so that the C-scan follows the thresholds.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CColorButton;
class CSpinButton;
class CValueEdit;
class QCheckBox;
class QComboBox;
class QPushButton;

class CPorogiDlg : public CSettingsPage, public PorogiPageData {
    Q_OBJECT
public:
    explicit CPorogiDlg(QWidget* parent = nullptr);

    // Shown zone values from the record.
    void UpdateZoneValues(int unused);
    // Shown threshold, alarm and colour values from the record.
    void UpdateThresholdValues(int unused);
    // which 0: complex planes; which 1: time sweep and fragment.
    void RequestRedraw(int which);
    void UpdateControls() override;

    // Alarm duration of a duration index: 10, 500, 1500, 5000 ms, else 0.
    static int16_t DelayIndexToMs(int index);
    // Position of a shown threshold value on the colour scheme (0..1).
    static double ValueToSchemePosition(double v);
    // "inicolscheme.cip" in the start-up directory from the record's Y
    // thresholds; a failure is reported once per failing pair of values.
    void WriteColourScheme();
    // The scheme rewritten when the record's Y thresholds differ from those
    // it was last written for (profile and file loads call this).
    void SchemeFollowsThresholds();

    // Controls, for the tests.
    CValueEdit* m_edCentreAngle = nullptr;
    CValueEdit* m_edOpening = nullptr;
    CValueEdit* m_edRadius1 = nullptr;
    CValueEdit* m_edRadius2 = nullptr;
    CValueEdit* m_edX1 = nullptr;
    CValueEdit* m_edY1 = nullptr;
    CValueEdit* m_edX2 = nullptr;
    CValueEdit* m_edY2 = nullptr;
    CSpinButton* m_spCentreAngle = nullptr;
    CSpinButton* m_spOpening = nullptr;
    CSpinButton* m_spRadius1 = nullptr;
    CSpinButton* m_spRadius2 = nullptr;
    CSpinButton* m_spX1 = nullptr;
    CSpinButton* m_spY1 = nullptr;
    CSpinButton* m_spX2 = nullptr;
    CSpinButton* m_spY2 = nullptr;
    QCheckBox* m_chZoneOn = nullptr;
    QCheckBox* m_chInverse = nullptr;
    QCheckBox* m_chProjectionOn = nullptr;
    QCheckBox* m_chHighlight = nullptr;
    QCheckBox* m_chAlarm = nullptr;
    QCheckBox* m_chFirstChannel = nullptr;
    QPushButton* m_btZoneReset = nullptr;
    QPushButton* m_btProjectionReset = nullptr;
    CColorButton* m_btColour[4] = {};
    QComboBox* m_cbDuration = nullptr;

protected:
    void OnInitDialog() override;

private:
    enum class Field { X1, Y1, X2, Y2 };
    void Clear();
    void Redraw();
    void OnThresholdChanged(Field f);
    void OnThresholdLeft(Field f);
    void OnThresholdSpin(Field f, int step);
    double& Shown(Field f);
    int32_t& Stored(Field f);
    std::pair<double, double> Bounds(Field f) const;
    void OnRadiusChanged(bool second);
    void OnRadiusLeft(bool second);
    void OnRadiusSpin(bool second, int step);
    void OnAngleChanged(bool opening);
    void OnAngleLeft(bool opening);
    void OnAngleSpin(bool opening, int step);
    void OnAlarmClicked();
    void OnColourClicked(int which);
    void TakeColours();
    void ShowColour(int which, uint32_t colour);

    uint32_t m_colours[4] = {0x00FFFF, 0x00FFFF, 0x0000FF, 0x0000FF};
    std::optional<std::pair<int32_t, int32_t>> m_schemeWritten;
    std::optional<std::pair<int32_t, int32_t>> m_schemeFailed;
};
