// Thresholds page "Пороги": the sector zone, the projection thresholds, the
// alarm and the sorting switches (which stay off).
#pragma once

#include <cstdint>

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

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

    // Alarm duration of a duration index: 10, 500, 1500, 5000 ms, else 0.
    static int16_t DelayIndexToMs(int index);
    // Position of a shown threshold value on the colour scheme (0..1).
    static double ValueToSchemePosition(double v);

protected:
    void OnInitDialog() override;
};
