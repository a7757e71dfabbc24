// The automatic mix of the mixing page: the coefficient and the shift that
// bring the auxiliary channel's vector onto the main channel's.  Qt-free.
#pragma once

#include <cstdint>

#include "settings/sysconfiguration.h"

struct AutoMixResult {
    int32_t koef = 1000;  // x 1000, 1 .. 30000
    int32_t shift = 0;    // degrees, -180 .. 180
};

// Angle of a point in whole degrees as the page measures it: the negated
// polar angle (atan(y / x) truncated toward zero, then -a for x > 0,
// -180 - a for x < 0 and y > 0, 180 - a otherwise).  A point on the
// y axis gives -90 above and 90 below; a point of length 0 has no angle and
// gives 0.
int32_t MixPointAngle(CfgPoint p);

// Coefficient |main| x 1000 / |aux| (lengths truncated to whole numbers; a
// fraction above one half rounds up, one half and below is cut; 1000 when the
// main vector has no length; clamped into 1 .. 30000) and shift
// angle(main) - angle(aux) + 180, brought into -180 .. 180.
AutoMixResult ComputeAutoMix(CfgPoint main, CfgPoint aux);
