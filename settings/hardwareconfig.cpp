/*
 * Moves the hardware settings between the sheet's pages, the 16-byte HardwareRecord, the profile
 * and *.clb files. A page pointer in HardwarePages may be null, and that page is then skipped.
 * ApplyHardwareRecord and ReadClbFile both ask CheckHardwareRecord first and change nothing when
 * it objects, while profile values are checked one by one and replaced by defaults. The
 * per-channel rate is derived from the sampling rate and the channel count, so it is recalculated
 * whenever those are loaded.
 */
#include "settings/hardwareconfig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/numtext.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "settings/recordfile.h"

namespace {

constexpr const char* kChannels = "ChannelsHardwareConfig";
constexpr const char* kSpeed = "SpeedHardwareConfig";
constexpr const char* kAutoSave = "AutoSaveCfg";

// An out-of-range value is replaced by the default, not moved to the nearest limit: a SpeedIndex
// of 500 becomes 150, not 400.
int GetIntIn(const vz::ProfileFile& p, const char* sec, const char* key, int def, int lo, int hi) {
    const int v = p.GetInt(sec, key, def);
    return v >= lo && v <= hi ? v : def;
}

}  // namespace

std::string GetDefaultAutoSaveDir() { return "C:\\Verlun_RZB_data"; }

// The arrays have no initialisers of their own, so they are filled here; record 0 is filled too,
// although only 1..128 are used.
HarmonicsPageData::HarmonicsPageData() {
    for (auto& r : table) {
        std::fill(std::begin(r.amplitude), std::end(r.amplitude), 1);
        std::fill(std::begin(r.phase), std::end(r.phase), 1);
        r.freqCode = 1;
    }
    std::fill(std::begin(shownAmplitude), std::end(shownAmplitude), 1);
    std::fill(std::begin(shownPhase), std::end(shownPhase), 1);
}

// Printing and reading back use the same C locale, so the decimal separator agrees on both sides.
// For example 4.6875 becomes 4.688.
double RoundRate3(double rate) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", rate);
    return std::strtod(buf, nullptr);
}

// The factor 2 counts two ADC inputs per channel: 150 kHz over 15 + 1 channels is 150 / 32, shown
// as 4.688. No channels at all gives 0 instead of a division by zero.
double SheetPerChannelRate(int speedIndex, int nChan, int dopChan) {
    const int divisor = 2 * (nChan + dopChan);
    if (divisor == 0) return 0;
    return RoundRate3(static_cast<double>(speedIndex) / divisor);
}

double PagePerChannelRate(int speedIndex, int nChan, bool haveMainFrame) {
    // The byte cast wraps, so a count of 256 becomes 0 and the rate is then 0.
    const int n = haveMainFrame ? static_cast<uint8_t>(nChan) : 16;
    if (n == 0) return 0;
    return RoundRate3(static_cast<double>(speedIndex) / (n + n));
}

// Holding the index in 0..3 limits the result to 64, which fits the byte.
uint8_t GainFromIndex(int index) {
    return static_cast<uint8_t>(std::pow(4.0, std::clamp(index, 0, 3)));
}

// Counts the powers of 4 that fit into the gain, stopping at index 3: gain 16 gives 2, gain 20
// also gives 2, and 255 gives 3.
int GainIndex(uint8_t gain) {
    int index = 0;
    for (int power = 4; power <= gain && index < 3; power *= 4) ++index;
    return index;
}

