/*
 * Turns two channel vectors into a gain and a rotation: ComputeAutoMix takes the gain from the
 * ratio of their lengths and the rotation from the difference of their MixPointAngle values.
 */
#include "settings/automix.h"

#include <cmath>
#include <numbers>

namespace {

int64_t Length(CfgPoint p) {
    const int64_t squares = int64_t{p.x} * p.x + int64_t{p.y} * p.y;
    return static_cast<int64_t>(std::sqrt(static_cast<double>(squares)));
}

}  // namespace

int32_t MixPointAngle(CfgPoint p) {
    if (p.x == 0) {
        // No quotient to take: straight up or down (or no angle at all).
        return p.y > 0 ? -90 : p.y < 0 ? 90 : 0;
    }
    const double ratio = static_cast<double>(p.y) / static_cast<double>(p.x);
    const auto a = static_cast<int32_t>(std::trunc(std::atan(ratio) * 180.0 / std::numbers::pi));
    if (p.x > 0) return -a;
    if (p.y > 0) return -180 - a;
    return 180 - a;
}

// Main (3, 4) and aux (0, 2) have lengths 5 and 2, so koef is 2500; their angles -53 and -90 give
// 217, brought to -143.
AutoMixResult ComputeAutoMix(CfgPoint main, CfgPoint aux) {
    AutoMixResult r;
    const int64_t lp = Length(main);
    const int64_t lq = Length(aux);
    if (lp != 0) {
        // An auxiliary vector of no length needs the largest coefficient.
        double q = lq != 0 ? static_cast<double>(lp) * 1000.0 / static_cast<double>(lq) : 30000.0;
        q = q - std::floor(q) > 0.5 ? std::ceil(q) : std::trunc(q);
        r.koef = static_cast<int32_t>(std::fmin(30000.0, std::fmax(1.0, q)));
    }
    int32_t shift = MixPointAngle(main) - MixPointAngle(aux) + 180;
    // Both angles lie within -180 .. 180, so the sum is at most 540 and one turn is enough.
    if (shift > 180) shift -= 360;
    if (shift < -180) shift += 360;
    r.shift = shift;
    return r;
}
