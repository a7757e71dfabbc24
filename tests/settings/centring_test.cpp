// The centring's computation: the gain and phase it undoes, the new centre
// and the refusal of a saturated point, under the C and the Russian locale.
#include <gtest/gtest.h>

#include "settings/centring.h"
#include "tests/settings/locales.h"

namespace {

SysConfiguration Gains(int32_t common, int32_t channel, int32_t sdvigCommon = 0, int32_t sdvigChannel = 0) {
    SysConfiguration cfg{};
    cfg.Calibration[0][15] = {0, 0, common, sdvigCommon};
    cfg.Calibration[0][0] = {0, 0, channel, sdvigChannel};
    return cfg;
}

TEST(Centring, GainAndPhaseAreKeptInTheirRanges) {
    settings_test::UnderEachLocale([] {
        EXPECT_DOUBLE_EQ(vz::CentringGain(Gains(1000, 1000), 0, 1.0), 1.0);
        EXPECT_DOUBLE_EQ(vz::CentringGain(Gains(8000, 5000), 0, 1.0), 30.0);    // 40 is used as 30
        EXPECT_DOUBLE_EQ(vz::CentringGain(Gains(500, 1), 0, 1.0), 0.001);        // 0.0005 as 0.001
        EXPECT_DOUBLE_EQ(vz::CentringGain(Gains(1000, 2000), 0, 1.5), 3.0);      // the gap factor counts
        EXPECT_DOUBLE_EQ(vz::CentringPhase(Gains(1000, 1000, 100, 100), 0), -160.0);
        EXPECT_DOUBLE_EQ(vz::CentringPhase(Gains(1000, 1000, -100, -90), 0), 170.0);
        EXPECT_DOUBLE_EQ(vz::CentringPhase(Gains(1000, 1000, 90, 90), 0), 180.0);
    });
}

TEST(Centring, TheNewCentreUndoesRotationAndGain) {
    settings_test::UnderEachLocale([] {
        struct Case {
            int32_t px, py, sdvig, koef;
            CfgPoint start, expected;
        };
        const Case cases[] = {
            // 1000 counts are 152,6 mV: rounded to 153 (X minus).
            {1000, 0, 0, 1000, {0, 0}, {-153, 0}},
            {0, 1000, 0, 1000, {0, 0}, {0, 153}},
            {-1000, -1000, 0, 1000, {10, -10}, {163, -163}},
            // Gain 2: half the counts come from the centre.
            {1000, 0, 0, 2000, {0, 0}, {-76, 0}},
            // A shift of 90 degrees turns the point back first.
            {1000, 0, 90, 1000, {0, 0}, {0, 153}},
        };
        for (const Case& c : cases) {
            const vz::CentringResult r =
                vz::CentreOnPoint(c.start, c.px, c.py, Gains(1000, c.koef, 0, c.sdvig), 0, 1.0, true);
            EXPECT_FALSE(r.outOfRange);
            EXPECT_EQ(r.centre.x, c.expected.x) << c.px << "," << c.py;
            EXPECT_EQ(r.centre.y, c.expected.y) << c.px << "," << c.py;
        }
    });
}

TEST(Centring, ASaturatedPointOfAListedChannelIsRefused) {
    const SysConfiguration cfg = Gains(1000, 1000);
    for (const auto& [x, y] : {std::pair{32767, 0}, std::pair{0, -32767}, std::pair{-32768, 5}}) {
        const vz::CentringResult r = vz::CentreOnPoint({7, 8}, x, y, cfg, 0, 1.0, true);
        EXPECT_TRUE(r.outOfRange) << x << "," << y;
        EXPECT_EQ(r.centre.x, 7);
        EXPECT_EQ(r.centre.y, 8);
    }
    // A channel beyond the listed ones is centred all the same.
    EXPECT_FALSE(vz::CentreOnPoint({0, 0}, 32767, 0, cfg, 0, 1.0, false).outOfRange);
    EXPECT_FALSE(vz::CentreOnPoint({0, 0}, 32766, -32766, cfg, 0, 1.0, true).outOfRange);
}

}  // namespace
