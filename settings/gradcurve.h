// One graduation curve: turns a signal phase (degrees) into a defect depth
// (tenths of a millimetre).  Kept only in the profile section "Graduirovka".
#pragma once

#include <cstdint>
#include <string>

struct GradCurve {
    double InnerIntercept = 0;   // inner part: depth = intercept + slope x phase
    double InnerSlope = 0;
    double HolePhase = 0;        // phase of the hole point, degrees
    double HoleDepth = 0;        // depth of the hole point, 0.1 mm
    int32_t HoleFlag = 0;        // nonzero: the curve has a hole point
    double OuterPhaseOrigin = 0; // outer: depth = offset + factor x (phase - origin) ^ exponent
    double OuterDepthOffset = 0;
    double OuterFactor = 0;
    double OuterExponent = 0;
    int32_t ReverseFlag = 0;     // nonzero: phases above the hole phase are the inner part
    std::string Name;            // UTF-8, at most 50 characters from the editor
    std::string Comment;         // UTF-8, at most 200 characters from the editor
};

constexpr int kMaxGradCurves = 50;
