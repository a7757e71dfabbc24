#include "settings/ui/centredlg.h"

#include <algorithm>

#include "settings/hardwareconfig.h"
#include "settings/settingshooks.h"

CCentreDlg::CCentreDlg(QWidget* parent) : CSettingsPage(parent) {
    AddValueRow("Канал", [this] { return QString::number(selectedChannel + 1); });
    AddValueRow("Центр X", [this] { return Num(centreXText, 3); });
    AddValueRow("Центр Y", [this] { return Num(centreYText, 3); });
    AddValueRow("Смещение X", [this] { return Num(smeshXText, 3); });
    AddValueRow("Смещение Y", [this] { return Num(smeshYText, 3); });
}

void CCentreDlg::OnInitDialog() {
    const auto& count = vz::Hooks().channelCount;
    const int n = count ? count(2) : 15;
    selectedChannel = n > 0 ? std::clamp(selectedChannel, 0, n - 1) : 0;
    SelectChannel(selectedChannel);
    windowFlag = 1;
}

void CCentreDlg::SelectChannel(int c) {
    c = std::clamp(c, 0, 16);
    centreX = centre[c].x / 1000.0;
    centreY = centre[c].y / 1000.0;
    centreXText = RoundRate3(4 * centreX);
    centreYText = RoundRate3(4 * centreY);
    smeshXText = RoundRate3(smesh[c].x * 4 / 1000.0);
    smeshYText = RoundRate3(smesh[c].y * 4 / 1000.0);
    UpdateControls();
}
