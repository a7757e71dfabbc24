/*
 * Checks how the settings sheet is saved to an INI profile and loaded from it. A test builds a
 * profile from text or by saving one PageSet, loads it into another set and compares fields.
 * Loading is more than a copy: it fills in defaults, replaces values out of range, forces some
 * fields to zero and can call a filter design function given as the last argument. Key names, key
 * order and number formats are compared literally, because they are the file format that existing
 * profiles rely on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/sysconfigsheet.h"
#include "tests/settings/settings_fixture.h"

using namespace settings_test;

// Passing nullptr as the design function is allowed, and the load then only reads values.
TEST(SheetProfile, EmptyProfileGivesTheDefaults) {
    auto profile = ProfileWith("");
    PageSet s;
    LoadSheetFromProfile(s.Pages(), *profile, nullptr);
    const PorogiConfiguration& p = s.porogi.rec;
    EXPECT_EQ(p.PrPorogX, 0);
    EXPECT_EQ(p.PrPorogY, 125);
    EXPECT_EQ(p.PrPorogX2, 0);
    EXPECT_EQ(p.PrPorogY2, 250);
    EXPECT_EQ(p.PrPorogVkl, 1);
    EXPECT_EQ(p.bVklSignalize, 1);
    EXPECT_EQ(p.ZadergkaIndex, 1);
    EXPECT_EQ(p.bVklIsDefect + p.bVklIsDefectEx + p.bVklIsDefectPorog2 + p.bVklIsDefectPorog2Ex, 0);
    EXPECT_EQ(p.lTime, 50);
    EXPECT_EQ(p.iNumber, 3);
    EXPECT_EQ(p.PorogColor1, 0x00FFFFu);
    EXPECT_EQ(p.PorogColor2, 0x00FFFFu);
    EXPECT_EQ(p.PorogColor3, 0x0000FFu);
    EXPECT_EQ(p.PorogColor4, 0x0000FFu);
    EXPECT_EQ(p.IsPorogColor, 1);
    EXPECT_EQ(p.bUseFirstChannel, 1);
    EXPECT_EQ(s.compress.compressV, 3);
    EXPECT_EQ(s.compress.filter.LowPassVkl, 1);
    EXPECT_DOUBLE_EQ(s.compress.filter.LowFPassV, 180);
    EXPECT_EQ(s.compress.filter.HighPassVkl, 0);
    EXPECT_DOUBLE_EQ(s.compress.filter.HighFPassV, 10);
    EXPECT_EQ(s.compress.filter.ZazorPassVkl, 1);
    EXPECT_DOUBLE_EQ(s.compress.filter.ZazorPassV, 15);
    EXPECT_EQ(s.compress.filter.DecimateV, 1);
    EXPECT_EQ(s.dopChan.rec.DopKoef, 1000);
    EXPECT_EQ(s.dopChan.rec.NomZazor, 4000);
    EXPECT_DOUBLE_EQ(s.dopChan.rec.DalayStart, 500);
    EXPECT_DOUBLE_EQ(s.dopChan.rec.DelayStop, 500);
    EXPECT_EQ(s.dopChan.rec.ParamKorr1, 500);
    EXPECT_EQ(s.dopChan.rec.ParamKorr2, 4000);
    const VihodConfiguration& v = s.vihod.rec;
    EXPECT_EQ(v.bVihodVkl1 + v.bVihodVkl2 + v.bVihodVkl3, 0);
    EXPECT_EQ(s.kalibrovka.method, 1);
    EXPECT_EQ(s.kalibrovka.channelIndex, 15);
    // Absent lists keep the page's initial entries (amp and phase of table 0 zeroed).
    EXPECT_EQ(s.kalibrovka.tables[0][3].koef, 1000);
    // Table 1 keeps its amplitude and phase when the keys are absent, whereas loading clears those
    // two fields in table 0.
    EXPECT_EQ(s.kalibrovka.tables[1][3].amp, 1638);
    EXPECT_EQ(s.kalibrovka.tables[1][3].phase, 90);
    EXPECT_EQ(s.graduirovka.curveCount, 0);
}

// Koef and Sdvig fill table 0, AmpPik and PhasePik fill table 1. A list shorter than the 17
// entries changes only the entries it has items for, so Koef=1,2,3, leaves entries 3 to 16 at
// 1000.
TEST(SheetProfile, CalibrationListsAreReadItemByItem) {
    auto profile = ProfileWith(
        "[CalibrationSysConfiguration]\r\n"
        "Koef=1,2,3,\r\n"
        "Sdvig=5,x,7,\r\n"
        "Amp=100,200,300,\r\n"
        "Phase=-1,-2,\r\n"
        "AmpPik=11,12,\r\n"
        "PhasePik=21,\r\n");
    PageSet s;
    LoadSheetFromProfile(s.Pages(), *profile, nullptr);
    const auto& t0 = s.kalibrovka.tables[0];
    EXPECT_EQ(t0[0].koef, 1);
    EXPECT_EQ(t0[1].koef, 2);
    EXPECT_EQ(t0[2].koef, 3);
    for (int e = 3; e < 17; ++e) EXPECT_EQ(t0[e].koef, 1000) << e;
    EXPECT_EQ(t0[0].sdvig, 5);
    EXPECT_EQ(t0[1].sdvig, 0);  // unreadable item: entry unchanged
    // The unreadable x still uses up its place, so 7 lands in entry 2 and does not slide into
    // entry 1.
    EXPECT_EQ(t0[2].sdvig, 7);
    // The profile does hold Amp and Phase lists, but table 0 must show zeros regardless of them.
    for (int e = 0; e < 17; ++e) {
        EXPECT_EQ(t0[e].amp, 0) << e;
        EXPECT_EQ(t0[e].phase, 0) << e;
    }
    EXPECT_EQ(s.kalibrovka.tables[1][0].amp, 11);
    EXPECT_EQ(s.kalibrovka.tables[1][1].amp, 12);
    EXPECT_EQ(s.kalibrovka.tables[1][2].amp, 1638);
    EXPECT_EQ(s.kalibrovka.tables[1][0].phase, 21);
    EXPECT_EQ(s.kalibrovka.tables[2][0].amp, 1638);  // table 2 has no keys

    // A list without its last comma still gives its one item, no more.
    auto single = ProfileWith("[CalibrationSysConfiguration]\r\nKoef=7\r\n");
    PageSet t;
    LoadSheetFromProfile(t.Pages(), *single, nullptr);
    EXPECT_EQ(t.kalibrovka.tables[0][0].koef, 7);
    EXPECT_EQ(t.kalibrovka.tables[0][1].koef, 1000);
}

// These fields are zero after each load even though saving writes their keys, so a value stored
// there does not come back.
TEST(SheetProfile, ForcedZerosWhateverTheProfileHolds) {
    auto profile = ProfileWith(
        "[PorogiSysConfiguration]\r\nbVklIsDefect=1\r\nbVklIsDefectEx=1\r\n"
        "bVklIsDefectPorog2=1\r\nbVklIsDefectPorog2Ex=1\r\n"
        "[DopChanSysConfiguration]\r\nDopVklKorr=1\r\nMaxKorr=9\r\nMinZazor=9\r\n");
    PageSet s;
    // The pages start with nonzero values too, which shows that the load writes the zeros and does
    // not merely skip the keys.
    s.porogi.rec.bVklIsDefectEx = 1;
    s.dopChan.rec.MaxKorr = 3;
    LoadSheetFromProfile(s.Pages(), *profile, nullptr);
    EXPECT_EQ(s.porogi.rec.bVklIsDefect, 0);
    EXPECT_EQ(s.porogi.rec.bVklIsDefectEx, 0);
    EXPECT_EQ(s.porogi.rec.bVklIsDefectPorog2, 0);
    EXPECT_EQ(s.porogi.rec.bVklIsDefectPorog2Ex, 0);
    EXPECT_EQ(s.dopChan.rec.DopVklKorr, 0);
    EXPECT_EQ(s.dopChan.rec.MaxKorr, 0);
    EXPECT_EQ(s.dopChan.rec.MinZazor, 0);
}

// The point arrays have an entry 16, but the profile covers only indexes 0..15.
TEST(SheetProfile, PointsOfIndex16AreNeverWrittenAndLoadAsZero) {
    PageSet source;
    source.centre.centre[16] = {9, 9};
    source.centre.smesh[16] = {8, 8};
    // Index 15 is the last one stored, so its values must survive the round trip.
    source.centre.centre[15] = {15, -15};
    auto profile = ProfileWith("");
    SaveSheetToProfile(source.Pages(), *profile);
    EXPECT_FALSE(profile->HasKey("CentreSysConfiguration", "16 CentreX"));
    EXPECT_FALSE(profile->HasKey("CentreSysConfiguration", "16 SmeshY"));

    PageSet loaded;
    // The stale fives must be cleared by the load, since no key exists that could overwrite them.
    loaded.centre.centre[16] = {5, 5};
    loaded.centre.smesh[16] = {5, 5};
    LoadSheetFromProfile(loaded.Pages(), *profile, nullptr);
    EXPECT_EQ(loaded.centre.centre[16].x, 0);
    EXPECT_EQ(loaded.centre.centre[16].y, 0);
    EXPECT_EQ(loaded.centre.smesh[16].x, 0);
    EXPECT_EQ(loaded.centre.smesh[16].y, 0);
    EXPECT_EQ(loaded.centre.centre[15].x, 15);
    EXPECT_EQ(loaded.centre.centre[15].y, -15);
}

// Both texts hold the same numbers, so one set of expectations serves both. Whole numbers are
// accepted with or without decimals.
TEST(SheetProfile, CutOffsLoadWrittenWithCommaOrPoint) {
    for (const char* text : {"[CompressSysConfiguration]\r\nHighFPassV=12,5\r\nLowFPassV=180,250000\r\n"
                             "ZazorPassV=17,000000\r\n",
                             "[CompressSysConfiguration]\r\nHighFPassV=12.5\r\nLowFPassV=180.25\r\n"
                             "ZazorPassV=17\r\n"}) {
        auto profile = ProfileWith(text);
        PageSet s;
        LoadSheetFromProfile(s.Pages(), *profile, nullptr);
        EXPECT_DOUBLE_EQ(s.compress.filter.HighFPassV, 12.5) << text;
        EXPECT_DOUBLE_EQ(s.compress.filter.LowFPassV, 180.25) << text;
        EXPECT_DOUBLE_EQ(s.compress.filter.ZazorPassV, 17) << text;
    }
    // The save writes "%f" with the decimal comma.
    PageSet s;
    s.compress.filter.LowFPassV = 180.5;
    auto profile = ProfileWith("");
    SaveSheetToProfile(s.Pages(), *profile);
    // %f gives six decimals, so 180.5 is written as 180,500000. The text is compared, not the
    // number, because a reader that accepts both separators would hide a wrong one.
    EXPECT_EQ(profile->GetString("CompressSysConfiguration", "LowFPassV"), "180,500000");
}

// Each profile holds a single key, so a changed field can only come from it or from its default.
// The limits are inclusive, 1000 for CompressV and 100 for DecimateV. A refused value is not
// clamped: CompressV 1001 gives 3, and CentChannelIndex 16 gives 0, not the highest channel.
TEST(SheetProfile, ValuesOutOfRangeTakeTheirDefaults) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        int expected;
        int (*field)(PageSet&);
    } cases[] = {
        {"CompressSysConfiguration", "CompressV", "0", 3, [](PageSet& s) { return s.compress.compressV; }},
        {"CompressSysConfiguration", "CompressV", "1001", 3, [](PageSet& s) { return s.compress.compressV; }},
        {"CompressSysConfiguration", "CompressV", "1000", 1000, [](PageSet& s) { return s.compress.compressV; }},
        {"CompressSysConfiguration", "DecimateV", "0", 1, [](PageSet& s) { return s.compress.filter.DecimateV; }},
        {"CompressSysConfiguration", "DecimateV", "101", 1, [](PageSet& s) { return s.compress.filter.DecimateV; }},
        {"CompressSysConfiguration", "DecimateV", "100", 100, [](PageSet& s) { return s.compress.filter.DecimateV; }},
        {"CalibrationSysConfiguration", "RezhimIndex", "3", 1, [](PageSet& s) { return s.kalibrovka.method; }},
        {"CalibrationSysConfiguration", "RezhimIndex", "-1", 1, [](PageSet& s) { return s.kalibrovka.method; }},
        {"CalibrationSysConfiguration", "RezhimIndex", "2", 2, [](PageSet& s) { return s.kalibrovka.method; }},
        {"CalibrationSysConfiguration", "KlChannelsIndex", "16", 15, [](PageSet& s) { return s.kalibrovka.channelIndex; }},
        {"CalibrationSysConfiguration", "KlChannelsIndex", "0", 0, [](PageSet& s) { return s.kalibrovka.channelIndex; }},
        {"CentreSysConfiguration", "CentChannelIndex", "16", 0, [](PageSet& s) { return s.centre.selectedChannel; }},
        {"CentreSysConfiguration", "CentChannelIndex", "-2", 0, [](PageSet& s) { return s.centre.selectedChannel; }},
        {"CentreSysConfiguration", "CentChannelIndex", "14", 14, [](PageSet& s) { return s.centre.selectedChannel; }},
    };
    for (const Case& c : cases) {
        auto profile = ProfileWith(std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
        PageSet s;
        LoadSheetFromProfile(s.Pages(), *profile, nullptr);
        EXPECT_EQ(c.field(s), c.expected) << c.key << "=" << c.value;
    }
}

// Compares the raw file text, because reading single keys through the profile would not reveal
// their order. One curve is enabled so that the graduation section has curve keys to list.
TEST(SheetProfile, SaveWritesTheSectionsInTheirKeyOrder) {
    PageSet s;
    s.graduirovka.curveCount = 1;
    s.graduirovka.curves[0].Name = "Кривая1";
    auto profile = ProfileWith("");
    SaveSheetToProfile(s.Pages(), *profile);
    const std::string text = ReadText(profile->Path());
    EXPECT_EQ(SectionKeys(text, "PorogiSysConfiguration"),
              (std::vector<std::string>{
                  "PrPorogX", "PrPorogY", "PrPorogX2", "PrPorogY2", "PrPorogVkl", "FirstAngle",
                  "LastAngle", "Radius", "Radius2", "bInv", "bVkl", "bVklSignalize", "ZadergkaIndex",
                  "bVklIsDefect", "bVklIsDefectEx", "bUseFirstChannel", "lTime", "iNumber",
                  "bVklIsDefectPorog2", "bVklIsDefectPorog2Ex", "PorogColor1", "PorogColor2",
                  "PorogColor3", "PorogColor4", "IsPorogColor"}));
    EXPECT_EQ(SectionKeys(text, "DopChanSysConfiguration"),
              (std::vector<std::string>{"DopCentreX", "DopCentreY", "DopKoef", "DopSdvig",
                                        "DopVklKorr", "MaxKorr", "NomZazor", "MinZazor",
                                        "ParamKorr1", "ParamKorr2", "DalayStart", "DelayStop"}));
    EXPECT_EQ(SectionKeys(text, "CompressSysConfiguration"),
              (std::vector<std::string>{"CompressV", "DecimateV", "HighFPassV", "LowFPassV",
                                        "ZazorPassV", "HighPassVkl", "LowPassVkl", "ZazorPassVkl",
                                        "DecimVkl", "DetectVkl"}));
    EXPECT_EQ(SectionKeys(text, "VihodSysConfiguration"),
              (std::vector<std::string>{"bVihodVkl1", "Dlitelnost1", "Zadergka1", "bVihodVkl2",
                                        "Dlitelnost2", "Zadergka2", "bVihodVkl3", "Dlitelnost3",
                                        "Zadergka3"}));
    const auto centre = SectionKeys(text, "CentreSysConfiguration");
    // One selector key is followed by four keys for each of the 16 points, 65 in all. Point n
    // therefore ends at position 4n + 4, which puts the last key of point 15 at 64. The size is
    // asserted first because the lines below index into the list.
    ASSERT_EQ(centre.size(), 1u + 16 * 4);
    EXPECT_EQ(centre[0], "CentChannelIndex");
    EXPECT_EQ(centre[1], "0 CentreX");
    EXPECT_EQ(centre[4], "0 SmeshY");
    EXPECT_EQ(centre[64], "15 SmeshY");
    // Curve keys are numbered from 1, so curves[0] is written as GradKriv1.
    EXPECT_EQ(SectionKeys(text, "Graduirovka"),
              (std::vector<std::string>{"GradKrivNum", "GradKriv1Inner", "GradKriv1Hole",
                                        "GradKriv1Outer", "GradKriv1Reverse", "GradKriv1Name",
                                        "GradKriv1Comment"}));
    // Sections follow one another in the save order, graduation last.
    const size_t a = text.find("[CentreSysConfiguration]");
    const size_t b = text.find("[CalibrationSysConfiguration]");
    const size_t c = text.find("[CompressSysConfiguration]");
    const size_t d = text.find("[PorogiSysConfiguration]");
    const size_t e = text.find("[DopChanSysConfiguration]");
    const size_t f = text.find("[VihodSysConfiguration]");
    const size_t g = text.find("[Graduirovka]");
    // A section that was not found gives npos, the largest size_t, which breaks the chain for any
    // section but the last. The key list above already proves that the graduation section exists.
    EXPECT_TRUE(a < b && b < c && c < d && d < e && e < f && f < g);
}

// Changes at least one field in each section and loads into a fresh PageSet, so the values can
// only have travelled through the file.
TEST(SheetProfile, SaveAndLoadGiveThePagesBack) {
    PageSet source;
    source.porogi.rec.PrPorogY = 333;
    source.porogi.rec.PorogColor3 = 0x123456;
    source.vihod.rec.Zadergka3 = 1500;
    source.dopChan.rec.DalayStart = 750.9;  // stored as a whole number
    source.kalibrovka.tables[0][4].koef = 2500;
    source.kalibrovka.tables[0][4].sdvig = -90;
    source.kalibrovka.tables[1][0].amp = 4000;
    source.compress.compressV = 12;
    source.compress.filter.HighPassVkl = 1;
    source.compress.filter.HighFPassV = 25;
    source.centre.selectedChannel = 3;
    source.centre.smesh[2] = {-7, 8};
    source.graduirovka.curveCount = 2;
    // The values are given by position, so they depend on the order of the members of GradCurve.
    // The Cyrillic name and comment also test the conversion to the code page on disk and back.
    source.graduirovka.curves[0] = GradCurve{1.5, -0.25, 80, 12, 1, 90, 3, 2, 0.5, 1, "Кривая1",
                                             "комментарий"};
    source.graduirovka.curves[1].Name = "вторая";
    auto profile = ProfileWith("");
    SaveSheetToProfile(source.Pages(), *profile);

    PageSet loaded;
    LoadSheetFromProfile(loaded.Pages(), *profile, nullptr);
    EXPECT_EQ(loaded.porogi.rec.PrPorogY, 333);
    EXPECT_EQ(loaded.porogi.rec.PorogColor3, 0x123456u);
    EXPECT_EQ(loaded.vihod.rec.Zadergka3, 1500);
    // The fraction is dropped, not rounded: 750.9 comes back as 750.
    EXPECT_DOUBLE_EQ(loaded.dopChan.rec.DalayStart, 750);
    EXPECT_EQ(loaded.kalibrovka.tables[0][4].koef, 2500);
    EXPECT_EQ(loaded.kalibrovka.tables[0][4].sdvig, -90);
    EXPECT_EQ(loaded.kalibrovka.tables[1][0].amp, 4000);
    EXPECT_EQ(loaded.compress.compressV, 12);
    EXPECT_EQ(loaded.compress.filter.HighPassVkl, 1);
    EXPECT_DOUBLE_EQ(loaded.compress.filter.HighFPassV, 25);
    EXPECT_EQ(loaded.centre.selectedChannel, 3);
    EXPECT_EQ(loaded.centre.smesh[2].x, -7);
    EXPECT_EQ(loaded.centre.smesh[2].y, 8);
    ASSERT_EQ(loaded.graduirovka.curveCount, 2);
    const GradCurve& c = loaded.graduirovka.curves[0];
    EXPECT_DOUBLE_EQ(c.InnerIntercept, 1.5);
    EXPECT_DOUBLE_EQ(c.InnerSlope, -0.25);
    EXPECT_DOUBLE_EQ(c.HolePhase, 80);
    EXPECT_DOUBLE_EQ(c.HoleDepth, 12);
    EXPECT_EQ(c.HoleFlag, 1);
    EXPECT_DOUBLE_EQ(c.OuterExponent, 0.5);
    EXPECT_EQ(c.ReverseFlag, 1);
    EXPECT_EQ(c.Name, "Кривая1");
    EXPECT_EQ(c.Comment, "комментарий");
    EXPECT_EQ(loaded.graduirovka.curves[1].Name, "вторая");
    // The two numbers of a pair share one key, separated by a semicolon because the comma is the
    // decimal sign. They keep three decimals, so finer values would not survive a save.
    EXPECT_EQ(profile->GetString("Graduirovka", "GradKriv1Inner"), "1,500;-0,250");
}

// The count alone decides how many curves exist, so curve 3 is created although the profile has no
// key for it.
TEST(SheetProfile, GraduationCurveWithoutKeysTakesTheDefaultsAndTheCountIsBounded) {
    auto profile = ProfileWith("[Graduirovka]\r\nGradKrivNum=3\r\nGradKriv2Name=есть\r\n");
    PageSet s;
    LoadSheetFromProfile(s.Pages(), *profile, nullptr);
    ASSERT_EQ(s.graduirovka.curveCount, 3);
    const GradCurve& c = s.graduirovka.curves[2];
    EXPECT_DOUBLE_EQ(c.InnerIntercept, 0);
    EXPECT_DOUBLE_EQ(c.InnerSlope, 0);
    EXPECT_EQ(c.HoleFlag, 0);
    EXPECT_DOUBLE_EQ(c.HolePhase, 90);
    EXPECT_DOUBLE_EQ(c.HoleDepth, 3);
    EXPECT_DOUBLE_EQ(c.OuterPhaseOrigin, 90);
    EXPECT_DOUBLE_EQ(c.OuterDepthOffset, 3);
    EXPECT_DOUBLE_EQ(c.OuterFactor, 1);
    EXPECT_DOUBLE_EQ(c.OuterExponent, 1);
    // The default name is the key prefix with the number counted from 1, so curves[2] becomes
    // GradKriv3.
    EXPECT_EQ(c.Name, "GradKriv3");
    EXPECT_EQ(c.Comment, "");
    EXPECT_EQ(s.graduirovka.curves[1].Name, "есть");

    auto many = ProfileWith("[Graduirovka]\r\nGradKrivNum=51\r\n");
    PageSet t;
    LoadSheetFromProfile(t.Pages(), *many, nullptr);
    // Unlike the other limits checked in these tests, the curve count is clamped: 51 gives 50, not
    // the default of 0.
    EXPECT_EQ(t.graduirovka.curveCount, 50);
}

// A fresh PageSet has no designed filter, so the load must call the design function, and a single
// call covers both the main and the additional filter.
TEST(SheetProfile, LoadDesignsTheFiltersWhenATapCountIsZero) {
    auto profile = ProfileWith("[CompressSysConfiguration]\r\nLowFPassV=200\r\n");
    PageSet s;
    int calls = 0;
    LoadSheetFromProfile(s.Pages(), *profile, [&calls](FilterDesign& f) {
        ++calls;
        FakeDesign(f);
    });
    EXPECT_EQ(calls, 1);
    // FakeDesign returns 100 plus the low-pass cut-off, so 300 shows that the design ran after
    // LowFPassV=200 was read. With the default cut-off of 180 it would have been 280.
    EXPECT_EQ(s.compress.filter.MainTaps, 300);
    EXPECT_EQ(s.compress.filterOrder, 0);
}
