// Where the chart of a graduation curve puts things, without its windows:
// phases 50..100 degrees across, depths 0,2..3,5 mm upwards, and the lines
// of the curve's three parts.  Coordinates are held within a million pixels
// of the image whatever the curve's numbers, so that a curve read from a
// damaged profile draws (clipped) instead of overflowing.  Qt-free.
#pragma once

#include <vector>

#include "settings/gradcurve.h"

namespace vz {

inline constexpr double kGradPlotPhaseLo = 50, kGradPlotPhaseHi = 100;
inline constexpr double kGradPlotDepthLo = 2, kGradPlotDepthHi = 35;  // tenths of a millimetre

// An image of `width` x `height` pixels.
struct GradPlotMap {
    int width = 0;
    int height = 0;
    int X(double phase) const;
    int Y(double depth) const;
};

struct GradPlotLine {
    int part = 2;  // 0 inner part, 1 hole point, 2 outer part
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The lines of the curve within the window's phases, in drawing order; the
// caller clips them to the plot window.
std::vector<GradPlotLine> GradPlotCurveLines(const GradCurve& curve, const GradPlotMap& map);

}  // namespace vz
