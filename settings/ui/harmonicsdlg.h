// Harmonics page "Гармоники": built with the hardware sheet, never shown.
// The frequency, amplitude and phase of the excitation harmonics on eleven
// outputs, in the general (0) or the classical (1) mode.
#pragma once

#include <QWidget>
#include <functional>

#include "settings/hardwareconfig.h"

class CSpinButton;
class CValueEdit;
class QComboBox;
class QLabel;

class CHarmonicsDlg : public QWidget, public HarmonicsPageData {
    Q_OBJECT
public:
    explicit CHarmonicsDlg(QWidget* parent = nullptr);
    // Controls refilled from the members.
    void UpdateControls();
    // Called on a change of mode with the new mode, before the classical
    // table is filled (the sheet writes its hardware settings then) and
    // after a return to the general mode (the sheet reads them again).
    std::function<void(int mode)> modeChanging;

    QComboBox* m_cbMode = nullptr;
    CValueEdit* m_edCount = nullptr;
    CValueEdit* m_edNumber = nullptr;
    QLabel* m_lbFrequency = nullptr;
    CSpinButton* m_spCount = nullptr;
    CSpinButton* m_spNumber = nullptr;
    CSpinButton* m_spFrequency = nullptr;
    CValueEdit* m_edAmplitude[11] = {};
    CValueEdit* m_edPhase[11] = {};
    CSpinButton* m_spAmplitude[11] = {};
    CSpinButton* m_spPhase[11] = {};

protected:
    void showEvent(QShowEvent* event) override;
};
