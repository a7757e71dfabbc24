/*
 * Turns measured signal values into the settings that correct them, and converts the reference
 * amplitude between its shown text and its stored counts, with gain and volts held inside fixed
 * limits.
 */
#include "settings/calibration.h"

#include <algorithm>
#include <cmath>

#include "platform/numtext.h"
#include "settings/automix.h"
#include "settings/pagevalues.h"

namespace vz {

int32_t CalibratedGain(int32_t koef, double reference, double measured) {
    if (!(measured != 0) || !std::isfinite(measured)) return 1000;
    const double k = std::round(reference / measured * koef);
    // A NaN would pass through the clamp and make the integer cast undefined.
    if (!(k == k)) return 1000;
    return static_cast<int32_t>(std::clamp(k, 10.0, 30000.0));
}

int32_t CalibratedShift(int32_t sdvig, int32_t measured, int32_t reference) {
    return WrapDegreesOnce(sdvig - (measured - reference));
}

int32_t CalibrationAngle(int32_t x, int32_t y) { return MixPointAngle(CfgPoint{x, y}); }

ReferenceAmplitude ReferenceFromShown(double shown) {
    float volts = static_cast<float>(shown / 4);
    // The negated test also sends NaN to 0.
    if (!(volts >= 0)) volts = 0;
    if (volts > 10) volts = 10;
    ReferenceAmplitude r;
    r.text = FormatFixed(volts * 4.0, 3);
    r.counts = StoredFromShown(volts * 6553.6);
    return r;
}

std::string ReferenceText(int32_t counts) { return FormatFixed(counts * 4 / 6553.6, 3); }

}  // namespace vz
