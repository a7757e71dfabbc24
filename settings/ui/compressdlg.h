// Filtering page "Фильтрация": acquisition compression, decimation of
// recordings, the filter switches and cut-offs and the filter record.  The
// switches on the page always show the record; values are kept in their
// ranges before they reach the record.
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CSpinButton;
class CValueEdit;
class QCheckBox;

class CCompressDlg : public CSettingsPage, public CompressPageData {
    Q_OBJECT
public:
    explicit CCompressDlg(QWidget* parent = nullptr);
    // The page takes the record's values; unless `initial` is 1 the filters
    // are designed again (all three switches go off when no taps result)
    // and, in analysis mode, the recording is filtered and processed again.
    void ApplySettings(int initial);
    // The filters designed again from the record (all three switches off
    // when no taps result); in analysis mode, when something was recorded,
    // the recording is filtered again and the settings frame applies.
    void RecomputeFilters();
    void UpdateControls() override;

    CValueEdit* m_edCompress = nullptr;      // "при сборе"
    CValueEdit* m_edDecimate = nullptr;      // "при анализе"
    CValueEdit* m_edHighPass = nullptr;      // "ФВЧ" cut-off
    CValueEdit* m_edLowPass = nullptr;       // "ФНЧ" cut-off
    CValueEdit* m_edZazorPass = nullptr;     // "ФНЧ доп.канала" cut-off
    CSpinButton* m_spCompress = nullptr;
    CSpinButton* m_spDecimate = nullptr;
    CSpinButton* m_spHighPass = nullptr;
    CSpinButton* m_spLowPass = nullptr;
    CSpinButton* m_spZazorPass = nullptr;
    QCheckBox* m_chDecimate = nullptr;
    QCheckBox* m_chHighPass = nullptr;
    QCheckBox* m_chLowPass = nullptr;
    QCheckBox* m_chZazorPass = nullptr;
    QCheckBox* m_chDetect = nullptr;

protected:
    void OnInitDialog() override;

private:
    enum class Cut { High, Low, Zazor };
    double& CutOff(Cut c);
    void OnCompressChanged();
    void OnCompressLeft();
    void OnCompressSpin(int step);
    void MainFiltersOff();
    void OnDecimateChanged();
    void OnDecimateLeft();
    void OnDecimateSpin(int step);
    void DecimationOff();
    void OnCutChanged(Cut c);
    void OnCutLeft(Cut c);
    void OnCutSpin(Cut c, int step);

    // What the operator typed, before the clamp of leaving the edit.
    double m_typedCompress = 3, m_typedDecimate = 1;
    double m_typedCut[3] = {10, 180, 15};
};
