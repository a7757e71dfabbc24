// Automatic centring of a channel: the centre that brings the channel's
// current point onto the origin of the complex plane.  Qt-free.
#pragma once

#include <cstdint>

#include "settings/sysconfiguration.h"

namespace vz {

// The gain the centring undoes: common gain x channel gain x the gap factor
// `gapFactor` (1 without gap correction), kept in 0.001 .. 30.
double CentringGain(const SysConfiguration& cfg, int channel, double gapFactor);
// The phase the centring undoes, degrees: common shift + channel shift,
// wrapped once into -180 .. 180.
double CentringPhase(const SysConfiguration& cfg, int channel);

struct CentringResult {
    bool outOfRange = false;  // the point is saturated: nothing may change
    CfgPoint centre;          // the new centre, mV
};

// The new centre of `channel` from its point (px, py) in ADC counts of the
// processed signal: rotation and gain undone, the difference moved into the
// centre (X minus, Y plus, as processing applies the centre), rounded to
// the nearest millivolt.  A point at
// the ADC limit (|x| or |y| >= 32767) is refused when `rangeChecked`.
CentringResult CentreOnPoint(CfgPoint centre, int32_t px, int32_t py, const SysConfiguration& cfg, int channel,
                             double gapFactor, bool rangeChecked);

}  // namespace vz
