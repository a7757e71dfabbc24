// Hardware record (16 bytes) and the autosave settings.
// The hardware record is a file format: the whole of a *.clb file, the first
// 16 bytes of the *.vrn header and of *.cfg files, and part of the database
// record.  Little-endian, no padding.  Plain C++ (no Qt).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

static_assert(std::endian::native == std::endian::little);

struct HardwareRecord {
    int32_t Configured = 0;   // 1 once taken from a file header / after board set-up
    int32_t DopChan = 0;      // 1 when the additional channel is present (always 1)
    uint8_t AdcChannels = 0;  // ADC inputs minus one: 2 x (main channels + DopChan) - 1
    uint8_t LayoutByte = 0;   // always 2
    uint8_t GeneralUsil = 0;  // gain of the main channels: 1, 4, 16 or 64
    uint8_t DopChanUsil = 0;  // gain of the additional channel: 1, 4, 16 or 64
    int32_t AdcFreq = 0;      // total sampling rate of the board, kHz (1..400)
};
static_assert(sizeof(HardwareRecord) == 16);
static_assert(std::is_trivially_copyable_v<HardwareRecord>);
static_assert(std::is_standard_layout_v<HardwareRecord>);
static_assert(offsetof(HardwareRecord, Configured) == 0);
static_assert(offsetof(HardwareRecord, DopChan) == 4);
static_assert(offsetof(HardwareRecord, AdcChannels) == 8);
static_assert(offsetof(HardwareRecord, LayoutByte) == 9);
static_assert(offsetof(HardwareRecord, GeneralUsil) == 10);
static_assert(offsetof(HardwareRecord, DopChanUsil) == 11);
static_assert(offsetof(HardwareRecord, AdcFreq) == 12);

// Settings of the compressed automatic saving (in memory only; copied whole).
// The defaults are those of the profile.
struct AutoSaveSettings {
    int AutoSaveUse = 1;              // automatic saving of compressed parts on, 0/1
    int AutoSavePortionTime = 120;    // length of one *.cvrn part, seconds
    int AutoSaveCompressionAuto = 1;  // compression computed from the portion, 0/1
    int AutoSaveCompression = 1;      // averaged frames per autosave record, 1..1000
    std::string AutoSaveDir = "C:\\Verlun_RZB_data";  // directory of the parts (UTF-8)
    int AutoSaveUseMySQL = 0;         // enter a finished series into the second database, 0/1
};
