/*
 * Works back from a processed point to the raw offset behind it and moves the channel's centre by
 * that amount. Entry 15 of the first calibration row is shared by the channels: its gain
 * multiplies the channel's own and its shift adds to it. CentreOnPoint takes both combined values,
 * undoes them and converts counts to millivolts.
 */
#include "settings/centring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vz {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr int kCommonEntry = 15;
const CalibrationEntry& Entry(const SysConfiguration& cfg, int e) {
    return cfg.Calibration[0][std::clamp(e, 0, kCalibrationEntries - 1)];
}
}  // namespace

double CentringGain(const SysConfiguration& cfg, int channel, double gapFactor) {
    const double k = Entry(cfg, kCommonEntry).koef / 1000.0 * (Entry(cfg, channel).koef / 1000.0) * gapFactor;
    if (!(k == k)) return 0.001;
    return std::clamp(k, 0.001, 30.0);
}

double CentringPhase(const SysConfiguration& cfg, int channel) {
    // Summed as double, so two large shifts cannot overflow an integer.
    double phi = static_cast<double>(Entry(cfg, kCommonEntry).sdvig) + Entry(cfg, channel).sdvig;
    if (phi > 180) {
        phi -= 360;
    } else if (phi < -180) {
        phi += 360;
    }
    return phi;
}

CentringResult CentreOnPoint(CfgPoint centre, int32_t px, int32_t py, const SysConfiguration& cfg, int channel,
                             double gapFactor, bool rangeChecked) {
    CentringResult r;
    r.centre = centre;
    // llabs widens first, so the smallest 32-bit value still has a valid magnitude.
    if (rangeChecked && (std::llabs(px) >= 32767 || std::llabs(py) >= 32767)) {
        r.outOfRange = true;
        return r;
    }
    const double k = CentringGain(cfg, channel, gapFactor);
    const double phi = CentringPhase(cfg, channel) * kPi / 180.0;
    const double c = std::cos(phi), s = std::sin(phi);
    // With gain 1 and phase 0, px 6554 stays 6554, dx rounds to 1000 and the centre's X falls by
    // 1000 mV.
    const double x1 = std::trunc(std::trunc(px * c - py * s) / k);
    const double y1 = std::trunc(std::trunc(px * s + py * c) / k);
    // Rounded to the nearest millivolt: the point ends within half a
    // millivolt of the origin.
    const double dx = std::round(x1 * 1000.0 / 6553.6);
    const double dy = std::round(y1 * 1000.0 / 6553.6);
    r.centre.x = static_cast<int32_t>(std::clamp(centre.x - dx, -2147483648.0, 2147483647.0));
    r.centre.y = static_cast<int32_t>(std::clamp(centre.y + dy, -2147483648.0, 2147483647.0));
    return r;
}

}  // namespace vz
