// Graduation page "Градуировка" (metrology mode): turns the phase that the
// complex plane measures into a depth by the selected graduation curve.
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CGraduirovkaDlg : public CSettingsPage, public GraduirovkaPageData {
    Q_OBJECT
public:
    explicit CGraduirovkaDlg(QWidget* parent = nullptr);
    bool GuardedByRights() const override { return false; }  // never disabled

    // Called by the complex plane while it paints; keeps the phase in 0..180.
    void SetPhase(int phase);
    // Depth, region and the two texts from the phase and the selected curve.
    void ComputeDepth();

protected:
    void OnInitDialog() override;
};
