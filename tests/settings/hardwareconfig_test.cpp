/*
 * Checks how the hardware settings move between the pages, the 16-byte record, the INI profile and
 * the .clb file. A test typically fills an HwSet or a record, runs one conversion and reads the
 * result back from the set, because Pages() hands out pointers into it. Building and applying a
 * record are tested apart, so the same codings turn up in both directions. Bad input is treated in
 * two ways: a profile value out of range falls back to its own default, while a bad record or file
 * is refused whole and leaves its target as it was.
 */
#include "settings/hardwareconfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/settings/settings_fixture.h"

using namespace settings_test;

namespace {

// Pages() returns pointers to this set's own members, so the set must outlive them, and what a
// conversion writes through them can be read straight from channels, speed and autoSave.
struct HwSet {
    ChannelsPageData channels;
    BistrodeystviePageData speed;
    AutoSavePageData autoSave;
    HardwarePages Pages() { return {&channels, &speed, &autoSave}; }
};

// Gives a record that ReadClbFile accepts, so a test can spoil one field and know that this field
// caused the refusal. The values fit together: AdcChannels 31 is 2 * 15 + 1 for 15 main channels,
// the gains 16 and 4 are powers of four, and AdcFreq 200 lies within 1..400.
HardwareRecord ValidRecord() {
    HardwareRecord hw;
    hw.Configured = 1;
    hw.DopChan = 1;
    hw.AdcChannels = 31;
    hw.LayoutByte = 2;
    hw.GeneralUsil = 16;
    hw.DopChanUsil = 4;
    hw.AdcFreq = 200;
    return hw;
}

}  // namespace

// Configured starts at 7 to show that building fills an existing record and leaves this field to
// the caller.
TEST(HardwareRecordBuild, PacksTheChannelsAndGains) {
    struct Case {
        int nChan, dopChan, generalIndex, dopIndex;
        uint8_t adcChannels, general, dop;
    } cases[] = {
        {1, 0, 0, 3, 3, 1, 64},
        {15, 1, 3, 0, 31, 64, 1},
        {8, 0, 2, 1, 17, 16, 4},
    };
    for (const Case& c : cases) {
        HwSet s;
        s.channels.NChan = c.nChan;
        s.channels.DopChan = c.dopChan;
        s.channels.GeneralUsil = c.generalIndex;
        s.channels.DopUsil = c.dopIndex;
        s.speed.SpeedIndex = 123;
        HardwareRecord hw;
        hw.Configured = 7;
        AutoSaveSettings as;
        BuildHardwareRecord(s.Pages(), hw, as);
        // Two rows ask for DopChan 0, yet building switches it on in the record and writes the 1
        // back to the page too.
        EXPECT_EQ(hw.DopChan, 1);
        EXPECT_EQ(s.channels.DopChan, 1);
        // The byte is 2 * NChan + 1, so 1, 15 and 8 channels give 3, 31 and 17. With the
        // additional channel counted in, this equals 2 * (15 + 1) - 1 = 31.
        EXPECT_EQ(hw.AdcChannels, c.adcChannels) << c.nChan;
        EXPECT_EQ(hw.LayoutByte, 2);
        // A gain index i is stored as 4 to the power i: indexes 0, 1, 2 and 3 become 1, 4, 16 and
        // 64.
        EXPECT_EQ(hw.GeneralUsil, c.general);
        EXPECT_EQ(hw.DopChanUsil, c.dop);
        EXPECT_EQ(hw.AdcFreq, 123);
        EXPECT_EQ(hw.Configured, 7);  // untouched
    }
}

// Decoding accepts bytes that encoding never produces: a gain takes the index of the largest step
// not above it, so 15 still belongs to 4 (index 1) and 16 starts index 2. Zero falls to index 0,
// and 255 stays at index 3.
TEST(HardwareRecordBuild, GainBytesGiveTheirIndexBack) {
    const std::pair<uint8_t, int> cases[] = {{0, 0}, {1, 0}, {4, 1}, {8, 1}, {15, 1}, {16, 2},
                                             {63, 2}, {64, 3}, {255, 3}};
    // The cast prints the gain as a number, since a uint8_t would be streamed as a character.
    for (auto [gain, index] : cases) EXPECT_EQ(GainIndex(gain), index) << int(gain);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GainIndex(GainFromIndex(i)), i);
}

