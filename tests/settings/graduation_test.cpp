// Graduation curves without windows: the depth of a phase, the fit of the
// editor, the checks of its table's cells and the control-sample files,
// under the C and the Russian locale.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/cp1251.h"
#include "settings/graddepth.h"
#include "settings/gradfit.h"
#include "tests/settings/locales.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/testhome.h"

namespace {

using settings_test::UnderEachLocale;

// Covers the path of a graduation curve from measurements to text: FitCurve turns rows into a
// GradCurve, DepthOfPhase evaluates it and DepthText prints the result. Outer and Rows build the
// inputs for this, with depths in tenths, so 25 stands for the text "2,5". Further tests cover the
// table's cells, the sample files and the storage of curves in a profile. Where numbers pass
// through text, the body runs inside UnderEachLocale, because the decimal separator must not
// depend on the process locale.
GradCurve Outer(double origin, double offset, double factor, double exponent) {
    GradCurve c;
    c.OuterPhaseOrigin = origin;
    c.OuterDepthOffset = offset;
    c.OuterFactor = factor;
    c.OuterExponent = exponent;
    return c;
}

TEST(GradDepth, DepthTextsOfTheThreeKindsOfCurve) {
    UnderEachLocale([] {
        GradCurve hole = Outer(60, 3, 1, 1);
        hole.HoleFlag = 1;
        hole.HolePhase = 70;
        hole.HoleDepth = 20;
        hole.InnerIntercept = -50;
        hole.InnerSlope = 1;
        // Same numbers as the curve above, only the sides swap: phase 75 now takes the inner line,
        // -50 + 75 = 25 tenths, and 65 the outer one, 3 + 5 = 8.
        GradCurve reversed = hole;
        reversed.ReverseFlag = 1;
        const GradCurve noHole = Outer(60, 3, 1, 1);
        const GradCurve broken = Outer(90, 0, 1, 0.5);  // no square root of a negative base
        struct Case {
            const GradCurve* curve;
            double phase;
            int region;
            const char* text;
        };
        // Regions are 0 for the inner line, 1 for the hole point and 2 for the outer part, whose
        // depth is offset + factor * (phase - origin) ^ exponent. The last row gives (94 - 90) ^
        // 0.5 = 2 tenths.
        const Case cases[] = {
            {&hole, 60, 0, "1,0"},      // inner: -50 + 60
            {&hole, 69, 0, "1,9"},
            {&hole, 70, 1, "> 3,0"},    // the hole point
            {&hole, 75, 2, "1,8"},      // outer: 3 + 15
            {&hole, 100, 2, "> 3,0"},   // 43
            {&reversed, 75, 0, "2,5"},  // inner above the hole phase
            {&reversed, 65, 2, "0,8"},
            {&noHole, 40, 2, "0,0"},    // 3 - 20
            {&noHole, 60.5, 2, "> 3,0"},  // within 1 degree of the origin
            {&noHole, 87, 2, "3,0"},    // 3 + 27 = 30
            {&broken, 81, 2, "-"},      // (81 - 90) ^ 0.5 is not a number
            {&broken, 94, 2, "0,2"},
        };
        for (const Case& c : cases) {
            const vz::GradDepth d = vz::DepthOfPhase(*c.curve, c.phase);
            EXPECT_EQ(d.region, c.region) << c.phase;
            EXPECT_EQ(vz::DepthText(d.tenths), c.text) << c.phase;
        }
        // The limit itself still prints as a number; the first tenth above it becomes "> 3,0", and
        // a negative depth is shown as zero.
        EXPECT_EQ(vz::DepthText(30), "3,0");
        EXPECT_EQ(vz::DepthText(31), "> 3,0");
        EXPECT_EQ(vz::DepthText(-5), "0,0");
        GradCurve named[3];
        named[0].Name = "Кривая1";
        named[1].Name = "Кривая3";
        named[2].Name = "Другая";
        // The lowest free number is taken, so the gap between 1 and 3 is filled. With a count of 0
        // the names in the array are not considered, and number 1 is free again.
        EXPECT_EQ(vz::NextCurveName(named, 3), "Кривая2");
        EXPECT_EQ(vz::NextCurveName(named, 0), "Кривая1");
    });
}

// Each pair is depth first, then phase. The rows keep the given order, which the comparisons by
// index in the sample file test depend on.
std::vector<vz::GradMeasurement> Rows(std::initializer_list<std::pair<int, int>> depthPhase) {
    std::vector<vz::GradMeasurement> rows;
    for (const auto& [depth, phase] : depthPhase) {
        vz::GradMeasurement m;
        m.depth = depth;
        m.phase = phase;
        m.used = 1;
        rows.push_back(m);
    }
    return rows;
}

TEST(GradFit, TwoMeasurementsGiveTheCurveThroughBoth) {
    const GradCurve c = vz::FitCurve(Rows({{10, 100}, {30, 50}}));
    EXPECT_EQ(c.ReverseFlag, 0);
    EXPECT_EQ(c.OuterPhaseOrigin, -1);
    // With origin -1 and exponent -1 the depth is offset + factor / (phase + 1). The difference of
    // the two equations gives factor = 20 / (1/51 - 1/101) = 2060.4, and the offset is then 10 -
    // 2060.4 / 101 = -10.4.
    EXPECT_DOUBLE_EQ(c.OuterFactor, 20 / (1.0 / 51 - 1.0 / 101));
    EXPECT_NEAR(vz::OuterDepth(c, 100), 10, 1e-9);
    EXPECT_NEAR(vz::OuterDepth(c, 50), 30, 1e-9);
    EXPECT_EQ(c.InnerIntercept, 51);
    EXPECT_EQ(c.OuterExponent, -1);
    // Equal phases: a hole point at that phase and the shallower depth.
    const GradCurve hole = vz::FitCurve(Rows({{25, 70}, {12, 70}}));
    EXPECT_EQ(hole.HoleFlag, 1);
    EXPECT_EQ(hole.HolePhase, 70);
    EXPECT_EQ(hole.HoleDepth, 12);
    // Equal depths count as one at the truncated mean phase; depth 0 never counts.
    const GradCurve merged = vz::FitCurve(Rows({{10, 100}, {10, 97}, {30, 50}, {0, 80}}));
    // The phases 100 and 97 have the mean 98.5, cut to 98, and the curve must meet depth 10 there.
    EXPECT_NEAR(vz::OuterDepth(merged, 98), 10, 1e-9);
    // With depth 0 alone there is nothing to fit. The result is a fixed curve whose factor of 0
    // makes the phase irrelevant.
    const GradCurve reset = vz::FitCurve(Rows({{0, 60}, {0, 70}}));
    EXPECT_EQ(reset.OuterDepthOffset, 50);
    EXPECT_EQ(reset.OuterFactor, 0);
    // A reversed pair: the phases rise with the depth.
    const GradCurve rising = vz::FitCurve(Rows({{10, 50}, {30, 100}}));
    EXPECT_EQ(rising.ReverseFlag, 1);
    EXPECT_NEAR(vz::OuterDepth(rising, 50), 10, 1e-9);
    EXPECT_NEAR(vz::OuterDepth(rising, 100), 30, 1e-9);
}

// Three measurements of distinct phases: a curve of the model runs through
// all three, and the fit finds it, whichever way the phases run.
TEST(GradFit, ThreeMeasurementsGetTheCurveThroughAllThree) {
    struct Case {
        const char* name;
        std::vector<vz::GradMeasurement> rows;
        int reverse;
    };
    const Case cases[] = {
        {"falling", Rows({{5, 95}, {15, 80}, {30, 60}}), 0},
        {"falling, origin between the phases", Rows({{5, 120}, {12, 70}, {30, 55}}), 0},
        {"reverse", Rows({{5, 150}, {15, 170}, {30, 179}}), 1},
        {"rising from 0", Rows({{5, 0}, {10, 2}, {20, 8}}), 1},
        {"hole point as the third", Rows({{5, 20}, {10, 9}, {20, 3}, {30, 3}}), 0},
    };
    for (const Case& tc : cases) {
        const GradCurve c = vz::FitCurve(tc.rows);
        EXPECT_EQ(c.ReverseFlag, tc.reverse) << tc.name;
        // Exponent -1 leaves origin, offset and factor as three unknowns for three points. The
        // first case is solved by origin -220, offset -195 and factor 63000: 63000 / 315 - 195 = 5
        // at phase 95, and 63000 / 280 - 195 = 30 at phase 60.
        EXPECT_EQ(c.OuterExponent, -1) << tc.name;
        for (const vz::GradMeasurement& m : tc.rows) {
            if (m.phase == 3 && m.depth == 30) continue;  // joined to the hole point at 2,0 mm
            EXPECT_NEAR(vz::OuterDepth(c, m.phase), m.depth, 1e-6) << tc.name << " at " << m.phase;
        }
    }
}

TEST(GradFit, ManyMeasurementsEndFiniteAlsoWhenDegenerate) {
    const GradCurve c = vz::FitCurve(Rows({{5, 95}, {10, 85}, {15, 78}, {20, 72}, {30, 66}}));
    EXPECT_TRUE(vz::CurveIsFinite(c));
    // Five points need not lie on one curve, so the fit is judged by its squared error. The sum
    // takes four of the points; (30, 66) is fitted but not counted. A sum below 10 means a root
    // mean square error under about 1.6 tenths.
    double residual = 0;
    for (const auto& m : Rows({{5, 95}, {10, 85}, {15, 78}, {20, 72}})) {
        const double d = vz::OuterDepth(c, m.phase) - m.depth;
        residual += d * d;
    }
    EXPECT_LT(residual, 10.0);
    // Two equal phases among three: a hole point, finite.
    EXPECT_TRUE(vz::CurveIsFinite(vz::FitCurve(Rows({{5, 80}, {10, 80}, {20, 80}}))));
    // Two pairs of equal phases leave only two distinct phases for four measurements.
    EXPECT_TRUE(vz::CurveIsFinite(vz::FitCurve(Rows({{5, 90}, {10, 90}, {20, 60}, {25, 60}}))));
    // A NaN in a single field is enough for the curve to be rejected.
    GradCurve bad;
    bad.OuterFactor = NAN;
    EXPECT_FALSE(vz::CurveIsFinite(bad));
}

TEST(GradFit, CellChecks) {
    UnderEachLocale([] {
        struct Case {
            int column;
            const char* text;
            const char* stored;
            bool message;
        };
        // Column 2 is limited to 0..50. Column 3 is brought into range by whole steps of 180: 200
        // - 180 = 20, 400 - 360 = 40, -30 + 180 = 150.
        const Case cases[] = {
            {1, "X", "Н", true}, {1, "в", "в", false}, {1, "", "", false},  {2, "60", "50", true},
            {2, "-1", "0", true}, {2, "2,5", "2,5", false}, {3, "200", "20", true}, {3, "-30", "150", true},
            {3, "90", "90", false}, {3, "400", "40", true}, {0, "7", "7", false},
        };
        for (const Case& c : cases) {
            std::string stored, message;
            // A corrected cell still returns true; the non-empty message tells that the stored
            // text differs from the typed one. False is kept for a column that does not exist,
            // such as 4 below.
            ASSERT_TRUE(vz::ValidateCell(c.column, c.text, stored, message)) << c.text;
            EXPECT_EQ(stored, c.stored) << c.column << " " << c.text;
            EXPECT_EQ(!message.empty(), c.message) << c.column << " " << c.text;
        }
        std::string stored, message;
        EXPECT_FALSE(vz::ValidateCell(4, "1", stored, message));
        EXPECT_EQ(vz::DepthTenthsFromText("2,5"), 25);
        EXPECT_EQ(vz::DepthTenthsFromText("50"), 500);
        // The point is accepted as well as the comma, and the 12.5 tenths come out as 12.
        EXPECT_EQ(vz::DepthTenthsFromText("1.25"), 12);
    });
}

// Binary mode keeps the line ends as they are on disk, which a byte comparison needs. If the file
// can't be opened the string is empty, so the comparison fails instead of the read throwing.
std::string Golden() {
    std::ifstream in(std::filesystem::path(VZ_SOURCE_DIR) / "tests" / "settings" / "data" / "sample.cso",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GradSample, WrittenByteForByteAndReadBack) {
    UnderEachLocale([] {
        std::vector<vz::GradMeasurement> rows = Rows({{15, 92}, {5, 100}, {250, 61}});
        for (auto& r : rows) r.used = 1;
        const auto path = std::filesystem::path(vz::test::TestHome()) / "sample.cso";
        std::string error;
        ASSERT_TRUE(vz::WriteCsoFile(path, "Образец СО-1", rows, error)) << error;
        std::ifstream in(path, std::ios::binary);
        const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(written, Golden());
        std::string comment;
        std::vector<vz::GradMeasurement> read;
        ASSERT_TRUE(vz::ReadCsoFile(path, comment, read, error)) << error;
        // The reader puts a space after each comment line it joins, so the text comes back one
        // character longer than it was written.
        EXPECT_EQ(comment, "Образец СО-1 ");
        ASSERT_EQ(read.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(read[i].depth, rows[i].depth);
            EXPECT_EQ(read[i].phase, rows[i].phase);
            EXPECT_EQ(read[i].type, 2);
            // The value 1 set before writing does not survive the file: a row that was read has
            // 100 here and type 2.
            EXPECT_EQ(read[i].used, 100);
        }
    });
}

TEST(GradSample, AnnouncedCountsBeyondTheTableOrTheFileAreRefused) {
    std::string comment = "kept";
    std::vector<vz::GradMeasurement> rows(2);
    std::string error;
    // The time limit shows that a count of 1000000000 is refused at once, without storage or loops
    // sized by it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(vz::ParseCso(";; x\r\n; n\r\n1000000000\r\n", comment, rows, error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(vz::ParseCso(";; x\r\n3\r\n  1  2   1,5    90\r\n", comment, rows, error));
    // Both refusals must leave the caller's comment and its two rows as they were, so results may
    // be handed over only after the whole text has been parsed.
    EXPECT_EQ(comment, "kept");
    EXPECT_EQ(rows.size(), 2u);
    // Comment lines between the measurements, a tab, a negative depth, a phase beyond 180.
    ASSERT_TRUE(vz::ParseCso(vz::Utf8ToCp1251(";; a\r\n2\r\n;; b\r\n\t1 9 -2,0 90\r\n; skip\r\n  2  2   3,4  200\r\n"),
                             comment, rows, error))
        << error;
    // Lines with two semicolons add to the comment, wherever they stand; the line with a single
    // one is skipped.
    EXPECT_EQ(comment, "a b ");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].depth, 0);
    EXPECT_EQ(rows[1].depth, 34);
    // A file's phase of 200 is limited to 180, unlike the table cell, where 200 becomes 20.
    EXPECT_EQ(rows[1].phase, 180);
}

