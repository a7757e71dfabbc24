#include "settings/ui/compressdlg.h"

#include "settings/settingshooks.h"

namespace {
QString OnOff(int v) { return v ? "Вкл." : "Выкл."; }
}

CCompressDlg::CCompressDlg(QWidget* parent) : CSettingsPage(parent) {
    AddValueRow("Сжатие при сборе", [this] { return QString::number(compressV); });
    AddValueRow("Сжатие при анализе", [this] {
        return QString::number(filter.DecimateV) + " (" + OnOff(filter.DecimVkl) + ")";
    });
    AddValueRow("ФВЧ, частота среза", [this] {
        return Num(filter.HighFPassV, 0) + " (" + OnOff(filter.HighPassVkl) + ")";
    });
    AddValueRow("ФНЧ, частота среза", [this] {
        return Num(filter.LowFPassV, 0) + " (" + OnOff(filter.LowPassVkl) + ")";
    });
    AddValueRow("ФНЧ доп.канала, частота среза", [this] {
        return Num(filter.ZazorPassV, 0) + " (" + OnOff(filter.ZazorPassVkl) + ")";
    });
    AddValueRow("Детектирование", [this] { return OnOff(filter.DetectVkl); });
}

void CCompressDlg::OnInitDialog() {
    windowFlag = 1;
    ApplySettings(1);
}

void CCompressDlg::ApplySettings(int initial) {
    UpdateControls();
    if (initial == 1) return;
    const auto& hooks = vz::Hooks();
    if (filter.HighPassVkl || filter.LowPassVkl || filter.ZazorPassVkl) {
        if (hooks.designFilters) hooks.designFilters(filter);
        if (filter.MainTaps == 0 && filter.DopTaps == 0) {
            if (hooks.freeFilterState) hooks.freeFilterState();
            filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;
            UpdateControls();
        } else if (hooks.allocFilterState) {
            hooks.allocFilterState();
        }
    }
    if (hooks.isAnalysisMode && hooks.isAnalysisMode()) {
        // The analysis re-filtering and re-processing of the recording.
        if (hooks.refilterRecording) hooks.refilterRecording();
    }
}
