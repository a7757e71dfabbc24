// "Добавить измерение": one measurement of a control sample for the
// graduation-curve editor (defect type, depth and signal phase).
#pragma once

#include <QDialog>

class CSpinButton;
class CValueEdit;
class QComboBox;

class CInsertGradPointDlg : public QDialog {
    Q_OBJECT
public:
    explicit CInsertGradPointDlg(QWidget* parent = nullptr);

    int typeIndex = 0;    // "Наружный (Н)"
    int depth = 0;        // tenths of a millimetre, 0..100
    int phase = 90;       // degrees, 0..180
    int position = 50;    // hidden, 0..100
    int peakCorrection = 1;

    QComboBox* m_cbType = nullptr;
    CValueEdit* m_edDepth = nullptr;
    CValueEdit* m_edPhase = nullptr;
    CSpinButton* m_spDepth = nullptr;
    CSpinButton* m_spPhase = nullptr;

private:
    void ShowFields();
};