// Fields that belong to an absent page keep the values the caller passed in, so both outputs must
// already hold something meaningful.
void BuildHardwareRecord(const HardwarePages& pages, HardwareRecord& hw, AutoSaveSettings& as) {
    if (pages.speed) hw.AdcFreq = pages.speed->SpeedIndex;
    if (ChannelsPageData* c = pages.channels) {
        c->DopChan = 1;
        // ADC inputs minus one, with the additional channel counted: 15 main channels give 2 - 1 +
        // 30 = 31.
        hw.AdcChannels = static_cast<uint8_t>(2 * 1 - 1 + 2 * c->NChan);
        hw.LayoutByte = 2;
        hw.DopChan = 1;
        hw.DopChanUsil = GainFromIndex(c->DopUsil);
        hw.GeneralUsil = GainFromIndex(c->GeneralUsil);
    }
    if (const AutoSavePageData* a = pages.autoSave) {
        as.AutoSaveUse = a->use;
        as.AutoSaveDir = a->dir;
        as.AutoSavePortionTime = a->portionTime;
        as.AutoSaveCompression = a->compression;
        as.AutoSaveCompressionAuto = a->compressionAuto;
        as.AutoSaveUseMySQL = a->database;
    }
}

bool ApplyHardwareRecord(const HardwareRecord& hw, const HardwarePages& pages) {
    HardwareRecord checked = hw;
    checked.Configured = 0;
    // Checked before the first page is touched, so a refused record cannot leave the pages half
    // updated.
    if (!CheckHardwareRecord(checked).empty()) return false;
    ChannelsPageData* c = pages.channels;
    // The inverse of the packing in BuildHardwareRecord: (31 + 1) / 2 - 1 = 15 main channels.
    const int mainChannels = (hw.AdcChannels + 1) / 2 - hw.DopChan;
    const int oldDop = c ? c->DopChan : 1;
    if (pages.speed) {
        pages.speed->SpeedIndex = hw.AdcFreq;
        pages.speed->perChannelRate = SheetPerChannelRate(hw.AdcFreq, mainChannels, oldDop);
    }
    if (c) {
        c->NChan = mainChannels;
        c->DopChan = hw.DopChan;
        c->GeneralUsil = GainIndex(hw.GeneralUsil);
        c->DopUsil = GainIndex(hw.DopChanUsil);
    }
    return true;
}

// The channels page is filled before the sampling-rate page because the per-channel rate is worked
// out from its fresh counts; without that page 15 + 1 channels are assumed.
void ReadHardwareProfile(const HardwarePages& pages, const vz::ProfileFile& p) {
    ChannelsPageData* c = pages.channels;
    if (c) {
        c->NChan = GetIntIn(p, kChannels, "NChan", 15, 1, 15);
        c->DopChan = GetIntIn(p, kChannels, "DopChan", 1, 0, 1);
        c->GeneralUsil = GetIntIn(p, kChannels, "GeneralUsil", 1, 0, 3);
        c->DopUsil = GetIntIn(p, kChannels, "DopUsil", 1, 0, 3);
    }
    if (BistrodeystviePageData* s = pages.speed) {
        s->SpeedIndex = GetIntIn(p, kSpeed, "SpeedIndex", 150, 1, 400);
        s->perChannelRate =
            SheetPerChannelRate(s->SpeedIndex, c ? c->NChan : 15, c ? c->DopChan : 1);
    }
    if (AutoSavePageData* a = pages.autoSave) {
        a->use = p.GetInt(kAutoSave, "AutoSaveUse", 1);
        // A folder of only blanks and tabs skips the drive check below and is kept as read.
        a->dir = p.GetString(kAutoSave, "AutoSaveDir", GetDefaultAutoSaveDir());
        // A folder outside the drive folders is never taken (start-up says so).
        if (a->dir.find_first_not_of(" \t") != std::string::npos && !vz::MapPathInsideDrives(a->dir))
            a->dir = GetDefaultAutoSaveDir();
        a->portionTime = GetIntIn(p, kAutoSave, "AutoSavePortionTime", 120, 1, 86400);
        a->compressionAuto = p.GetInt(kAutoSave, "AutoSaveCompressionAuto", 1);
        a->compression = GetIntIn(p, kAutoSave, "AutoSaveCompression", 1, 1, 1000);
        // The stored AutoSaveUseMySQL is deliberately not consulted, so the flag has to be set
        // again after each read.
        a->database = 0;
    }
}

