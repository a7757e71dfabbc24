/*
 * Derives the additional channel's centre, gain and shift from signal points. DopUnrotate (live
 * signal) and DopCentred (recording) both give a centred point in the form DopCalibrateByMaximum
 * takes, so either source can feed it. Both centre functions return millivolts, with X subtracted
 * and Y added.
 */
#include "settings/dopchancalc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "settings/pagevalues.h"

namespace vz {

namespace {
constexpr double kCountsPerMv = 6.5536;
// Truncates and saturates, so the cast stays in 16-bit range.
int16_t To16(double v) { return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0)); }
double Gain(const DopChanConfiguration& rec) { return std::clamp(rec.DopKoef / 1000.0, 0.001, 30.0); }
}  // namespace

CfgPoint DopCentreFromRawPoint(int32_t x, int32_t y) {
    return {StoredFromShown(-x / kCountsPerMv), StoredFromShown(y / kCountsPerMv)};
}

void DopUnrotate(int32_t x, int32_t y, const DopChanConfiguration& rec, double& outX, double& outY) {
    const double phi = rec.DopSdvig * std::numbers::pi / 180.0;
    const double k = Gain(rec);
    outX = (x * std::cos(phi) - y * std::sin(phi)) / k;
    outY = (x * std::sin(phi) + y * std::cos(phi)) / k;
}

void DopCentred(int32_t x, int32_t y, const DopChanConfiguration& rec, double& outX, double& outY) {
    outX = x + rec.DopCentreX * kCountsPerMv;
    outY = y - rec.DopCentreY * kCountsPerMv;
}

CfgPoint DopCentreFromProcessedPoint(int32_t x, int32_t y, const DopChanConfiguration& rec) {
    const double phi = rec.DopSdvig * std::numbers::pi / 180.0;
    const double k = Gain(rec);
    const int16_t x1 = To16(std::trunc(x * std::cos(phi) - y * std::sin(phi)) / k);
    const int16_t y1 = To16(std::trunc(x * std::sin(phi) + y * std::cos(phi)) / k);
    return {StoredFromShown(rec.DopCentreX - x1 / kCountsPerMv), StoredFromShown(rec.DopCentreY + y1 / kCountsPerMv)};
}

DopMaximumResult DopCalibrateByMaximum(double X, double Y, int32_t nomZazor) {
    DopMaximumResult r;
    // This angle turns the point onto the Y axis, so v is plus or minus its distance from the
    // origin.
    double theta = X == 0 ? 0.0 : std::atan(Y / X) + std::numbers::pi / 2;
    const double v = -X * std::sin(theta) + Y * std::cos(theta);
    if (!(std::fabs(v) >= kDopMinimumCounts)) {
        r.tooSmall = true;
        return r;
    }
    double g = -(nomZazor * 1.2) / v * kCountsPerMv / 4;
    // A positive v means the point landed on the positive side; half a turn more makes the gain
    // positive.
    if (g < 0) {
        g = -g;
        theta -= std::numbers::pi;
    }
    // Capped before the cast, then cut to tens: nomZazor 1000 and v -100 give g 19.66 and a gain
    // of 19660.
    r.koef = std::clamp(static_cast<int32_t>(std::min(std::trunc(g * 100), 1e7)) * 10, 10, 30000);
    r.sdvig = WrapDegreesOnce(static_cast<int32_t>(std::trunc(theta * 180 / std::numbers::pi)));
    return r;
}

}  // namespace vz
