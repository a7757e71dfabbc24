/*
 * Follows the configuration block round its whole path: the gather collects the pages into one
 * SysConfiguration, the .clp functions write and read it as raw bytes, and the spread puts it back
 * on the pages. Filter coefficients are the exception, since the spread never takes the stored
 * ones but has them designed anew by the function it is given, or clears them when there is none.
 * The block's layout is therefore tested by byte offset, and padding and reserved bytes have to be
 * left out of comparisons. The remaining tests cover refused reads and failed writes, which must
 * leave the caller's block and the disk as they were.
 */
#include "settings/sysconfigsheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "tests/settings/settings_fixture.h"

using namespace settings_test;

namespace {

// Byte ranges of the block that the gather never writes.
struct Range {
    size_t from, to;  // [from, to)
};
// Offsets count from the start of the block. Offset points start at 996 and take 8 bytes each, so
// the 17th covers 1124 to 1131; the filter record starts at 1344. If the layout changes, this list
// has to follow, or the round trip will compare bytes nobody wrote or skip real fields.
const Range kNotGathered[] = {
    {944, 992},                                   // reserved
    {996 + 16 * 8, 996 + 17 * 8},                 // 17th offset point
    {1245, 1248},                                 // padding after DopVklKorr (copied, but padding)
    {1268, 1280},                                 // reserved word and current gap
    {1341, 1344},                                 // padding after the method byte
    {1344 + 4, 1344 + 8},                         // filter record padding
    {1344 + 24036, 1344 + 24040},
    {1344 + 24068, 1344 + 24072},
};

bool Gathered(size_t offset) {
    for (const Range& r : kNotGathered)
        if (offset >= r.from && offset < r.to) return false;
    return true;
}

// Pages filled with distinct values everywhere the gather reads.
void FillPages(PageSet& s) {
    // The 17th offset point is filled too, with 316 and -416, although the gather does not copy
    // it. The round trip relies on this to show that the value stays behind.
    for (int i = 0; i < 17; ++i) {
        s.centre.centre[i] = {100 + i, -200 - i};
        s.centre.smesh[i] = {300 + i, -400 - i};
    }
    s.centre.selectedChannel = 4;
    // Braced lists are evaluated left to right, so the entries are well defined: the first is {1,
    // 2, 1003, 4}, the next {5, 6, 1007, 8}. The remainder by 180 keeps phases and shifts inside
    // the range the file reader accepts.
    int v = 1;
    for (auto& table : s.kalibrovka.tables)
        for (auto& e : table) e = {v++, v++ % 180, 1000 + v++, v++ % 180};
    // Tables 1 and 2 carry copies of table 0's gains and shifts.
    for (int m = 1; m < 3; ++m)
        for (int e = 0; e < 17; ++e) {
            // The spread gives all three tables the gains and shifts of table 0. With different
            // values here, the block gathered after the round trip could not equal the written
            // one.
            s.kalibrovka.tables[m][e].koef = s.kalibrovka.tables[0][e].koef;
            s.kalibrovka.tables[m][e].sdvig = s.kalibrovka.tables[0][e].sdvig;
        }
    s.kalibrovka.method = 2;
    s.kalibrovka.channelIndex = 7;
    s.compress.compressV = 7;
    FilterDesign& f = s.compress.filter;
    f.DecimVkl = 1;
    f.HighPassVkl = 1;
    f.HighFPassV = 12.5;
    f.LowPassVkl = 1;
    f.LowFPassV = 190;
    f.DecimateV = 4;
    f.DetectVkl = 1;
    f.ZazorPassVkl = 1;
    f.ZazorPassV = 20;
    // Has to come after the settings above, because the design depends on them. The spread runs
    // the same function on the target page, so both sides end up with equal coefficients.
    FakeDesign(f);
    // Treats the record as a run of 32-bit integers and gives them 11 to 35, so two swapped fields
    // would show up. This holds only while these 25 fields are all int32_t with no gaps.
    int32_t* porogi = reinterpret_cast<int32_t*>(&s.porogi.rec);
    for (int i = 0; i < 25; ++i) porogi[i] = 11 + i;
    // Set on purpose, so that the zeros expected after the spread prove that the switches were
    // cleared.
    s.porogi.rec.bVklIsDefect = s.porogi.rec.bVklIsDefectEx = 1;
    s.porogi.rec.bVklIsDefectPorog2 = s.porogi.rec.bVklIsDefectPorog2Ex = 1;
    DopChanConfiguration& d = s.dopChan.rec;
    d.DopKoef = 1234;
    d.GapKorrKoef = 999;
    d.DopSdvig = -45;
    d.DopVklKorr = 1;
    // Not zero, so that the 0 expected in the gathered block can only come from the gather forcing
    // it.
    d.MinZazor = 77;
    d.NomZazor = 4100;
    d.MaxKorr = 6;
    d.ParamKorr1 = 501;
    d.ParamKorr2 = 4001;
    d.DalayStart = 510;
    d.DelayStop = 520;
    d.DopCentreX = -33;
    d.DopCentreY = 44;
    int32_t* vihod = reinterpret_cast<int32_t*>(&s.vihod.rec);
    for (int i = 0; i < 9; ++i) vihod[i] = 1 + 100 * i;
}

const unsigned char* Bytes(const SysConfiguration& b) {
    return reinterpret_cast<const unsigned char*>(&b);
}

}  // namespace

