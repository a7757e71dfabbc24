// The chart of a graduation curve, shared by the graduation page and the
// curve editor: phases 50..100 degrees across, depths 0,2..3,5 mm upwards,
// axes, grid and labels, the curve in its three parts, a marker and the
// measured points.  Drawn into an image that is then shown in one step.
#pragma once

#include <QImage>
#include <optional>
#include <utility>
#include <vector>

#include "settings/gradcurve.h"

// `marker`: the (phase, depth) point marked by a circle of `markerRadius`;
// `points`: further points marked the same way.
void DrawGradPlot(QImage& image, const GradCurve* curve, int penWidth, int fontPixels,
                  const std::optional<std::pair<double, double>>& marker, int markerRadius,
                  const std::vector<std::pair<double, double>>& points);