TEST(HardwareRecordBuild, AutoSaveSettingsTakeThePageValues) {
    HwSet s;
    s.autoSave = {"D:\\data", 60, 5, 0, 1, 0, 0};
    HardwareRecord hw;
    AutoSaveSettings as;
    BuildHardwareRecord(s.Pages(), hw, as);
    EXPECT_EQ(as.AutoSaveDir, "D:\\data");
    EXPECT_EQ(as.AutoSavePortionTime, 60);
    EXPECT_EQ(as.AutoSaveCompression, 5);
    EXPECT_EQ(as.AutoSaveCompressionAuto, 0);
    EXPECT_EQ(as.AutoSaveUseMySQL, 1);
    EXPECT_EQ(as.AutoSaveUse, 0);
}

// The database switch is on both in the page and in the profile, so the 0 expected below can come
// neither from a missing key nor from an untouched page.
TEST(HardwareProfile, EmptyProfileGivesTheDefaultsAndDatabaseOff) {
    auto profile = ProfileWith("[AutoSaveCfg]\r\nAutoSaveUseMySQL=1\r\n");
    HwSet s;
    s.autoSave.database = 1;
    ReadHardwareProfile(s.Pages(), *profile);
    EXPECT_EQ(s.channels.NChan, 15);
    EXPECT_EQ(s.channels.DopChan, 1);
    EXPECT_EQ(s.channels.GeneralUsil, 1);
    EXPECT_EQ(s.channels.DopUsil, 1);
    EXPECT_EQ(s.speed.SpeedIndex, 150);
    // 150 / (2 * (15 + 1)) is 4.6875, kept with three decimals as 4.688.
    EXPECT_DOUBLE_EQ(s.speed.perChannelRate, 4.688);
    EXPECT_EQ(s.autoSave.use, 1);
    EXPECT_EQ(s.autoSave.dir, "C:\\Verlun_RZB_data");
    EXPECT_EQ(s.autoSave.portionTime, 120);
    EXPECT_EQ(s.autoSave.compressionAuto, 1);
    EXPECT_EQ(s.autoSave.compression, 1);
    EXPECT_EQ(s.autoSave.database, 0);

    WriteHardwareProfile(s.Pages(), *profile);
    // The rate is stored as whole thousandths, 4.688 becoming 4688. The fallback of -1 would
    // reveal a key that was not written.
    EXPECT_EQ(profile->GetInt("SpeedHardwareConfig", "PasiveRate", -1), 4688);
    EXPECT_EQ(profile->GetInt("AutoSaveCfg", "AutoSaveUseMySQL", -1), 0);
    EXPECT_EQ(profile->GetString("AutoSaveCfg", "AutoSaveDir"), "C:\\Verlun_RZB_data");
}

TEST(HardwareProfile, WritesTheThreeSectionsInTheirKeyOrder) {
    auto profile = ProfileWith("");
    HwSet s;
    WriteHardwareProfile(s.Pages(), *profile);
    const std::string text = ReadText(profile->Path());
    EXPECT_EQ(SectionKeys(text, "ChannelsHardwareConfig"),
              (std::vector<std::string>{"NChan", "DopChan", "GeneralUsil", "DopUsil"}));
    EXPECT_EQ(SectionKeys(text, "SpeedHardwareConfig"),
              (std::vector<std::string>{"SpeedIndex", "PasiveRate"}));
    EXPECT_EQ(SectionKeys(text, "AutoSaveCfg"),
              (std::vector<std::string>{"AutoSaveUse", "AutoSaveDir", "AutoSavePortionTime",
                                        "AutoSaveCompressionAuto", "AutoSaveCompression",
                                        "AutoSaveUseMySQL"}));
}