TEST(SysConfigFile, ClpRoundTripKeepsEveryGatheredByteAndForcesTheZeros) {
    PageSet source;
    FillPages(source);
    SysConfiguration written;
    GatherSysConfig(source.Pages(), written);
    EXPECT_EQ(written.DopChan.MinZazor, 0);

    const auto path = TempPath("roundtrip.clp");
    std::string error;
    ASSERT_TRUE(WriteClpFile(path, written, error)) << error;
    // The file is the bare block, with no header or trailer around it.
    EXPECT_EQ(std::filesystem::file_size(path), sizeof(SysConfiguration));

    SysConfiguration read;
    ASSERT_TRUE(ReadClpFile(path, read, error)) << error;
    PageSet target;
    // The design function is needed here: without one the target page would have no taps and the
    // filter bytes could not match.
    SpreadSysConfig(read, target.Pages(), FakeDesign);
    SysConfiguration regathered;
    GatherSysConfig(target.Pages(), regathered);

    // The four sorting switches come back off; MinZazor stays 0.
    EXPECT_EQ(target.porogi.rec.bVklIsDefect, 0);
    EXPECT_EQ(target.porogi.rec.bVklIsDefectEx, 0);
    EXPECT_EQ(target.porogi.rec.bVklIsDefectPorog2, 0);
    EXPECT_EQ(target.porogi.rec.bVklIsDefectPorog2Ex, 0);
    EXPECT_EQ(target.dopChan.rec.MinZazor, 0);
    // Everything else the gather writes comes back byte for byte.
    const size_t sortingOffsets[] = {1184, 1188, 1200, 1204};
    for (size_t off = 0; off < sizeof(SysConfiguration); ++off) {
        if (!Gathered(off)) continue;
        bool sorting = false;
        for (size_t s : sortingOffsets) sorting |= off >= s && off < s + 4;
        if (sorting) {
            EXPECT_EQ(Bytes(regathered)[off], 0) << "offset " << off;
        } else {
            // Stops at the first difference, since one misplaced field could otherwise report
            // thousands of bytes.
            ASSERT_EQ(Bytes(regathered)[off], Bytes(written)[off]) << "offset " << off;
        }
    }
    // The 17th offset point is spread from the file.
    EXPECT_EQ(target.centre.smesh[16].x, 0);  // the gather never wrote it
}

TEST(SysConfigFile, CalibrationMethodIsOneByteAt1340FollowedByPadding) {
    PageSet s;
    s.kalibrovka.method = 2;
    SysConfiguration block;
    GatherSysConfig(s.Pages(), block);
    const auto path = TempPath("method.clp");
    std::string error;
    ASSERT_TRUE(WriteClpFile(path, block, error)) << error;
    const std::string raw = ReadText(path);
    // Fixes the size of the file format. A changed member or alignment would make older files fail
    // the reader's size test.
    ASSERT_EQ(raw.size(), 49424u);
    EXPECT_EQ(raw[1340], 2);
    EXPECT_EQ(raw[1341], 0);
    EXPECT_EQ(raw[1342], 0);
    EXPECT_EQ(raw[1343], 0);
}

