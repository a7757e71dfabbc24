// Stored numbers that later arithmetic cannot take: a file holding one is
// refused with its message and changes nothing; a profile value out of its
// range takes its default; the arithmetic itself cannot overflow.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "acquisition/cvrnheader.h"
#include "acquisition/vrnheader.h"
#include "processing/signalhelpers.h"
#include "settings/hardwareconfig.h"
#include "settings/storedranges.h"
#include "settings/sysconfigsheet.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/storedvalues.h"

using namespace settings_test;

namespace {

// Hardware record the readers accept: the first test reads it back from a file with only
// Configured altered. Tests damage one field of it, so a refusal can only come from that field.
HardwareRecord SoundHardware() {
    HardwareRecord hw;
    hw.DopChan = 1;
    hw.AdcChannels = 31;
    hw.LayoutByte = 2;
    hw.GeneralUsil = 4;
    hw.DopChanUsil = 4;
    hw.AdcFreq = 150;
    return hw;
}

// Gets its block by the ordinary route, an empty profile loaded into pages and then gathered, so
// every field holds what the loader and the gather give by default. No filter design function is
// passed.
SysConfiguration SoundBlock() {
    PageSet pages;
    auto profile = ProfileWith("");
    LoadSheetFromProfile(pages.Pages(), *profile, nullptr);
    SysConfiguration block;
    GatherSysConfig(pages.Pages(), block);
    return block;
}

}  // namespace

TEST(StoredValues, HardwareRecordChecksTheAdditionalChannelBeforeDerivingFromIt) {
    std::string error;
    HardwareRecord bad = SoundHardware();
    // One above INT_MIN, so arithmetic on this count could overflow if it ran before the range
    // check.
    bad.DopChan = -2147483647;
    EXPECT_NE(CheckHardwareRecord(bad), "");
    const auto path = TempPath("dopchan.clb");
    // The writer does not check the record, so the bad value really reaches the file and it is the
    // reader that has to refuse it.
    ASSERT_TRUE(WriteClbFile(path, bad, error));
    HardwareRecord out;
    // Marker that differs from the 150 in the file. If it is still 77 after the refused read, the
    // reader did not copy the record out before checking it.
    out.AdcFreq = 77;
    EXPECT_FALSE(ReadClbFile(path, out, error));
    EXPECT_NE(error.find("дополнительный канал"), std::string::npos) << error;
    EXPECT_EQ(out.AdcFreq, 77);

    // The Configured word is not tested by any reader.
    HardwareRecord odd = SoundHardware();
    odd.Configured = 5;
    ASSERT_TRUE(WriteClbFile(path, odd, error));
    EXPECT_TRUE(ReadClbFile(path, out, error)) << error;
    EXPECT_EQ(out.Configured, 5);
}

