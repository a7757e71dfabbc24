// Where the graduation chart puts its window and a curve's lines, also for
// curves whose numbers a damaged profile made absurd.
#include "settings/gradplotlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "settings/gradfit.h"

namespace {

// Checks the line segments that GradPlotCurveLines makes from a graduation curve on a 260 by 170
// image. SoundCurve supplies a fitted curve with a hole point. One test follows the parts 0, 1 and
// 2 through the returned list, the other overwrites fields of the same curve with huge, infinite
// and NaN values and bounds the coordinates.
const vz::GradPlotMap kPage{260, 170};

// Depths 30 and 25 share phase 90, which makes the fit set a hole point. Without such a pair the
// curve could lack the inner part and the hole line that both tests rely on.
GradCurve SoundCurve() {
    std::vector<vz::GradMeasurement> rows;
    for (const auto& [depth, phase] : {std::pair{5, 62}, {10, 70}, {20, 85}, {30, 90}, {25, 90}}) {
        vz::GradMeasurement m;
        m.depth = depth;
        m.phase = phase;
        m.used = 100;
        rows.push_back(m);
    }
    return vz::FitCurve(rows);
}

}  // namespace

TEST(GradPlot, WindowBordersAndTheLinesOfASoundCurve) {
    EXPECT_EQ(kPage.X(vz::kGradPlotPhaseLo), 25);
    EXPECT_EQ(kPage.X(vz::kGradPlotPhaseHi), 260 - 30);
    // Y runs downwards in the image, so the lowest depth sits at 150 and the highest at 20.
    EXPECT_EQ(kPage.Y(vz::kGradPlotDepthLo), 170 - 20);
    EXPECT_EQ(kPage.Y(vz::kGradPlotDepthHi), 20);
    const GradCurve c = SoundCurve();
    ASSERT_NE(c.HoleFlag, 0);
    const auto lines = vz::GradPlotCurveLines(c, kPage);
    ASSERT_FALSE(lines.empty());
    // The inner part first, the hole point, then the outer part as one
    // polyline starting at the hole phase.
    EXPECT_EQ(lines.front().part, 0);
    int outer = 0;
    // With part 0 at the front, a part 2 line has a predecessor, so lines[i - 1] exists.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].part != 2) continue;
        if (outer++ == 0) {
            EXPECT_EQ(lines[i].x1, kPage.X(c.HolePhase));
            EXPECT_EQ(lines[i - 1].part, 1);
        } else {
            EXPECT_EQ(lines[i].x1, lines[i - 1].x2);
            EXPECT_EQ(lines[i].y1, lines[i - 1].y2);
        }
    }
    EXPECT_GT(outer, 0);
}

TEST(GradPlot, AbsurdCurveNumbersGiveLinesNearTheImage) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double innerSlope, holePhase, holeDepth, origin, factor;
        int reverse;
        // The inner part lies below the hole phase, or above it when reversed. A hole phase of
        // 1e300 thus leaves the whole window to the inner part of a normal curve and nothing to
        // that of a reversed one.
        bool innerAcrossTheWindow;
    } cases[] = {
        {"inner slope 1e300", 1e300, 75, 20, 90, -800, 0, false},
        {"hole phase far right", 0, 1e300, 20, 90, -800, 0, true},
        {"hole phase far left, reversed", 0, -1e300, 20, 90, -800, 1, true},
        {"hole phase far right, reversed", 0, 1e300, 20, 90, -800, 1, false},
        {"hole phase not a number", 0, nan, nan, nan, nan, 0, false},
        {"infinite slope and depth", inf, 80, inf, -inf, inf, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GradCurve c = SoundCurve();
        c.HoleFlag = 1;
        c.InnerSlope = k.innerSlope;
        c.HolePhase = k.holePhase;
        c.HoleDepth = k.holeDepth;
        c.OuterPhaseOrigin = k.origin;
        c.OuterFactor = k.factor;
        c.ReverseFlag = k.reverse;
        bool across = false;
        for (const vz::GradPlotLine& l : vz::GradPlotCurveLines(c, kPage)) {
            // Converting a double beyond the range of int is undefined, so coordinates must be
            // limited before they become integers.
            for (int v : {l.x1, l.y1, l.x2, l.y2}) EXPECT_LE(std::abs(v), 1000000);
            if (l.part == 0)
                across = std::min(l.x1, l.x2) == kPage.X(vz::kGradPlotPhaseLo) &&
                         std::max(l.x1, l.x2) == kPage.X(vz::kGradPlotPhaseHi);
        }
        EXPECT_EQ(across, k.innerAcrossTheWindow);
    }
}