TEST(SysConfigGather, TapCountZeroGivesZeroCoefficientsWhateverThePageHeld) {
    PageSet s;
    for (double& c : s.compress.filter.MainCoeffs) c = 1.5;
    for (double& c : s.compress.filter.DopCoeffs) c = -2.5;
    s.compress.filter.MainTaps = 0;
    s.compress.filter.DopTaps = 0;
    SysConfiguration block;
    // Fills the block with a visible pattern, so that any byte the gather skips can be told from
    // one it set to zero.
    std::memset(static_cast<void*>(&block), 0xAB, sizeof block);
    GatherSysConfig(s.Pages(), block);
    const auto* main = reinterpret_cast<const unsigned char*>(block.Filter.MainCoeffs);
    const auto* dop = reinterpret_cast<const unsigned char*>(block.Filter.DopCoeffs);
    // Compared as bytes and not as doubles, because -0.0 equals 0.0 as a number but has a
    // different bit pattern.
    EXPECT_EQ(std::vector<unsigned char>(main, main + 24000), std::vector<unsigned char>(24000, 0));
    EXPECT_EQ(std::vector<unsigned char>(dop, dop + 24000), std::vector<unsigned char>(24000, 0));
    // The reserved bytes are carried, never written.
    EXPECT_EQ(block.Reserved944[0], 0xAB);
    EXPECT_EQ(block.DopChan.Reserved1268, static_cast<int32_t>(0xABABABAB));
}

TEST(SysConfigGather, CopiesTheValidTapsAndTheDecimationSwitch) {
    PageSet s;
    // With three taps, indexes 0 to 2 are valid. The 9 at index 3 is left over on the page and
    // must arrive in the block as 0.
    s.compress.filter.MainTaps = 3;
    s.compress.filter.MainCoeffs[0] = 0.25;
    s.compress.filter.MainCoeffs[2] = -0.5;
    s.compress.filter.MainCoeffs[3] = 9;  // beyond the tap count
    s.compress.filter.DecimVkl = 1;
    SysConfiguration block;
    GatherSysConfig(s.Pages(), block);
    EXPECT_EQ(block.Filter.MainCoeffs[0], 0.25);
    EXPECT_EQ(block.Filter.MainCoeffs[2], -0.5);
    EXPECT_EQ(block.Filter.MainCoeffs[3], 0.0);
    // The filter record holds the decimation switch a second time, and the gather has to fill that
    // copy as well.
    EXPECT_EQ(block.Filter.DecimVklCopy, 1);
}

// The sheet's own block, gathered at every tick of the acquisition: the
// page's arrays hold values behind their counts, and each gather, however
// the counts move, must leave the block with the page's valid taps only.
TEST(SysConfigGather, TheSheetsBlockHoldsOnlyTheValidTapsWhateverTheCountsWere) {
    PageSet s;
    // No coefficient is zero and each is different, so a value left from an earlier, longer filter
    // cannot pass for a cleared one.
    for (int k = 0; k < kFilterMaxTaps; ++k) {
        s.compress.filter.MainCoeffs[k] = 1 + k;
        s.compress.filter.DopCoeffs[k] = -1 - k;
    }
    SysConfigSheetCore sheet(s.Pages());
    struct Counts {
        int32_t main, dop;
    };
    // Growing, shrinking, to none, out of range (kept to the largest), back.
    const Counts kSteps[] = {{476, 55}, {3000, 3000}, {10, 2999}, {0, 0}, {200, 7}, {5000, -3}, {199, 8}};
    for (const Counts& c : kSteps) {
        s.compress.filter.MainTaps = c.main;
        s.compress.filter.DopTaps = c.dop;
        const int main = std::clamp(c.main, 0, kFilterMaxTaps), dop = std::clamp(c.dop, 0, kFilterMaxTaps);
        const SysConfiguration& own = sheet.CurrentSysConfig();
        // A new block has no earlier taps in it, which makes it the reference for the reused one.
        // memcmp also covers the padding of the filter record.
        SysConfiguration fresh;
        GatherSysConfig(s.Pages(), fresh);
        EXPECT_EQ(std::memcmp(&own.Filter, &fresh.Filter, sizeof fresh.Filter), 0)
            << "as a gather into a new block, counts " << c.main << "/" << c.dop;
        EXPECT_EQ(own.Filter.MainTaps, main);
        EXPECT_EQ(own.Filter.DopTaps, dop);
        for (int k = 0; k < kFilterMaxTaps; ++k) {
            ASSERT_EQ(own.Filter.MainCoeffs[k], k < main ? 1.0 + k : 0.0) << "main tap " << k << " of " << main;
            ASSERT_EQ(own.Filter.DopCoeffs[k], k < dop ? -1.0 - k : 0.0) << "additional tap " << k << " of " << dop;
        }
        SysConfiguration copy;
        // This call gathers again and then copies. The reference own stays valid through it, as it
        // refers to the sheet's single block.
        sheet.GetSysConfig(copy);
        EXPECT_EQ(std::memcmp(&own, &copy, sizeof copy), 0) << "the same block, with or without a copy";
    }
}