TEST(StoredValues, ClpWithAValueBeyondItsPageIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        // Damages one field of a copy of the sound block; named is the piece of the message that
        // must appear for that field, so a refusal for some other reason fails the case.
        std::function<void(SysConfiguration&)> spoil;
        const char* named;
    };
    // Values are either INT_MIN or INT_MAX, which would overflow later sums, or sit one step
    // outside a limit: 181 and -181 for angles, 5001 for a threshold, -1 where negatives are not
    // allowed.
    const Case cases[] = {
        {"nominal gap", [](SysConfiguration& b) { b.DopChan.NomZazor = INT_MIN; }, "зазору"},
        {"slope below", [](SysConfiguration& b) { b.DopChan.ParamKorr1 = INT_MAX; }, "зазору"},
        {"slope above", [](SysConfiguration& b) { b.DopChan.ParamKorr2 = INT_MIN; }, "зазору"},
        {"common shift", [](SysConfiguration& b) { b.Calibration[0][15].sdvig = INT_MAX; }, "сдвиг"},
        {"channel shift", [](SysConfiguration& b) { b.Calibration[0][3].sdvig = -181; }, "сдвиг"},
        {"reference phase", [](SysConfiguration& b) { b.Calibration[1][0].phase = 181; }, "фаза"},
        {"additional shift", [](SysConfiguration& b) { b.DopChan.DopSdvig = INT_MAX; }, "сдвиг"},
        {"centre angle", [](SysConfiguration& b) { b.Porogi.FirstAngle = INT_MAX; }, "углы"},
        {"opening width", [](SysConfiguration& b) { b.Porogi.LastAngle = -1; }, "углы"},
        {"threshold X1", [](SysConfiguration& b) { b.Porogi.PrPorogX = INT_MAX; }, "пороги"},
        {"threshold Y2", [](SysConfiguration& b) { b.Porogi.PrPorogY2 = 5001; }, "пороги"},
        {"radius 2", [](SysConfiguration& b) { b.Porogi.Radius2 = -1; }, "пороги"},
        {"time window", [](SysConfiguration& b) { b.Porogi.lTime = INT_MAX; }, "интервал"},
    };
    const SysConfiguration sound = SoundBlock();
    // The undamaged block has to pass first; otherwise a refusal in the loop could come from a
    // default and not from the damaged field.
    EXPECT_EQ(CheckSysConfiguration(sound), "");
    for (const Case& c : cases) {
        SysConfiguration bad = sound;
        c.spoil(bad);
        const auto path = TempPath("bad.clp");
        std::string error;
        ASSERT_TRUE(WriteClpFile(path, bad, error));
        SysConfiguration out = sound;
        // The file holds the default CompressV, so 77 surviving the call shows that nothing was
        // copied into the caller's block.
        out.CompressV = 77;
        error.clear();
        EXPECT_FALSE(ReadClpFile(path, out, error)) << c.name;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find("Настройки не изменены"), std::string::npos) << c.name;
        EXPECT_EQ(out.CompressV, 77) << c.name;
    }
    // The ends of every range are accepted.
    SysConfiguration edge = sound;
    // All the edge values go into one block, so a limit that wrongly excludes its own end, such as
    // 180 for an angle or 5000 for a threshold, makes the single check below fail.
    edge.Porogi.FirstAngle = -180;
    edge.Porogi.LastAngle = 180;
    edge.Porogi.PrPorogX2 = 5000;
    edge.Calibration[0][15].sdvig = 180;
    edge.DopChan.ParamKorr1 = -100000;
    EXPECT_EQ(CheckSysConfiguration(edge), "");
}

TEST(StoredValues, ProfileValueBeyondItsPageTakesItsDefault) {
    // Every scalar here is out of range. The two lists mix good and bad entries, to show that each
    // entry is judged by itself.
    auto profile = ProfileWith(
        "[PorogiSysConfiguration]\r\nFirstAngle=2147483647\r\nLastAngle=-5\r\nPrPorogX=2147483647\r\n"
        "PrPorogY=-1\r\nRadius2=9999\r\nlTime=2147483647\r\n"
        "[DopChanSysConfiguration]\r\nNomZazor=-2147483648\r\nParamKorr1=2147483647\r\n"
        "ParamKorr2=-2147483648\r\nDopSdvig=400\r\n"
        "[CalibrationSysConfiguration]\r\nSdvig=5,2147483647,-181,180,\r\nPhasePik=-2147483648,90,\r\n");
    PageSet pages;
    LoadSheetFromProfile(pages.Pages(), *profile, nullptr);
    const PorogiConfiguration& p = pages.porogi.rec;
    EXPECT_EQ(p.FirstAngle, 0);
    EXPECT_EQ(p.LastAngle, 0);
    EXPECT_EQ(p.PrPorogX, 0);
    // A default need not be zero: -1 gives 125 here, as lTime gives 50 and NomZazor 4000 below.
    // Clamping to the nearest limit would give other numbers.
    EXPECT_EQ(p.PrPorogY, 125);
    EXPECT_EQ(p.Radius2, 0);
    EXPECT_EQ(p.lTime, 50);
    const DopChanConfiguration& d = pages.dopChan.rec;
    EXPECT_EQ(d.NomZazor, 4000);
    EXPECT_EQ(d.ParamKorr1, 500);
    EXPECT_EQ(d.ParamKorr2, 4000);
    EXPECT_EQ(d.DopSdvig, 0);
    const auto& t = pages.kalibrovka.tables;
    // The list 5, 2147483647, -181, 180 becomes 5, 0, 0, 180: a bad entry takes the default
    // without shifting or dropping its neighbours.
    EXPECT_EQ(t[0][0].sdvig, 5);
    EXPECT_EQ(t[0][1].sdvig, 0);
    EXPECT_EQ(t[0][2].sdvig, 0);
    EXPECT_EQ(t[0][3].sdvig, 180);
    // PhasePik fills the phases of table 1, where Sdvig above was read back from table 0.
    EXPECT_EQ(t[1][0].phase, 0);
    EXPECT_EQ(t[1][1].phase, 90);
    SysConfiguration block;
    // Ties the two paths together: whatever the profile held, the block gathered after loading it
    // passes the same check that the .clp reader applies.
    GatherSysConfig(pages.Pages(), block);
    EXPECT_EQ(CheckSysConfiguration(block), "");
}

