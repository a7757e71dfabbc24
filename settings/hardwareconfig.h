// The hardware-settings sheet without its windows: what its pages hold, the
// packing of the pages into HardwareRecord and AutoSaveSettings, the profile
// sections "ChannelsHardwareConfig", "SpeedHardwareConfig", "AutoSaveCfg",
// and the *.clb files.
#pragma once

#include <filesystem>
#include <string>

#include "settings/hardwarerecord.h"

namespace vz {
class ProfileFile;
}

// The fixed default directory of the autosave parts.
std::string GetDefaultAutoSaveDir();

// Channels page ("Усиление").
struct ChannelsPageData {
    int NChan = 15;        // number of main channels, 1..15
    int DopChan = 1;       // additional channel: 0 none, 1 present
    int GeneralUsil = 1;   // gain index of the main channels: 0..3 for 1, 4, 16, 64
    int DopUsil = 1;       // gain index of the additional channel
    int windowFlag = 0;
};

// Sampling-rate page ("Быстродействие").
struct BistrodeystviePageData {
    int SpeedIndex = 150;        // total sampling rate of the board, kHz, 1..400
    double perChannelRate = 0;   // per ADC input, kHz, three decimals
    int windowFlag = 0;
};

// Autosave page ("Автосохранение").
struct AutoSavePageData {
    std::string dir = GetDefaultAutoSaveDir();
    int portionTime = 120;       // seconds
    int compression = 1;         // 1..1000
    int compressionAuto = 1;
    int database = 0;            // "Сохранять в БД MySQL"
    int use = 1;                 // "Автоматическое сохранение данных"
    int windowFlag = 0;
};

// Harmonics page ("Гармоники"): built, never shown.
struct HarmonicRecord {
    int amplitude[11];
    int phase[11];
    uint16_t freqCode;
};
struct HarmonicsPageData {
    int freqCode = 1;            // frequency = code x 6.103515625 kHz
    int windowFlag = 0;
    int mode = 0;                // 0 "Общий", 1 "Классический"
    HarmonicRecord table[129];   // records 1..128 used
    int count = 1;
    int current = 0;
    int shownAmplitude[11];
    int shownPhase[11];
    HarmonicsPageData();
};

// Gain page ("Усиление" of two channels): built, never shown.
struct UsileniePageData {
    int current = 0;             // excitation current item
    int windowFlag = 0;
    int gainCodeA = 0, gainCodeB = 0;
    std::string gainTextA = "откл.", gainTextB = "откл.";
    int compensationA = 0, compensationB = 0;
};

// The pages of the hardware sheet.
struct HardwarePages {
    ChannelsPageData* channels = nullptr;
    BistrodeystviePageData* speed = nullptr;
    AutoSavePageData* autoSave = nullptr;
};

// Rounds a rate to three decimals the way "%.3f" and reading back does.
double RoundRate3(double rate);
// The sheet's per-channel rate: SpeedIndex / (2 x (NChan + DopChan)).
double SheetPerChannelRate(int speedIndex, int nChan, int dopChan);
// The sampling-rate page's own per-channel rate: SpeedIndex / (n + n) with n
// the main channel count taken as a byte, or 16 without a main frame.
double PagePerChannelRate(int speedIndex, int nChan, bool haveMainFrame);
// 4 to the power of a gain index, and the index of a gain byte (the index
// of the next lower power of 4; 0 for 0 and 1).
uint8_t GainFromIndex(int index);
int GainIndex(uint8_t gain);

// Packs the pages (CConfigurationDlg::BuildHardwareRecord).  The channels
// page's additional-channel value is set to 1; Configured is not touched.
void BuildHardwareRecord(const HardwarePages& pages, HardwareRecord& hw, AutoSaveSettings& as);
// Unpacks a record into the channels and sampling-rate pages.  A record out
// of range (CheckHardwareRecord) changes nothing and gives false.
bool ApplyHardwareRecord(const HardwareRecord& hw, const HardwarePages& pages);
// The three profile sections.  Values out of range take their defaults;
// the database flag is set to 0.
void ReadHardwareProfile(const HardwarePages& pages, const vz::ProfileFile& profile);
void WriteHardwareProfile(const HardwarePages& pages, vz::ProfileFile& profile);

// Ranges that a hardware record from a file must keep: an empty text when it
// is acceptable, else what is wrong (Russian).
std::string CheckHardwareRecord(const HardwareRecord& hw);

// *.clb files: the raw 16-byte record.  Reading refuses another size or a
// record out of range (message in `error`) and leaves `out` untouched;
// `openFailed` is set when the file could not be opened at all.
bool ReadClbFile(const std::filesystem::path& path, HardwareRecord& out, std::string& error,
                 bool* openFailed = nullptr);
bool WriteClbFile(const std::filesystem::path& path, const HardwareRecord& hw, std::string& error);
