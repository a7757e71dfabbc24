#include "settings/ui/porogidlg.h"

#include <algorithm>

#include "settings/hardwareconfig.h"
#include "settings/settingshooks.h"

namespace {
QString OnOff(int v) { return v ? "Вкл." : "Выкл."; }
const char* const kDurations[] = {"0.01", "0.5", "1.5", "5"};
}  // namespace

CPorogiDlg::CPorogiDlg(QWidget* parent) : CSettingsPage(parent) {
    AddValueRow("Амплитуднофазовые", [this] { return OnOff(zoneOn); });
    AddValueRow("Центральный угол", [this] { return QString::number(centreAngle); });
    AddValueRow("Ширина раскрытия", [this] { return QString::number(openingWidth); });
    AddValueRow("Радиус 1", [this] { return Num(radius1, 3); });
    AddValueRow("Радиус 2", [this] { return Num(radius2, 3); });
    AddValueRow("Инверсная зона", [this] { return OnOff(inverseZone); });
    AddValueRow("Проекционные", [this] { return OnOff(projectionOn); });
    AddValueRow("Порог X1", [this] { return Num(x1, 3); });
    AddValueRow("Порог Y1", [this] { return Num(y1, 3); });
    AddValueRow("Порог X2", [this] { return Num(x2, 3); });
    AddValueRow("Порог Y2", [this] { return Num(y2, 3); });
    AddValueRow("Выделять цветом", [this] { return OnOff(highlight); });
    AddValueRow("Сигнализация", [this] { return OnOff(alarmOn); });
    AddValueRow("Длительность, c", [this] {
        return durationIndex >= 0 && durationIndex < 4 ? QString(kDurations[durationIndex]) : QString();
    });
    AddValueRow("Пороги только по первому каналу", [this] { return OnOff(firstChannelOnly); });
}

void CPorogiDlg::OnInitDialog() {
    selectedChannel = selectedPlane = durationIndex = 0;
    UpdateThresholdValues(0);
    UpdateZoneValues(0);
    windowFlag = 1;
}

void CPorogiDlg::UpdateZoneValues(int) {
    centreAngle = rec.FirstAngle;
    openingWidth = rec.LastAngle;
    radius1 = RoundRate3(rec.Radius * 4 / 1000.0);
    radius2 = RoundRate3(rec.Radius2 * 4 / 1000.0);
    inverseZone = rec.bInv;
    zoneOn = rec.bVkl;
    UpdateControls();
    RequestRedraw(1);
    RequestRedraw(0);
}

void CPorogiDlg::UpdateThresholdValues(int) {
    x1 = RoundRate3(rec.PrPorogX * 4 / 1000.0);
    y1 = RoundRate3(rec.PrPorogY * 4 / 1000.0);
    x2 = RoundRate3(rec.PrPorogX2 * 4 / 1000.0);
    y2 = RoundRate3(rec.PrPorogY2 * 4 / 1000.0);
    projectionOn = rec.PrPorogVkl;
    durationIndex = rec.ZadergkaIndex;
    alarmOn = rec.bVklSignalize;
    sortingOn = sortingAdjacentOn = byThreshold2 = adjacentByThreshold2 = 0;
    adjacentCount = rec.iNumber;
    timeWindow = rec.lTime;
    firstChannelOnly = rec.bUseFirstChannel;
    highlight = rec.IsPorogColor;
    UpdateControls();
    RequestRedraw(1);
    RequestRedraw(0);
}

void CPorogiDlg::RequestRedraw(int which) {
    const auto& hooks = vz::Hooks();
    if (!(hooks.isAnalysisMode && hooks.isAnalysisMode()) || !hooks.redrawUnwrappers) return;
    if (which == 0) {
        hooks.redrawUnwrappers(1, 1);
    } else {
        hooks.redrawUnwrappers(5, 1);
        hooks.redrawUnwrappers(6, 1);
    }
}

int16_t CPorogiDlg::DelayIndexToMs(int index) {
    return static_cast<int16_t>(ZadergkaIndexToMs(index));
}

double CPorogiDlg::ValueToSchemePosition(double v) {
    v = std::clamp(v, -20.0, 20.0);
    if (v == 0) return 0.5;
    return (20 - v) / 20 / 2;
}
