#include "settings/ui/graduirovkadlg.h"

#include <cmath>

#include "platform/numtext.h"

CGraduirovkaDlg::CGraduirovkaDlg(QWidget* parent) : CSettingsPage(parent) {
    AddValueRow("Кривая", [this] {
        if (selectedCurve <= 0 || selectedCurve > curveCount) return QString("Нет кривой");
        return QString::fromStdString(curves[static_cast<size_t>(selectedCurve - 1)].Name);
    });
    AddValueRow("Фаза", [this] { return QString::number(phase); });
    AddValueRow("Глубина", [this] { return QString::fromStdString(depthText); });
    AddValueRow("Тип", [this] { return QString::fromStdString(typeText); });
}

void CGraduirovkaDlg::OnInitDialog() {
    channelChoice = 0;
    if (selectedCurve > curveCount) selectedCurve = 0;
    ComputeDepth();
    initialised = 1;
}

void CGraduirovkaDlg::SetPhase(int p) {
    if (p < 0) p += 180;
    if (p > 180) p -= 180;
    phase = p;
    if (initialised) ComputeDepth();
}

void CGraduirovkaDlg::ComputeDepth() {
    double d = 0;
    if (selectedCurve > 0 && selectedCurve <= curveCount) {
        const GradCurve& c = curves[static_cast<size_t>(selectedCurve - 1)];
        const double p = phase;
        if (c.HoleFlag == 0) {
            region = 2;
        } else if (p == c.HolePhase) {
            region = 1;
        } else if (c.ReverseFlag == 0) {
            region = p < c.HolePhase ? 0 : 2;
        } else {
            region = p > c.HolePhase ? 0 : 2;
        }
        if (region == 0) {
            d = c.InnerIntercept + c.InnerSlope * p;
        } else if (region == 1 || std::fabs(p - c.OuterPhaseOrigin) < 1.0) {
            d = 100;
        } else {
            d = c.OuterFactor * std::pow(p - c.OuterPhaseOrigin, c.OuterExponent) + c.OuterDepthOffset;
        }
    }
    depthTenths = std::isfinite(d) ? static_cast<int>(std::trunc(std::fmax(-1e9, std::fmin(1e9, d)))) : 0;
    if (depthTenths <= 0) {
        depthText = "0,0";
    } else if (depthTenths <= 30) {
        depthText = vz::FormatFixed(depthTenths * 0.1, 1);
    } else {
        depthText = "> 3,0";
    }
    typeText = "Н";
    UpdateControls();
}
