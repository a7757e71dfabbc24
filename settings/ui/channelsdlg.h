// Channels page "Усиление" of the hardware sheet: the gains of the main and
// the additional channel (the channel counts come from the profile or from
// a record and are not shown).
#pragma once

#include "settings/hardwareconfig.h"
#include "settings/ui/hardwarepage.h"

class QComboBox;

class CChannelsDlg : public CHardwarePage, public ChannelsPageData {
    Q_OBJECT
public:
    explicit CChannelsDlg(QWidget* parent = nullptr);
    void UpdateControls() override;
    void TakeControls() override;
    QComboBox* GeneralGain() const { return m_general; }
    QComboBox* DopGain() const { return m_dop; }

private:
    QComboBox* m_general = nullptr;
    QComboBox* m_dop = nullptr;
};