TEST(SysConfigSpread, CalibrationGainsComeFromTableZeroAndAmplitudesFromEachTable) {
    SysConfiguration block;
    // Each number encodes its table and entry. Table 2, entry 3 gets amplitude 203, phase 23, gain
    // 1203 and shift 5; after the spread its gain is 1003 and its shift 3, both from table 0,
    // while amplitude and phase stay its own.
    for (int m = 0; m < 3; ++m)
        for (int e = 0; e < 17; ++e)
            block.Calibration[m][e] = {m * 100 + e, m * 10 + e, 1000 + m * 100 + e, m + e};
    block.RezhimIndex = 2;
    PageSet s;
    SpreadSysConfig(block, s.Pages(), nullptr);
    for (int m = 0; m < 3; ++m) {
        for (int e = 0; e < 17; ++e) {
            EXPECT_EQ(s.kalibrovka.tables[m][e].amp, m * 100 + e);
            EXPECT_EQ(s.kalibrovka.tables[m][e].phase, m * 10 + e);
            EXPECT_EQ(s.kalibrovka.tables[m][e].koef, 1000 + e);
            EXPECT_EQ(s.kalibrovka.tables[m][e].sdvig, e);
        }
    }
    EXPECT_EQ(s.kalibrovka.method, 2);
}

TEST(SysConfigSpread, NeverTakesStoredCoefficientsAndKeepsTheCorrectionSwitch) {
    SysConfiguration block;
    block.CompressV = 3;
    block.Filter.DecimateV = 1;
    block.Filter.LowPassVkl = 1;
    block.Filter.LowFPassV = 200;
    block.Filter.MainTaps = 10;
    // A value the design cannot give for these settings: FakeDesign yields 300 taps and a first
    // coefficient of 200, the low-pass frequency, so a surviving 42 or a count of 10 would mean
    // the stored filter was used.
    for (double& c : block.Filter.MainCoeffs) c = 42;
    block.DopChan.DopVklKorr = 1;
    block.DopChan.MaxKorr = 17;
    block.DopChan.MinZazor = 5;
    // The current gap is a live reading and not a setting, so the page must keep its own 0.
    block.DopChan.CurrentZazor = 3.5;

    PageSet designed;
    SpreadSysConfig(block, designed.Pages(), FakeDesign);
    EXPECT_EQ(designed.compress.filter.MainTaps, 300);
    EXPECT_EQ(designed.compress.filter.MainCoeffs[0], 200.0);
    EXPECT_EQ(designed.dopChan.rec.DopVklKorr, 1);
    EXPECT_EQ(designed.dopChan.rec.MaxKorr, 17);
    EXPECT_EQ(designed.dopChan.rec.MinZazor, 0);
    EXPECT_EQ(designed.dopChan.rec.CurrentZazor, 0.0);

    // Without anything to design with, no stale coefficients survive.
    PageSet undesigned;
    SpreadSysConfig(block, undesigned.Pages(), nullptr);
    EXPECT_EQ(undesigned.compress.filter.MainTaps, 0);
    EXPECT_EQ(undesigned.compress.filter.MainCoeffs[0], 0.0);
}

