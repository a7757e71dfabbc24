// The additional channel's two computations from the signal: its centre
// ("Центрир.") and its gain and shift by the maximum ("По максимуму").
// Qt-free.
#pragma once

#include <cstdint>

#include "settings/sysconfiguration.h"

namespace vz {

// Centre (mV) from the additional channel's raw point of a recording: the
// point moved onto the origin.
CfgPoint DopCentreFromRawPoint(int32_t x, int32_t y);
// Centre (mV) from its processed point (x, y) of the live signal, which the
// record's shift, gain and centre made: rotation and gain undone, the
// difference moved into the centre.
CfgPoint DopCentreFromProcessedPoint(int32_t x, int32_t y, const DopChanConfiguration& rec);

// The centred raw point (counts) behind a processed point of the live signal.
void DopUnrotate(int32_t x, int32_t y, const DopChanConfiguration& rec, double& outX, double& outY);
// The centred raw point behind a raw point of a recording.
void DopCentred(int32_t x, int32_t y, const DopChanConfiguration& rec, double& outX, double& outY);

struct DopMaximumResult {
    bool tooSmall = false;  // the point lies too near the origin to be calibrated by
    int32_t koef = 1000;    // gain x 1000, a multiple of 10, 10..30000
    int32_t sdvig = 0;      // degrees, -180..180
};
// Points closer to the origin than this (counts, after the rotation) are
// refused: the gain would be unbounded.
inline constexpr double kDopMinimumCounts = 4.0;
// Gain and shift that map the centred point (X, Y) onto the negative Y axis
// at 1.2 times the tube threshold `nomZazor` (x 1000, display units).
DopMaximumResult DopCalibrateByMaximum(double X, double Y, int32_t nomZazor);

}  // namespace vz
