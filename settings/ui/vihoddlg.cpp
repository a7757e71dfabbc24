#include "settings/ui/vihoddlg.h"

namespace {
const char* const kOutputs[] = {"Сирена", "Свет", "Краскоотметчик"};
}

CVihodDlg::CVihodDlg(QWidget* parent) : CSettingsPage(parent) {
    for (int i = 0; i < 3; ++i) {
        const QString name = kOutputs[i];
        AddValueRow(name, [this, i] { return QString(on[i] ? "Вкл." : "Выкл."); });
        AddValueRow(name + ": Задержка, c", [this, i] { return Num(delays[i], 2); });
        AddValueRow(name + ": Длительность, c", [this, i] { return Num(durations[i], 2); });
    }
}

void CVihodDlg::OnInitDialog() {
    windowFlag = 1;
    ApplySettings();
}

void CVihodDlg::ApplySettings() {
    const int32_t vkl[3] = {rec.bVihodVkl1, rec.bVihodVkl2, rec.bVihodVkl3};
    const int32_t dur[3] = {rec.Dlitelnost1, rec.Dlitelnost2, rec.Dlitelnost3};
    const int32_t del[3] = {rec.Zadergka1, rec.Zadergka2, rec.Zadergka3};
    for (int i = 0; i < 3; ++i) {
        on[i] = vkl[i];
        durations[i] = dur[i] / 1000.0;
        delays[i] = del[i] / 1000.0;
    }
    UpdateControls();
}
