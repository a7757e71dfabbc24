// The settings pages' conversions between shown and stored values and the
// typed-number rule, under the C and the Russian locale.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "settings/pagevalues.h"
#include "tests/settings/locales.h"

namespace {

using settings_test::UnderEachLocale;

// Stored values are integers in thousandths, except that one shown unit is 250 mV. Halves round
// away from zero: 0.0005 s gives 1 ms and 1.25 gives 312.5, stored as 313.
TEST(PageValues, ShownValuesBecomeStoredIntegersByRoundingToNearest) {
    UnderEachLocale([] {
        struct Case {
            double seconds;
            int32_t ms;
        };
        // Truncation would make 2,01 s into 2009 ms and 8,19 s into 8189 ms.
        for (const Case c : {Case{2.01, 2010}, Case{8.19, 8190}, Case{1.5, 1500}, Case{0.0, 0}, Case{10.0, 10000},
                             Case{0.0005, 1}, Case{0.00049, 0}})
            EXPECT_EQ(vz::MsFromSeconds(c.seconds), c.ms) << c.seconds;
        struct Mv {
            double shown;
            int32_t mv;
        };
        for (const Mv c : {Mv{20.0, 5000}, Mv{-20.0, -5000}, Mv{0.5, 125}, Mv{1.0, 250}, Mv{0.3, 75},
                           Mv{1.25, 313}, Mv{-0.1, -25}, Mv{4.1, 1025}})
            EXPECT_EQ(vz::MvFromShown(c.shown), c.mv) << c.shown;
        EXPECT_EQ(vz::GainFromShown(1.001), 1001);
        EXPECT_EQ(vz::GainFromShown(0.29), 290);
        // Converting NaN or an out-of-range double to an integer is undefined in C++, so these
        // inputs need their own results: zero for NaN and the nearest int32_t limit for the
        // others.
        EXPECT_EQ(vz::StoredFromShown(NAN), 0);
        EXPECT_EQ(vz::StoredFromShown(1e12), INT32_MAX);
        EXPECT_EQ(vz::StoredFromShown(-1e12), INT32_MIN);
        // Shown values keep three decimals, as the edits show them.
        EXPECT_DOUBLE_EQ(vz::ShownFromMv(152), 0.608);
        EXPECT_DOUBLE_EQ(vz::ShownFromMv(-1), -0.004);
        EXPECT_DOUBLE_EQ(vz::RoundShown(0.1 + 0.2, 3), 0.3);
        EXPECT_DOUBLE_EQ(vz::RoundShown(2.345678, 2), 2.35);
        EXPECT_DOUBLE_EQ(vz::RoundShown(INFINITY, 3), 0.0);
    });
}

// The whole text must be a number with a decimal comma, whatever the locale: a point, a leading
// space or a second comma refuses it, and so does a text without digits. A trailing comma after
// digits is accepted, so a half-typed "0," reads as 0.
TEST(PageValues, TypedTextRuleAcceptsALeadingMinusOnlyWhereTheRangeIsSigned) {
    UnderEachLocale([] {
        struct Case {
            const char* text;
            bool allowMinus;
            std::optional<double> value;
        };
        const Case cases[] = {
            {"12", false, 12.0},   {"1,5", false, 1.5},    {"1,5", true, 1.5},      {"-1", false, std::nullopt},
            {"-1", true, -1.0},    {"-1,25", true, -1.25}, {"-", true, std::nullopt}, {"--1", true, std::nullopt},
            {"1-", true, std::nullopt}, {"", true, std::nullopt}, {",", false, std::nullopt},
            {"-,", true, std::nullopt}, {"1.5", false, std::nullopt}, {"1,2,", false, std::nullopt},
            {" 1", false, std::nullopt}, {"0,", false, 0.0},
        };
        // The values are exactly representable in binary, so comparing the optionals with == is
        // reliable.
        for (const Case& c : cases) EXPECT_EQ(vz::ParseTypedValue(c.text, c.allowMinus), c.value) << c.text;
    });
}

// A data channel takes three values, so the index is frame * channels * 3 + channel * 3: frame 10
// of 3 channels, channel 1, gives 90 + 3 = 93. A negative frame, zero channels or an index too
// large for an int gives -1.
TEST(PageValues, TheAdditionalChannelIsTheLastDataChannelOfAFrame) {
    struct Case {
        int64_t frame;
        int channels, channel, index;
    };
    // 16 data channels: the additional pair is channel 15, value 45 of a frame.
    for (const Case c : {Case{0, 16, vz::DopChanPairIndex(16), 45}, Case{2, 16, 15, 2 * 48 + 45},
                         Case{0, 3, vz::DopChanPairIndex(3), 6}, Case{10, 3, 1, 93}, Case{-1, 3, 0, -1},
                         Case{1LL << 40, 16, 0, -1}, Case{5, 0, 0, -1}})
        EXPECT_EQ(vz::FrameValueIndex(c.frame, c.channels, c.channel), c.index) << c.frame << " " << c.channels;
    EXPECT_EQ(vz::DopChanPairIndex(0), 0);
    // One full turn is added or taken off, and only beyond the limits: 200 becomes -160, while 180
    // and -180 both stay as they are.
    EXPECT_EQ(vz::WrapDegreesOnce(200), -160);
    EXPECT_EQ(vz::WrapDegreesOnce(-190), 170);
    EXPECT_EQ(vz::WrapDegreesOnce(180), 180);
    EXPECT_EQ(vz::WrapDegreesOnce(-180), -180);
}

}  // namespace
