// The depth a graduation curve gives a phase, and the texts the graduation
// page shows for it.  Qt-free.
#pragma once

#include <optional>
#include <string>

#include "settings/gradcurve.h"

namespace vz {

struct GradDepth {
    int region = 2;                // 0 inner part, 1 hole point, 2 outer part
    std::optional<int> tenths;     // none when the curve gives no finite depth
};
// Region and depth (tenths of a millimetre, truncated) of a phase; a power
// that is not defined (a negative base with a broken exponent) or an
// infinite value gives no depth.
GradDepth DepthOfPhase(const GradCurve& curve, double phase);
// The outer formula at a phase, as a double (not a number where undefined).
double OuterDepth(const GradCurve& curve, double phase);
// "0,0" for 0 and below, "%.1f" of 0,1 x the depth up to 30, "> 3,0" above,
// "-" for no depth.
std::string DepthText(const std::optional<int>& tenths);

}  // namespace vz

namespace vz {
// The name "Создать" offers: "Кривая%d" with the smallest k >= 1 no curve has.
std::string NextCurveName(const GradCurve* curves, int count);
}  // namespace vz
