#include "settings/ui/smesidlg.h"

#include "settings/automix.h"
#include "settings/settingshooks.h"

CSmesiDlg::CSmesiDlg(QWidget* parent) : CSettingsPage(parent) {}

void CSmesiDlg::OnInitDialog() {
    LoadMixToControls();
    windowFlag = 1;
}

void CSmesiDlg::LoadMixToControls() {
    const MixRecord& m = edited[currentMix];
    shift = m.shift;
    coefficient = m.koef / 1000.0;
    mainSelection = m.mainChannel;
    auxSelection = m.auxChannel;
    UpdateControls();
}

void CSmesiDlg::RefreshMixTable() { UpdateControls(); }

int CSmesiDlg::AutoMix(int mainIndex, int auxIndex) {
    const auto& point = vz::Hooks().channelPoint;
    if (!point || mainIndex < 1 || mainIndex > 4 || auxIndex < 1 || auxIndex > 4) return 0;
    CfgPoint p, q;
    if (!point(mainIndex - 1, p.x, p.y) || !point(auxIndex - 1, q.x, q.y)) return 0;
    const AutoMixResult r = ComputeAutoMix(p, q);
    MixRecord& made = this->made[currentMix];
    MixRecord& edited = this->edited[currentMix];
    made.koef = edited.koef = r.koef;
    made.shift = edited.shift = r.shift;
    made.mainChannel = static_cast<uint8_t>(mainIndex);
    made.auxChannel = static_cast<uint8_t>(auxIndex);
    LoadMixToControls();
    return 1;
}