// Each row sets one key and reads one page field through a captureless lambda. Rows on both sides
// of a limit show that it is inclusive, as with 400 and 401. A refused value is replaced by the
// default and not moved to the nearest limit: SpeedIndex 401 gives 150, not 400.
TEST(HardwareProfile, ValuesOutOfRangeTakeTheirDefaults) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        int expected;
        int (*field)(HwSet&);
    } cases[] = {
        {"ChannelsHardwareConfig", "NChan", "0", 15, [](HwSet& s) { return s.channels.NChan; }},
        {"ChannelsHardwareConfig", "NChan", "16", 15, [](HwSet& s) { return s.channels.NChan; }},
        {"ChannelsHardwareConfig", "NChan", "4", 4, [](HwSet& s) { return s.channels.NChan; }},
        {"ChannelsHardwareConfig", "DopChan", "2", 1, [](HwSet& s) { return s.channels.DopChan; }},
        {"ChannelsHardwareConfig", "GeneralUsil", "4", 1, [](HwSet& s) { return s.channels.GeneralUsil; }},
        {"ChannelsHardwareConfig", "GeneralUsil", "3", 3, [](HwSet& s) { return s.channels.GeneralUsil; }},
        {"ChannelsHardwareConfig", "DopUsil", "-1", 1, [](HwSet& s) { return s.channels.DopUsil; }},
        {"SpeedHardwareConfig", "SpeedIndex", "0", 150, [](HwSet& s) { return s.speed.SpeedIndex; }},
        {"SpeedHardwareConfig", "SpeedIndex", "401", 150, [](HwSet& s) { return s.speed.SpeedIndex; }},
        {"SpeedHardwareConfig", "SpeedIndex", "400", 400, [](HwSet& s) { return s.speed.SpeedIndex; }},
        {"AutoSaveCfg", "AutoSaveCompression", "0", 1, [](HwSet& s) { return s.autoSave.compression; }},
        {"AutoSaveCfg", "AutoSaveCompression", "1001", 1, [](HwSet& s) { return s.autoSave.compression; }},
        {"AutoSaveCfg", "AutoSaveCompression", "1000", 1000, [](HwSet& s) { return s.autoSave.compression; }},
        {"AutoSaveCfg", "AutoSavePortionTime", "0", 120, [](HwSet& s) { return s.autoSave.portionTime; }},
        {"AutoSaveCfg", "AutoSavePortionTime", "-10", 120, [](HwSet& s) { return s.autoSave.portionTime; }},
        {"AutoSaveCfg", "AutoSavePortionTime", "125", 125, [](HwSet& s) { return s.autoSave.portionTime; }},
    };
    for (const Case& c : cases) {
        auto profile = ProfileWith(std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
        HwSet s;
        ReadHardwareProfile(s.Pages(), *profile);
        EXPECT_EQ(c.field(s), c.expected) << c.key << "=" << c.value;
    }
}

// The sheet divides by 2 * (NChan + 1), the page by 2 * NChan when there is a main frame: 150 / 32
// gives 4.688 and 150 / 30 gives 5.0. The two must not be merged into one function.
TEST(HardwareRates, SheetAndPageComputeThePerChannelRateDifferently) {
    EXPECT_DOUBLE_EQ(SheetPerChannelRate(150, 15, 1), 4.688);
    EXPECT_DOUBLE_EQ(PagePerChannelRate(150, 15, true), 5.0);
    EXPECT_DOUBLE_EQ(PagePerChannelRate(160, 3, false), 5.0);  // divisor 32 without a main frame
    EXPECT_DOUBLE_EQ(SheetPerChannelRate(1, 1, 1), 0.25);
}

// Reverses the packing: AdcChannels 9 gives (9 - 1) / 2 = 4 channels, gains 16 and 4 give indexes
// 2 and 1, and the rate is 200 / (2 * (4 + 1)) = 20.
TEST(HardwareRecordApply, UnpacksIntoThePagesAndRefusesRecordsOutOfRange) {
    HwSet s;
    HardwareRecord hw = ValidRecord();
    hw.AdcChannels = 9;  // 4 main channels + the additional one
    ASSERT_TRUE(ApplyHardwareRecord(hw, s.Pages()));
    EXPECT_EQ(s.channels.NChan, 4);
    EXPECT_EQ(s.channels.DopChan, 1);
    EXPECT_EQ(s.channels.GeneralUsil, 2);
    EXPECT_EQ(s.channels.DopUsil, 1);
    EXPECT_EQ(s.speed.SpeedIndex, 200);
    EXPECT_DOUBLE_EQ(s.speed.perChannelRate, 20.0);

    // Only the rate is bad here, while AdcChannels still says 4 channels. NChan staying at its
    // initial 15 shows that the check comes before the first write to a page.
    HwSet untouched;
    hw.AdcFreq = 0;
    EXPECT_FALSE(ApplyHardwareRecord(hw, untouched.Pages()));
    EXPECT_EQ(untouched.channels.NChan, 15);
    EXPECT_EQ(untouched.speed.SpeedIndex, 150);
}

