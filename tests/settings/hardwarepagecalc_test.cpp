// The codings of the gain page and the editing rules of the harmonics page,
// under the C and the Russian locale.
#include <gtest/gtest.h>

#include <string>

#include "settings/hardwarepagecalc.h"
#include "tests/settings/locales.h"

namespace {

TEST(GainCoding, DecibelsToCodesAndBack) {
    settings_test::UnderEachLocale([] {
        struct Case {
            int db, code;
        };
        for (const Case c : {Case{30, 8}, Case{40, 25}, Case{46, 50}, Case{50, 80}, Case{54, 127}, Case{60, 255},
                             Case{70, 255}, Case{10, 8}})
            EXPECT_EQ(vz::GainCodeFromDb(c.db), c.code) << c.db;
        struct Back {
            int code;
            const char* text;
        };
        // Decoding rounds up, which undoes the dropped fraction: code 25 is 39.83 dB and shows 40,
        // while 26 is 40.17 dB and already shows 41. Codes below 8 count as switched off.
        for (const Back b : {Back{0, "откл."}, Back{7, "откл."}, Back{8, "30"}, Back{25, "40"}, Back{26, "41"},
                             Back{127, "54"}, Back{255, "60"}})
            EXPECT_EQ(vz::GainText(b.code), b.text) << b.code;
        // Every code of a whole dB value shows that value again.
        for (int db = 30; db <= 60; ++db) EXPECT_EQ(vz::GainDbFromCode(vz::GainCodeFromDb(db)), db) << db;
    });
}

// StepGain changes code and text together, and each call goes on from the pair the last one left.
// The off state sits one step below 30 dB, and a step up from 60 dB changes nothing.
TEST(GainCoding, SpinStepsAndClamps) {
    int code = 0;
    std::string text = "откл.";
    vz::StepGain(code, text, 1);
    EXPECT_EQ(text, "30");
    EXPECT_EQ(code, 8);
    vz::StepGain(code, text, -1);
    EXPECT_EQ(text, "откл.");
    EXPECT_EQ(code, 0);
    code = 255;
    text = "60";
    vz::StepGain(code, text, 1);
    EXPECT_EQ(text, "60");
    EXPECT_EQ(code, 255);
    vz::StepGain(code, text, -1);
    EXPECT_EQ(text, "59");
    EXPECT_EQ(vz::ClampCode(300), 255);
    EXPECT_EQ(vz::ClampCode(-1), 0);
}

// Outputs count from 0 and harmonics from 1, and the setters act on page.current. The page is
// created inside the lambda, so the second locale does not inherit edits from the first.
TEST(HarmonicsEditing, ClassicalModeCouplesThePhasesOfEachPair) {
    settings_test::UnderEachLocale([] {
        HarmonicsPageData page;
        page.current = 1;
        vz::SetHarmonicMode(page, 1);
        EXPECT_EQ(page.count, 4);
        EXPECT_EQ(page.table[3].freqCode, 41);
        // Harmonic n gets outputs 2n - 2 and 2n - 1, so harmonic 2 drives outputs 2 and 3 and
        // leaves output 0 at zero.
        EXPECT_EQ(page.table[2].amplitude[2], 1);
        EXPECT_EQ(page.table[2].phase[2], 90);
        EXPECT_EQ(page.table[2].amplitude[0], 0);
        EXPECT_EQ(vz::HarmonicFrequencyText(page.table[4].freqCode), "500,5");
        struct Case {
            int output, phase, x;
        };
        // Y rows of the first four pairs carry their X row at + 90.
        for (const Case c : {Case{1, 0, 90}, Case{1, 100, -170}, Case{3, -180, -90}, Case{7, 90, 180},
                             Case{1, 200, -90}}) {
            // The phase is clamped to -180..180 before 90 is added, and the sum is then wrapped:
            // 100 gives 190 and so -170, while 200 becomes 180, then 270, then -90.
            vz::SetHarmonicPhase(page, c.output, c.phase);
            EXPECT_EQ(page.table[1].phase[c.output - 1], c.x) << c.output << " " << c.phase;
        }
        // Other rows stand alone.
        vz::SetHarmonicPhase(page, 9, 45);
        EXPECT_EQ(page.table[1].phase[8], 0);
        vz::SetHarmonicPhase(page, 2, 30);
        EXPECT_EQ(page.table[1].phase[2], 30);
        vz::SetHarmonicAmplitude(page, 0, 150);
        EXPECT_EQ(page.table[1].amplitude[0], 100);
        // Mode 1 keeps 1..4 harmonics and offers the pair of the current one.
        vz::SetHarmonicCount(page, 9);
        EXPECT_EQ(page.count, 4);
        vz::SetCurrentHarmonic(page, 3);
        EXPECT_TRUE(vz::HarmonicOutputEnabled(page, 4));
        EXPECT_TRUE(vz::HarmonicOutputEnabled(page, 5));
        EXPECT_FALSE(vz::HarmonicOutputEnabled(page, 0));
        EXPECT_FALSE(vz::HarmonicOutputEnabled(page, 10));
        vz::SetHarmonicCount(page, 2);
        // Lowering the count pulls the current harmonic down from 3 to 2, and page.freqCode
        // follows to that harmonic's table entry.
        EXPECT_EQ(page.current, 2);
        EXPECT_EQ(page.freqCode, 17);
        vz::SetHarmonicMode(page, 0);
        vz::SetHarmonicPhase(page, 1, 10);
        EXPECT_EQ(page.table[2].phase[0], 0) << "mode 0 couples nothing";
        vz::SetHarmonicCount(page, 200);
        EXPECT_EQ(page.count, 128);
        // The current harmonic is still 2, so the clamped codes (0 to 1, 129 to 128) go to its
        // table entry and to page.freqCode.
        vz::SetHarmonicFrequency(page, 0);
        EXPECT_EQ(page.table[2].freqCode, 1);
        vz::SetHarmonicFrequency(page, 129);
        EXPECT_EQ(page.freqCode, 128);
        EXPECT_TRUE(vz::HarmonicOutputEnabled(page, 10));
    });
}

}  // namespace
