// The automatic mix: coefficient and shift from the vectors of two channels.
#include "settings/automix.h"

#include <gtest/gtest.h>

TEST(AutoMix, AngleIsTheNegatedPolarAngleInWholeDegrees) {
    const struct {
        CfgPoint p;
        int32_t angle;
    } cases[] = {
        {{3000, 4000}, -53},   // atan(4/3) = 53.13
        {{1, 0}, 0},
        {{1, -1}, 45},
        {{-2500, 0}, 180},
        {{-1, 1}, -135},
        {{-1, -1}, 135},
        {{0, 5}, -90},
        {{0, -5}, 90},
        {{0, 0}, 0},           // no length, no angle
    };
    for (const auto& c : cases)
        EXPECT_EQ(MixPointAngle(c.p), c.angle) << c.p.x << ", " << c.p.y;
}

TEST(AutoMix, CoefficientAndShift) {
    const struct {
        CfgPoint main, aux;
        int32_t koef, shift;
    } cases[] = {
        {{3000, 4000}, {-2500, 0}, 2000, -53},
        {{2, 0}, {3, 0}, 667, 180},        // 666.67 rounds up
        {{1, 0}, {16, 0}, 62, 180},        // 62.5: one half is cut
        {{1000, 0}, {3, 0}, 30000, 180},   // clamped
        {{0, 0}, {5, 5}, 1000, -135},      // no main vector: coefficient 1000
        {{1, 0}, {0, 0}, 30000, 180},      // no auxiliary vector
        {{1, 1}, {-1, -1}, 1000, 0},       // -45 - 135 + 180
        {{-1, 1}, {1, -1}, 1000, 0},       // -135 - 45 + 180
        {{-1, -1}, {1, 1}, 1000, 0},       // 135 + 45 + 180 = 360, less 360
        {{32767, 32767}, {-32768, -32768}, 1000, 0},  // squares beyond 32 bits
    };
    for (const auto& c : cases) {
        const AutoMixResult r = ComputeAutoMix(c.main, c.aux);
        EXPECT_EQ(r.koef, c.koef) << c.main.x << "," << c.main.y << " / " << c.aux.x << "," << c.aux.y;
        EXPECT_EQ(r.shift, c.shift) << c.main.x << "," << c.main.y << " / " << c.aux.x << "," << c.aux.y;
    }
}
