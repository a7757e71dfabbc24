/*
 * Turns a graduation curve into pixel line segments for the chart. GradPlotCurveLines emits the
 * inner part, then the hole point, then the outer part, and passes each end point through
 * GradPlotMap, which scales degrees and tenths of a millimetre to the image. ReverseFlag mirrors
 * the layout: the inner part then lies above the hole phase and the outer part is sampled
 * downwards.
 */
#include "settings/gradplotlines.h"

#include <cmath>

#include "settings/graddepth.h"

namespace vz {

namespace {
constexpr int kLeft = 25, kBottom = 20;
constexpr double kFar = 1e6;

// `v` within lo..hi; not a number gives lo.
double Within(double v, double lo, double hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }
}  // namespace

// In an image 555 pixels wide, phase 75 gives 25 + 25 x 500 / 50 = 275. The clamp comes before the
// cast because converting an out-of-range double to int is undefined.
int GradPlotMap::X(double phase) const {
    const double x = kLeft + (phase - kGradPlotPhaseLo) * (width - 55) / (kGradPlotPhaseHi - kGradPlotPhaseLo);
    return static_cast<int>(std::trunc(Within(x, -kFar, kFar)));
}

int GradPlotMap::Y(double depth) const {
    const double y = height - kBottom - (depth - kGradPlotDepthLo) * (height - 40) / (kGradPlotDepthHi - kGradPlotDepthLo);
    return static_cast<int>(std::trunc(Within(y, -kFar, kFar)));
}

std::vector<GradPlotLine> GradPlotCurveLines(const GradCurve& c, const GradPlotMap& map) {
    std::vector<GradPlotLine> lines;
    auto line = [&](int part, double p1, double d1, double p2, double d2) {
        lines.push_back(GradPlotLine{part, map.X(p1), map.Y(d1), map.X(p2), map.Y(d2)});
    };
    // The hole phase as far as the window goes; past it nothing of the
    // inner part shows.
    const double hole = Within(c.HolePhase, kGradPlotPhaseLo - 1, kGradPlotPhaseHi + 1);
    if (c.HoleFlag) {
        // A hole phase at or beyond the window's edge leaves from >= to, so no inner line is
        // added.
        const double from = c.ReverseFlag ? std::max(hole, kGradPlotPhaseLo) : kGradPlotPhaseLo;
        const double to = c.ReverseFlag ? kGradPlotPhaseHi : std::min(hole, kGradPlotPhaseHi);
        if (from < to)
            line(0, from, c.InnerIntercept + c.InnerSlope * from, to, c.InnerIntercept + c.InnerSlope * to);
        if (c.HolePhase >= kGradPlotPhaseLo && c.HolePhase <= kGradPlotPhaseHi && c.HoleDepth >= kGradPlotDepthLo &&
            c.HoleDepth <= kGradPlotDepthHi)
            line(1, c.HolePhase, kGradPlotDepthHi, c.HolePhase, c.HoleDepth);
    }
    const int step = c.ReverseFlag ? -1 : 1;
    int start = static_cast<int>(c.ReverseFlag ? kGradPlotPhaseHi : kGradPlotPhaseLo);
    if (c.HoleFlag) {
        // Rounds away from the inner part: hole phase 72.4 starts the outer part at 73, or at 72
        // when reversed.
        start = static_cast<int>(c.ReverseFlag ? std::floor(hole) : std::ceil(hole));
        start = c.ReverseFlag ? std::min(start, static_cast<int>(kGradPlotPhaseHi))
                              : std::max(start, static_cast<int>(kGradPlotPhaseLo));
    }
    bool have = false;
    double lastPhase = 0, lastDepth = 0;
    for (int ph = start; ph >= kGradPlotPhaseLo && ph <= kGradPlotPhaseHi; ph += step) {
        // The outer model divides by phase - origin, so phases within a degree of the origin take
        // the hole depth.
        const double d = std::fabs(ph - c.OuterPhaseOrigin) < 1.0 || ph == c.HolePhase ? c.HoleDepth : OuterDepth(c, ph);
        // An unusable depth breaks the polyline; the next good sample starts a new stretch instead
        // of bridging the gap.
        if (!std::isfinite(d) || d < -1000 || d > 1000) {
            have = false;
            continue;
        }
        if (have) line(2, lastPhase, lastDepth, ph, d);
        lastPhase = ph;
        lastDepth = d;
        have = true;
    }
    return lines;
}

}  // namespace vz
