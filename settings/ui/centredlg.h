// Centring page "Центр": centre and offset points per channel, and the
// automatic centring that moves a channel's current point onto the origin
// (the main toolbar's "Центр" centres every channel).
#pragma once

#include "settings/settingspages.h"
#include "settings/ui/settingspage.h"

class CSpinButton;
class CValueEdit;
class QComboBox;
class QPushButton;

class CCentreDlg : public CSettingsPage, public CentrePageData {
    Q_OBJECT
public:
    explicit CCentreDlg(QWidget* parent = nullptr);
    // Shown values of channel c from its centre and offset points.
    void SelectChannel(int c);
    void UpdateControls() override;

    // Centres the selected channel; false when it was refused (the message
    // has been shown and nothing changed).
    bool CentreChannel();
    // "Тек." and "Всё" of "Центрирование" ("Всё" is also the main frame's "Центр").
    void OnCentreCurrent();
    void OnCentreAll();

    QComboBox* m_cbChannel = nullptr;
    CValueEdit* m_edCentreX = nullptr;
    CValueEdit* m_edCentreY = nullptr;
    CValueEdit* m_edSmeshX = nullptr;
    CValueEdit* m_edSmeshY = nullptr;
    CSpinButton* m_spSmeshX = nullptr;
    CSpinButton* m_spSmeshY = nullptr;
    QPushButton* m_btCentreCurrent = nullptr;
    QPushButton* m_btCentreAll = nullptr;
    QPushButton* m_btResetCurrent = nullptr;
    QPushButton* m_btResetAll = nullptr;
    QPushButton* m_btSmeshResetCurrent = nullptr;
    QPushButton* m_btSmeshResetAll = nullptr;

protected:
    void OnInitDialog() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Computed {
        bool refused = false;
        CfgPoint centre;
    };
    // The new centre of channel c (nothing changed yet).
    Computed ComputeCentre(int c);
    int ListSelection() const;
    void OnSmeshChanged(bool y);
    void OnSmeshLeft(bool y);
    void OnSmeshSpin(bool y, int step);
    void Refuse();
};
