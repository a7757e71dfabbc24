#include "settings/ui/kalibrovkadlg.h"

#include <algorithm>

#include "platform/numtext.h"
#include "settings/hardwareconfig.h"
#include "settings/settingshooks.h"

namespace {
const char* const kMethods[] = {"По метке", "От пика до пика", "По максимуму"};
}

CKalibrovkaDlg::CKalibrovkaDlg(QWidget* parent) : CSettingsPage(parent) {
    AddValueRow("Режим", [this] { return QString(kMethods[std::clamp(method, 0, 2)]); });
    AddValueRow("Канал", [this] {
        return channelIndex >= channelCount ? QString("все") : QString::number(channelIndex + 1);
    });
    AddValueRow("Коэффициент", [this] { return Num(coefficient, 3); });
    AddValueRow("Сдвиг", [this] { return QString::number(shift); });
    AddValueRow("Амплитуда", [this] { return QString::fromStdString(ampText); });
    AddValueRow("Фаза", [this] { return QString::number(phase); });
}

void CKalibrovkaDlg::OnInitDialog() {
    const auto& count = vz::Hooks().channelCount;
    if (count) channelCount = std::clamp(count(2), 0, 15);
    channelIndex = std::clamp(channelIndex, 0, channelCount);
    method = 1;
    UpdatePage(channelIndex, method);
    windowFlag = 1;
}

void CKalibrovkaDlg::UpdatePage(int channel, int m) {
    m = std::clamp(m, 0, 2);
    const int c = channel == channelCount ? 15 : std::clamp(channel, 0, 16);
    refAmplitude = tables[m][0].amp;
    ampText = vz::FormatFixed(refAmplitude * 4 / 6553.6, 3);
    phase = tables[m][0].phase;
    shift = tables[0][c].sdvig;
    coefficient = tables[0][c].koef / 1000.0;
    const auto& hooks = vz::Hooks();
    if (hooks.isAnalysisMode && hooks.isAnalysisMode() && hooks.redrawUnwrappers) {
        hooks.redrawUnwrappers(0, 0);
        hooks.redrawUnwrappers(5, 0);
    }
    UpdateControls();
}