// What the arithmetic gives when a block with extreme values reaches it
// anyway (a block never read through a checked reader): saturated, no
// overflow.
TEST(StoredValues, GapCorrectionAndTransformsSaturateOnExtremeValues) {
    SysConfiguration cfg = SoundBlock();
    cfg.DopChan.NomZazor = INT_MIN;
    cfg.DopChan.ParamKorr1 = INT_MAX;
    cfg.DopChan.ParamKorr2 = INT_MAX;
    // The reading minus INT_MIN already exceeds an int before the slope is applied, so both the
    // difference and the product have to be held in range.
    EXPECT_EQ(vz::GapCorrection(32767, cfg), INT_MAX);
    cfg.DopChan.NomZazor = INT_MAX;
    EXPECT_EQ(vz::GapCorrection(0, cfg), INT_MIN);
    cfg.DopChan.NomZazor = 4000;
    cfg.DopChan.ParamKorr1 = 500;
    // ParamKorr2 still holds INT_MAX here. The plain -500 shows that it has no effect on a reading
    // below the nominal gap.
    EXPECT_EQ(vz::GapCorrection(0, cfg), -500);  // the ordinary value

    SysConfiguration rotated = SoundBlock();
    rotated.Calibration[0][15].sdvig = INT_MAX;
    rotated.Calibration[0][2].sdvig = INT_MAX;
    // INT_MAX + INT_MAX degrees is whole turns and 254 degrees.
    SysConfiguration same = SoundBlock();
    // INT_MAX % 360 is 127, so this is 254 - 720 = -466, the same direction as 254 degrees. The
    // whole turn sits in entry 15 and channel 2 adds nothing, so both blocks describe one
    // rotation.
    same.Calibration[0][15].sdvig = 2 * (INT_MAX % 360) - 720;
    same.Calibration[0][2].sdvig = 0;
    const vz::SignalPoint a = vz::TransformSample(1000, 2000, 2, rotated, 16, 15);
    const vz::SignalPoint b = vz::TransformSample(1000, 2000, 2, same, 16, 15);
    // The two angles are equal only modulo 360, so a small difference from rounding is allowed.
    EXPECT_NEAR(a.x, b.x, 2);
    EXPECT_NEAR(a.y, b.y, 2);
    const vz::SignalPoint r = vz::RotateChannel(1000, 2000, 2, rotated);
    EXPECT_LE(std::abs(r.x), 32767);
}

TEST(StoredValues, HeadersWithAnAdditionalChannelBeyondOneAreRefused) {
    HardwareRecord bad = SoundHardware();
    bad.DopChan = -2147483647;
    VrnHeader header{};
    // Setting the hardware does not refuse the value; CheckVrnHeader does, and its message names
    // the additional channel.
    header.SetHardware(bad);
    SysConfiguration block = SoundBlock();
    header.SetConfig(block);
    EXPECT_NE(CheckVrnHeader(header).find("дополнительный канал"), std::string::npos);
    // The compressed header is likewise built from the bad record without complaint, and the check
    // runs on the hardware record taken back out of it.
    const CvrnHeader compressed = MakeCvrnHeader(bad, block, PlanRecord{}, 1, 1, 0);
    EXPECT_NE(CheckHeaderHardware(CvrnHardware(compressed)), "");
    block.DopChan.NomZazor = INT_MAX;
    // Sound hardware goes in first, so that the refusal below can only come from the nominal gap
    // in the configuration.
    header.SetHardware(SoundHardware());
    header.SetConfig(block);
    EXPECT_NE(CheckVrnHeader(header).find("зазору"), std::string::npos);
}
