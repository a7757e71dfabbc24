// The calibration page's computations: the gain that brings a measured
// amplitude to the reference, the phase shift that brings a measured phase
// to the reference, the angle of a point as the page measures it, and the
// reference amplitude's display units.  Qt-free.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

// Gain x 1000 that turns `measured` into `reference` at the present gain
// `koef`: rounded, kept in 10..30000; 1000 when nothing was measured.
int32_t CalibratedGain(int32_t koef, double reference, double measured);
// Phase shift that turns the measured phase into the reference, wrapped
// once into -180..180 (degrees).
int32_t CalibratedShift(int32_t sdvig, int32_t measured, int32_t reference);
// The angle of a point in whole degrees as the page measures it: the
// negated polar angle; a point on the Y axis gives -90 above the origin and
// 90 below it, the origin 0.
int32_t CalibrationAngle(int32_t x, int32_t y);

// The reference amplitude typed in display units (4 x volts): kept in
// 0..10 V, shown again with three decimals, stored in counts (6553,6 a volt).
struct ReferenceAmplitude {
    std::string text;
    int32_t counts = 0;
};
ReferenceAmplitude ReferenceFromShown(double shown);
// The text of a stored amplitude.
std::string ReferenceText(int32_t counts);

}  // namespace vz
