#include "settings/ui/smesidlg.h"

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
