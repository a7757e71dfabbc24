/*
 * Picks the part of a graduation curve that a phase falls in, evaluates that part's formula and
 * formats the result; a further helper finds an unused curve name.
 */
#include "settings/graddepth.h"

#include <cmath>

#include "platform/numtext.h"

namespace vz {

double OuterDepth(const GradCurve& c, double p) {
    return c.OuterFactor * std::pow(p - c.OuterPhaseOrigin, c.OuterExponent) + c.OuterDepthOffset;
}

GradDepth DepthOfPhase(const GradCurve& c, double p) {
    GradDepth r;
    if (c.HoleFlag == 0) {
        r.region = 2;
    } else if (p == c.HolePhase) {
        r.region = 1;
    } else if (c.ReverseFlag == 0) {
        r.region = p < c.HolePhase ? 0 : 2;
    } else {
        r.region = p > c.HolePhase ? 0 : 2;
    }
    double d = 0;
    if (r.region == 0) {
        d = c.InnerIntercept + c.InnerSlope * p;
    } else if (r.region == 1 || std::fabs(p - c.OuterPhaseOrigin) < 1.0) {
        // Close to the origin a negative exponent makes the power grow without bound, so a fixed
        // 100 is used there and at the hole point; DepthText shows it as "> 3,0".
        d = 100;
    } else {
        d = OuterDepth(c, p);
    }
    // Leaves tenths empty; the 2e9 limit also keeps the cast within int.
    if (!std::isfinite(d) || std::fabs(d) > 2e9) return r;
    r.tenths = static_cast<int>(std::trunc(d));
    return r;
}

std::string DepthText(const std::optional<int>& tenths) {
    if (!tenths) return "-";
    if (*tenths <= 0) return "0,0";
    if (*tenths <= 30) return FormatFixed(*tenths * 0.1, 1);
    return "> 3,0";
}

}  // namespace vz

namespace vz {
std::string NextCurveName(const GradCurve* curves, int count) {
    for (int k = 1;; ++k) {
        const std::string name = "Кривая" + std::to_string(k);
        bool used = false;
        for (int i = 0; i < count && !used; ++i) used = curves[i].Name == name;
        if (!used) return name;
    }
}
}  // namespace vz
