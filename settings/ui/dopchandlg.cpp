#include "settings/ui/dopchandlg.h"

#include "settings/hardwareconfig.h"

CDopChanDlg::CDopChanDlg(QWidget* parent) : CSettingsPage(parent) {
    AddValueRow("Центр X", [this] { return Num(centreXText, 3); });
    AddValueRow("Центр Y", [this] { return Num(centreYText, 3); });
    AddValueRow("Коэффициент:", [this] { return Num(coefficient, 3); });
    AddValueRow("Сдвиг:", [this] { return QString::number(shift); });
    AddValueRow("Порог срабатывания:", [this] { return Num(threshold, 1); });
    AddValueRow("Задержка включения сбора данных", [this] { return Num(delayStart, 0); });
    AddValueRow("Задержка выключения сбора данных", [this] { return Num(delayStop, 0); });
}

void CDopChanDlg::OnInitDialog() {
    windowFlag = 1;
    UpdateDerivedValues();
}

void CDopChanDlg::showEvent(QShowEvent* event) {
    CSettingsPage::showEvent(event);
    UpdateDerivedValues();
}

void CDopChanDlg::UpdateDerivedValues() {
    centreXVolts = rec.DopCentreX / 1000.0;
    centreYVolts = rec.DopCentreY / 1000.0;
    centreXText = RoundRate3(4 * centreXVolts);
    centreYText = RoundRate3(4 * centreYVolts);
    coefficient = rec.DopKoef / 1000.0;
    shift = rec.DopSdvig;
    threshold = rec.NomZazor / 1000.0;
    delayStart = rec.DalayStart;
    delayStop = rec.DelayStop;
    UpdateControls();
}