TEST(GradProfile, CurvesRoundTripAndDefaultsReadUnderEachLocale) {
    UnderEachLocale([] {
        settings_test::PageSet source;
        // The values have at most three decimals, as many as the profile text carries, so they can
        // be compared without loss. The third comment contains semicolons, the separator of the
        // number lists, and must still come back whole.
        source.graduirovka.curveCount = 3;
        source.graduirovka.curves[0] = GradCurve{1.5, -0.25, 80, 12, 1, 90, 3, 2, 0.5, 1, "Кривая1", "первая"};
        source.graduirovka.curves[1] = GradCurve{51, 0, -1, 50, 0, -1, 12.125, 1234.5, -1, 0, "Кривая2", ""};
        source.graduirovka.curves[2] = GradCurve{0, 0, 70.5, 20, 1, 60, 3, 1, 1, 0, "третья", "с; точкой с запятой"};
        auto profile = settings_test::ProfileWith("");
        SaveSheetToProfile(source.Pages(), *profile);
        // Keys count from 1, so GradKriv2 is curves[1]. The order in the text is origin, offset,
        // factor, exponent, with a decimal comma under either locale.
        EXPECT_EQ(profile->GetString("Graduirovka", "GradKriv2Outer"), "-1,000;12,125;1234,500;-1,000");
        // Loading goes into a fresh set of pages, so a field that was not read can't pass by still
        // holding the source's value.
        settings_test::PageSet loaded;
        LoadSheetFromProfile(loaded.Pages(), *profile, nullptr);
        ASSERT_EQ(loaded.graduirovka.curveCount, 3);
        for (int i = 0; i < 3; ++i) {
            const GradCurve& a = source.graduirovka.curves[static_cast<size_t>(i)];
            const GradCurve& b = loaded.graduirovka.curves[static_cast<size_t>(i)];
            EXPECT_DOUBLE_EQ(b.InnerIntercept, a.InnerIntercept) << i;
            EXPECT_DOUBLE_EQ(b.InnerSlope, a.InnerSlope) << i;
            EXPECT_DOUBLE_EQ(b.HolePhase, a.HolePhase) << i;
            EXPECT_DOUBLE_EQ(b.HoleDepth, a.HoleDepth) << i;
            EXPECT_EQ(b.HoleFlag, a.HoleFlag) << i;
            EXPECT_DOUBLE_EQ(b.OuterPhaseOrigin, a.OuterPhaseOrigin) << i;
            EXPECT_DOUBLE_EQ(b.OuterDepthOffset, a.OuterDepthOffset) << i;
            EXPECT_DOUBLE_EQ(b.OuterFactor, a.OuterFactor) << i;
            EXPECT_DOUBLE_EQ(b.OuterExponent, a.OuterExponent) << i;
            EXPECT_EQ(b.ReverseFlag, a.ReverseFlag) << i;
            EXPECT_EQ(b.Name, a.Name) << i;
            EXPECT_EQ(b.Comment, a.Comment) << i;
        }
        // The default "Outer" text mixes the comma and the point.
        auto defaults = settings_test::ProfileWith("[Graduirovka]\r\nGradKrivNum=1\r\n");
        settings_test::PageSet d;
        // The profile only announces one curve and has no text for it, so the four outer numbers
        // come from the default.
        LoadSheetFromProfile(d.Pages(), *defaults, nullptr);
        EXPECT_DOUBLE_EQ(d.graduirovka.curves[0].OuterPhaseOrigin, 90);
        EXPECT_DOUBLE_EQ(d.graduirovka.curves[0].OuterDepthOffset, 3);
        EXPECT_DOUBLE_EQ(d.graduirovka.curves[0].OuterFactor, 1);
        EXPECT_DOUBLE_EQ(d.graduirovka.curves[0].OuterExponent, 1);
    });
}

}  // namespace