void WriteHardwareProfile(const HardwarePages& pages, vz::ProfileFile& p) {
    vz::ProfileBatch batch(p);  // the pages are written at once
    if (const ChannelsPageData* c = pages.channels) {
        p.WriteInt(kChannels, "NChan", c->NChan);
        p.WriteInt(kChannels, "DopChan", c->DopChan);
        p.WriteInt(kChannels, "GeneralUsil", c->GeneralUsil);
        p.WriteInt(kChannels, "DopUsil", c->DopUsil);
    }
    if (const BistrodeystviePageData* s = pages.speed) {
        p.WriteInt(kSpeed, "SpeedIndex", s->SpeedIndex);
        // Stored as an integer in thousandths of a kHz, with any remaining fraction dropped.
        // ReadHardwareProfile does not read this key; it recalculates the rate from SpeedIndex.
        p.WriteInt(kSpeed, "PasiveRate", static_cast<int>(s->perChannelRate * 1000));
    }
    if (const AutoSavePageData* a = pages.autoSave) {
        p.WriteInt(kAutoSave, "AutoSaveUse", a->use);
        p.WriteString(kAutoSave, "AutoSaveDir", a->dir);
        p.WriteInt(kAutoSave, "AutoSavePortionTime", a->portionTime);
        p.WriteInt(kAutoSave, "AutoSaveCompressionAuto", a->compressionAuto);
        p.WriteInt(kAutoSave, "AutoSaveCompression", a->compression);
        p.WriteInt(kAutoSave, "AutoSaveUseMySQL", a->database);
    }
}

// Collects every objection into one comma-separated text rather than stopping at the first, so the
// operator sees them together.
std::string CheckHardwareRecord(const HardwareRecord& hw) {
    std::string bad;
    auto add = [&bad](const char* what) { bad += (bad.empty() ? "" : ", ") + std::string(what); };
    auto gainOk = [](uint8_t g) { return g == 1 || g == 4 || g == 16 || g == 64; };
    // The Configured word carries no meaning in a stored record: no reader
    // tests it. The single fields first, then what is derived from them.
    const bool dopOk = hw.DopChan == 0 || hw.DopChan == 1;
    if (!dopOk) add("дополнительный канал");
    // An invalid DopChan counts as 0 here, so that one bad field does not also falsify the channel
    // count.
    const int64_t mainChannels =
        (int64_t{hw.AdcChannels} + 1) / 2 - (dopOk ? int64_t{hw.DopChan} : 0);
    // The count is stored as 2 x channels - 1 and therefore must be odd. With DopChan 1, 31 gives
    // 15 main channels and passes, while 33 gives 16 and is refused.
    if (hw.AdcChannels % 2 == 0 || mainChannels < 1 || mainChannels > 15) add("число каналов");
    if (hw.LayoutByte != 2) add("раскладка каналов");
    if (!gainOk(hw.GeneralUsil)) add("усиление основных каналов");
    if (!gainOk(hw.DopChanUsil)) add("усиление дополнительного канала");
    if (hw.AdcFreq < 1 || hw.AdcFreq > 400) add("частота оцифровки");
    return bad;
}

// Reads into a local record and copies it to the caller's only after size and ranges have passed,
// which keeps the current settings intact on failure.
bool ReadClbFile(const std::filesystem::path& path, HardwareRecord& out, std::string& error,
                 bool* openFailed) {
    HardwareRecord hw;
    if (!vz::ReadExactFile(path, &hw, sizeof hw, error, openFailed)) return false;
    const std::string bad = CheckHardwareRecord(hw);
    if (!bad.empty()) {
        error = "Файл " + path.string() + " содержит недопустимые значения (" + bad +
                "). Аппаратные настройки не изменены.";
        return false;
    }
    out = hw;
    return true;
}

// Writes the record's bytes as they stand, Configured included. Ranges are not tested here, so a
// record outside them is saved but refused by ReadClbFile.
bool WriteClbFile(const std::filesystem::path& path, const HardwareRecord& hw, std::string& error) {
    return vz::WriteFileAtomically(path, &hw, sizeof hw, error);
}
