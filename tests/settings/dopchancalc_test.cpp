// The additional channel's centre and its calibration by the maximum, under
// the C and the Russian locale.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "settings/dopchancalc.h"
#include "tests/settings/locales.h"

namespace {

// Processing's view of the result: the centred point rotated by -shift and
// multiplied by the gain.
void Process(double X, double Y, const vz::DopMaximumResult& r, double& x, double& y) {
    const double phi = r.sdvig * std::numbers::pi / 180.0;
    const double g = r.koef / 1000.0;
    x = (X * std::cos(phi) + Y * std::sin(phi)) * g;
    y = (-X * std::sin(phi) + Y * std::cos(phi)) * g;
}

TEST(DopChanCalc, ByMaximumMapsEveryDirectionOntoMinusY) {
    settings_test::UnderEachLocale([] {
        const int32_t nom = 1000;
        const double target = 1.2 * nom / 4 * 6.5536;
        for (double deg = -180; deg < 180; deg += 15) {
            const double a = deg * std::numbers::pi / 180;
            for (double r : {100.0, 1500.0, 9000.0}) {
                const double X = r * std::cos(a), Y = r * std::sin(a);
                const vz::DopMaximumResult m = vz::DopCalibrateByMaximum(X, Y, nom);
                ASSERT_FALSE(m.tooSmall);
                EXPECT_EQ(m.koef % 10, 0);
                EXPECT_GE(m.sdvig, -180);
                EXPECT_LE(m.sdvig, 180);
                double x = 0, y = 0;
                Process(X, Y, m, x, y);
                // The gain is cut to 0,01 and the shift to whole degrees.
                const double gain = target / r;
                const double tolerance = (0.01 / gain + 0.02) * target;
                EXPECT_NEAR(y, -target, tolerance) << deg << " " << r;
                EXPECT_NEAR(x, 0, 0.02 * target) << deg << " " << r;
            }
        }
    });
}

TEST(DopChanCalc, AxisPointsTinyPointsAndExtremeGains) {
    // X = 0: no quotient; the sign correction turns a point above the
    // origin round to the negative Y axis.
    const vz::DopMaximumResult up = vz::DopCalibrateByMaximum(0, 1000, 1000);
    EXPECT_EQ(up.sdvig, -180);
    const vz::DopMaximumResult down = vz::DopCalibrateByMaximum(0, -1000, 1000);
    EXPECT_EQ(down.sdvig, 0);
    EXPECT_EQ(down.koef, 1960);  // 1,2 x 1966 counts / 1000, cut to 0,01
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{2.0, -2.0}, std::pair{0.0, 3.9}})
        EXPECT_TRUE(vz::DopCalibrateByMaximum(x, y, 1000).tooSmall) << x << "," << y;
    EXPECT_EQ(vz::DopCalibrateByMaximum(0, -5, 20000).koef, 30000);
    EXPECT_EQ(vz::DopCalibrateByMaximum(0, -30000, 1).koef, 10);
}

TEST(DopChanCalc, CentresFromRawAndFromProcessedPoints) {
    settings_test::UnderEachLocale([] {
        const CfgPoint raw = vz::DopCentreFromRawPoint(655, -1311);
        EXPECT_EQ(raw.x, -100);
        EXPECT_EQ(raw.y, -200);
        DopChanConfiguration rec{};
        rec.DopKoef = 2000;
        rec.DopSdvig = 0;
        rec.DopCentreX = 10;
        rec.DopCentreY = 10;
        // Processed (655, 655) at gain 2: 327 counts left of centre, 50 mV.
        const CfgPoint c = vz::DopCentreFromProcessedPoint(655, 655, rec);
        EXPECT_EQ(c.x, 10 - 50);
        EXPECT_EQ(c.y, 10 + 50);
    });
}

}  // namespace