TEST(SysConfigSpread, ValuesThatProcessingDividesByNeverArriveAsZero) {
    SysConfiguration block;  // all zero
    // Outside 0 to 2, the indexes of the three calibration tables. The spread replaces it with 1
    // and does not clamp it to 2.
    block.RezhimIndex = 9;
    PageSet s;
    SpreadSysConfig(block, s.Pages(), nullptr);
    EXPECT_EQ(s.compress.compressV, 3);
    EXPECT_EQ(s.compress.filter.DecimateV, 1);
    EXPECT_EQ(s.kalibrovka.method, 1);
}

TEST(SysConfigFile, RefusedFilesChangeNothing) {
    SysConfiguration good;
    // A default block has 0 in CompressV and DecimateV, which the reader refuses. Both need valid
    // values, or every case below would be refused for the wrong reason.
    good.CompressV = 3;
    good.Filter.DecimateV = 1;
    good.RezhimIndex = 1;

    struct Case {
        const char* name;
        void (*spoil)(SysConfiguration&);
    } cases[] = {
        {"compress 0", [](SysConfiguration& b) { b.CompressV = 0; }},
        {"compress 1001", [](SysConfiguration& b) { b.CompressV = 1001; }},
        {"decimate 0", [](SysConfiguration& b) { b.Filter.DecimateV = 0; }},
        {"method 3", [](SysConfiguration& b) { b.RezhimIndex = 3; }},
        {"taps 3001", [](SysConfiguration& b) { b.Filter.MainTaps = 3001; }},
        {"dop taps -1", [](SysConfiguration& b) { b.Filter.DopTaps = -1; }},
    };
    std::string error;
    for (const Case& c : cases) {
        SysConfiguration bad = good;
        c.spoil(bad);
        const auto path = TempPath("bad.clp");
        // The writer stores the bad block without checking it, which is what lets the reader be
        // tested on it.
        ASSERT_TRUE(WriteClpFile(path, bad, error));
        SysConfiguration out;
        out.CompressV = 123;
        error.clear();
        EXPECT_FALSE(ReadClpFile(path, out, error)) << c.name;
        EXPECT_EQ(out.CompressV, 123) << c.name;
        EXPECT_NE(error.find("недопустимые значения"), std::string::npos) << c.name;
    }

    // Wrong sizes: short and long.
    for (size_t size : {size_t{0}, size_t{100}, sizeof(SysConfiguration) - 1,
                        sizeof(SysConfiguration) + 1}) {
        const auto path = TempPath("size.clp");
        // The min keeps the string from reading past the end of the block in the oversized case;
        // resize then adds the one extra zero byte.
        std::string raw(reinterpret_cast<const char*>(&good), std::min(size, sizeof good));
        raw.resize(size, '\0');
        WriteText(path, raw);
        SysConfiguration out;
        out.CompressV = 123;
        EXPECT_FALSE(ReadClpFile(path, out, error)) << size;
        EXPECT_EQ(out.CompressV, 123);
        EXPECT_NE(error.find("неверный размер"), std::string::npos) << error;
    }

    // Lets a caller tell a file that could not be opened from one that was opened and then
    // refused.
    bool openFailed = false;
    SysConfiguration out;
    EXPECT_FALSE(ReadClpFile(TempPath("missing.clp"), out, error, &openFailed));
    EXPECT_TRUE(openFailed);
}

TEST(SysConfigFile, AFailedWriteIsReportedAndLeavesTheOldFileWhole) {
    // An ordinary file used as a folder, so nothing can be created under it, whatever rights the
    // test runs with.
    const auto blocker = TempPath("not_a_dir");
    WriteText(blocker, "x");
    SysConfiguration block;
    std::string error;
    EXPECT_FALSE(WriteClpFile(blocker / "inside.clp", block, error));
    EXPECT_NE(error.find("Невозможно"), std::string::npos);

    // A directory in the way of the rename: the write fails, no temporary
    // file is left behind, and the folder's old content stays.
    const auto dir = TempPath("dir_in_the_way");
    // The child makes the folder non-empty, so a rename cannot replace it, and it serves as the
    // old content to look for afterwards.
    std::filesystem::create_directories(dir / "child");
    EXPECT_FALSE(WriteClpFile(dir, block, error));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "child"));
    // The search text starts with a dot, so it does not match the folder itself, only a leftover
    // whose name has a dot before the target's name.
    for (const auto& entry : std::filesystem::directory_iterator(dir.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".dir_in_the_way"), std::string::npos);
}