// The file has no header: its bytes are the record's memory, so the field offsets checked here are
// the file format, and moving a field would make existing files unreadable.
TEST(ClbFile, IsTheRawRecordAndRefusesBadFiles) {
    const HardwareRecord hw = ValidRecord();
    const auto path = TempPath("hw.clb");
    std::string error;
    ASSERT_TRUE(WriteClbFile(path, hw, error)) << error;
    const std::string raw = ReadText(path);
    ASSERT_EQ(raw.size(), 16u);
    EXPECT_EQ(std::memcmp(raw.data(), &hw, 16), 0);
    EXPECT_EQ(raw[0], 1);       // Configured
    EXPECT_EQ(raw[8], 31);      // AdcChannels
    EXPECT_EQ(raw[9], 2);       // LayoutByte
    EXPECT_EQ(raw[10], 16);     // GeneralUsil
    // 200 does not fit a signed char, so the expected value gets the same conversion as the byte
    // in the string.
    EXPECT_EQ(raw[12], char(200));
    HardwareRecord back;
    ASSERT_TRUE(ReadClbFile(path, back, error)) << error;
    EXPECT_EQ(std::memcmp(&back, &hw, 16), 0);

    // Reading is stricter than GainIndex, which would take gain 8 as index 1. Channel bytes must
    // be odd and stand for 1..15 main channels: 33 would mean 16 and 1 would mean none. The huge
    // negative DopChan would overflow an int if it were subtracted from a channel count before
    // being checked.
    struct Case {
        const char* name;
        void (*spoil)(HardwareRecord&);
    } cases[] = {
        {"rate 0", [](HardwareRecord& r) { r.AdcFreq = 0; }},
        {"rate 401", [](HardwareRecord& r) { r.AdcFreq = 401; }},
        {"gain 8", [](HardwareRecord& r) { r.GeneralUsil = 8; }},
        {"dop gain 0", [](HardwareRecord& r) { r.DopChanUsil = 0; }},
        {"layout 3", [](HardwareRecord& r) { r.LayoutByte = 3; }},
        {"channels 33", [](HardwareRecord& r) { r.AdcChannels = 33; }},
        {"channels 1", [](HardwareRecord& r) { r.AdcChannels = 1; }},
        {"channels even", [](HardwareRecord& r) { r.AdcChannels = 30; }},
        {"dop chan 2", [](HardwareRecord& r) { r.DopChan = 2; }},
        {"dop chan -2147483647", [](HardwareRecord& r) { r.DopChan = -2147483647; }},
    };
    for (const Case& c : cases) {
        HardwareRecord bad = hw;
        c.spoil(bad);
        const auto badPath = TempPath("bad.clb");
        // Writing does not validate, which is what lets the test put a spoiled record on disk.
        ASSERT_TRUE(WriteClbFile(badPath, bad, error));
        HardwareRecord out;
        // 77 is a marker: it survives only if a refused read leaves the caller's record alone.
        out.AdcFreq = 77;
        error.clear();
        EXPECT_FALSE(ReadClbFile(badPath, out, error)) << c.name;
        EXPECT_EQ(out.AdcFreq, 77) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // The content is that of a valid record, cut or padded with zeros, so the size is what gets it
    // refused: exactly 16 bytes are required.
    for (size_t size : {size_t{0}, size_t{15}, size_t{17}}) {
        const auto sizePath = TempPath("size.clb");
        std::string bytes(reinterpret_cast<const char*>(&hw), 16);
        bytes.resize(size, '\0');
        WriteText(sizePath, bytes);
        HardwareRecord out;
        out.AdcFreq = 77;
        EXPECT_FALSE(ReadClbFile(sizePath, out, error)) << size;
        EXPECT_EQ(out.AdcFreq, 77);
    }
}
