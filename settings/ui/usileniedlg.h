// Gain page "Усиление" (gain and compensation of two channels, excitation
// current): built with the hardware sheet, never shown.
#pragma once

#include <QWidget>

#include "settings/hardwareconfig.h"

class CSpinButton;
class CValueEdit;
class QComboBox;

class CUsilenieDlg : public QWidget, public UsileniePageData {
    Q_OBJECT
public:
    explicit CUsilenieDlg(QWidget* parent = nullptr);
    void UpdateControls();

    QComboBox* m_cbCurrent = nullptr;
    CValueEdit* m_edGain[2] = {};          // "Канал А", "Канал В"
    CValueEdit* m_edCompensation[2] = {};
    CSpinButton* m_spGain[2] = {};
    CSpinButton* m_spCompensation[2] = {};

private:
    int& Code(int c) { return c == 0 ? gainCodeA : gainCodeB; }
    std::string& Text(int c) { return c == 0 ? gainTextA : gainTextB; }
    int& Compensation(int c) { return c == 0 ? compensationA : compensationB; }
};
