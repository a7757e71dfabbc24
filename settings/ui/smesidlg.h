// Mixing page "Смеси": up to three channel mixes, each a main and an
// auxiliary channel with a coefficient and a shift, entered by hand or
// computed from the channels' newest vectors.  Built with the
// program-settings sheet, never offered among its tabs.
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CSpinButton;
class CValueEdit;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTableWidget;

class CSmesiDlg : public CSettingsPage, public SmesiPageData {
    Q_OBJECT
public:
    explicit CSmesiDlg(QWidget* parent = nullptr);
    bool GuardedByRights() const override { return false; }
    // Shown fields of the current mix; the table rows of the created mixes.
    void LoadMixToControls();
    void RefreshMixTable();
    // The current mix computed from the vectors of the main and the
    // auxiliary channel (list indices, 1..4; 0 "нет" names no channel) in the
    // newest processed frame: stored as made and as edited.  1 when the mix
    // was computed; 0, and nothing changed, without two channels to take.
    int AutoMix(int mainIndex, int auxIndex);
    // "Создать" and "Удалить" of the current mix.
    void OnCreate();
    void OnDelete();
    void UpdateControls() override;

    QComboBox* m_cbMode = nullptr;
    QComboBox* m_cbMix = nullptr;
    QComboBox* m_cbMain = nullptr;
    QComboBox* m_cbAux = nullptr;
    CValueEdit* m_edKoef = nullptr;
    CValueEdit* m_edShift = nullptr;
    CSpinButton* m_spKoef = nullptr;
    CSpinButton* m_spShift = nullptr;
    QCheckBox* m_chAuto = nullptr;
    QPushButton* m_btCreate = nullptr;
    QPushButton* m_btDelete = nullptr;
    QPushButton* m_btReset = nullptr;
    QTableWidget* m_grid = nullptr;

protected:
    void OnInitDialog() override;

private:
    void WriteRow(int mix);
};
