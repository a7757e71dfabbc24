// Program configuration block: the whole configuration edited in the
// program-settings sheet.  Stored byte for byte in *.clp files, inside the
// *.vrn header, *.cfg files and the database record, so the layout below is
// binding to the byte.  Little-endian, fixed-width types, no pointers.
//
// Plain C++ (no Qt): compiles with any compiler.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The stored layout is little-endian; this build writes memory as it is.
static_assert(std::endian::native == std::endian::little);

// 8-byte point of the block: x then y (int32 each).
struct CfgPoint {
    int32_t x = 0;
    int32_t y = 0;
};
static_assert(sizeof(CfgPoint) == 8);

// One entry of a calibration table (16 bytes).
struct CalibrationEntry {
    int32_t amp = 0;    // reference amplitude, ADC counts (6553.6 per volt); entry 0 only
    int32_t phase = 0;  // reference phase, degrees; entry 0 only
    int32_t koef = 0;   // gain x 1000 (10 .. 30000 = 0.01 .. 30.0)
    int32_t sdvig = 0;  // phase shift, degrees, -180 .. 180
};
static_assert(sizeof(CalibrationEntry) == 16);
static_assert(offsetof(CalibrationEntry, amp) == 0);
static_assert(offsetof(CalibrationEntry, phase) == 4);
static_assert(offsetof(CalibrationEntry, koef) == 8);
static_assert(offsetof(CalibrationEntry, sdvig) == 12);

// Thresholds record (100 bytes, block offset 1132).  Thresholds and radii
// are millivolts; the pages show them as mV x 4 / 1000.  Profile section
// "PorogiSysConfiguration", keys = field names.
struct PorogiConfiguration {
    int32_t FirstAngle = 0;       // sector zone centre angle, degrees, -180..180
    int32_t LastAngle = 0;        // sector zone opening width, degrees, 0..180
    int32_t Radius = 0;           // sector zone inner radius, mV
    int32_t Radius2 = 0;          // sector zone outer radius, mV
    int32_t bInv = 0;             // sector zone inverted, 0/1
    int32_t bVkl = 0;             // sector (amplitude-phase) zone on, 0/1
    int32_t PrPorogX = 0;         // projection threshold 1 on X, mV
    int32_t PrPorogY = 0;         // projection threshold 1 on Y, mV
    int32_t PrPorogX2 = 0;        // projection threshold 2 on X, mV
    int32_t PrPorogY2 = 0;        // projection threshold 2 on Y, mV
    int32_t PrPorogVkl = 0;       // projection thresholds on, 0/1
    int32_t bVklSignalize = 0;    // alarm on, 0/1
    int32_t ZadergkaIndex = 0;    // alarm duration index 0..3 = 10, 500, 1500, 5000 ms
    int32_t bVklIsDefect = 0;     // sorting switch, always 0
    int32_t bVklIsDefectEx = 0;   // sorting switch (adjacent channels), always 0
    int32_t lTime = 0;            // adjacent-channel time window, ms (stored only)
    int32_t iNumber = 0;          // adjacent-channel count (stored only)
    int32_t bVklIsDefectPorog2 = 0;    // sorting switch (threshold 2), always 0
    int32_t bVklIsDefectPorog2Ex = 0;  // sorting switch (adjacent, threshold 2), always 0
    int32_t bUseFirstChannel = 0; // thresholds only on the first channel, 0/1
    uint32_t PorogColor1 = 0;     // threshold colours, Windows colour 0x00BBGGRR
    uint32_t PorogColor2 = 0;
    uint32_t PorogColor3 = 0;
    uint32_t PorogColor4 = 0;
    int32_t IsPorogColor = 0;     // highlight with the threshold colours, 0/1
};
static_assert(sizeof(PorogiConfiguration) == 100);
static_assert(offsetof(PorogiConfiguration, FirstAngle) == 1132 - 1132);
static_assert(offsetof(PorogiConfiguration, LastAngle) == 1136 - 1132);
static_assert(offsetof(PorogiConfiguration, Radius) == 1140 - 1132);
static_assert(offsetof(PorogiConfiguration, Radius2) == 1144 - 1132);
static_assert(offsetof(PorogiConfiguration, bInv) == 1148 - 1132);
static_assert(offsetof(PorogiConfiguration, bVkl) == 1152 - 1132);
static_assert(offsetof(PorogiConfiguration, PrPorogX) == 1156 - 1132);
static_assert(offsetof(PorogiConfiguration, PrPorogY) == 1160 - 1132);
static_assert(offsetof(PorogiConfiguration, PrPorogX2) == 1164 - 1132);
static_assert(offsetof(PorogiConfiguration, PrPorogY2) == 1168 - 1132);
static_assert(offsetof(PorogiConfiguration, PrPorogVkl) == 1172 - 1132);
static_assert(offsetof(PorogiConfiguration, bVklSignalize) == 1176 - 1132);
static_assert(offsetof(PorogiConfiguration, ZadergkaIndex) == 1180 - 1132);
static_assert(offsetof(PorogiConfiguration, bVklIsDefect) == 1184 - 1132);
static_assert(offsetof(PorogiConfiguration, bVklIsDefectEx) == 1188 - 1132);
static_assert(offsetof(PorogiConfiguration, lTime) == 1192 - 1132);
static_assert(offsetof(PorogiConfiguration, iNumber) == 1196 - 1132);
static_assert(offsetof(PorogiConfiguration, bVklIsDefectPorog2) == 1200 - 1132);
static_assert(offsetof(PorogiConfiguration, bVklIsDefectPorog2Ex) == 1204 - 1132);
static_assert(offsetof(PorogiConfiguration, bUseFirstChannel) == 1208 - 1132);
static_assert(offsetof(PorogiConfiguration, PorogColor1) == 1212 - 1132);
static_assert(offsetof(PorogiConfiguration, IsPorogColor) == 1228 - 1132);

// The alarm duration of "ZadergkaIndex": 0 -> 10, 1 -> 500, 2 -> 1500,
// 3 -> 5000 ms, any other -> 0.
constexpr int ZadergkaIndexToMs(int index) {
    switch (index) {
        case 0: return 10;
        case 1: return 500;
        case 2: return 1500;
        case 3: return 5000;
        default: return 0;
    }
}

// Additional-channel record (72 bytes, block offset 1232).  Profile section
// "DopChanSysConfiguration", keys = field names where a key exists.
struct DopChanConfiguration {
    int32_t DopKoef = 0;        // gain x 1000
    int32_t GapKorrKoef = 0;    // gap-correction factor x 1000 (no key; set by the
                                // operation that rotates, in its own copy)
    int32_t DopSdvig = 0;       // phase shift, degrees
    uint8_t DopVklKorr = 0;     // gain correction by the gap on, 0/1 (8-bit switch)
    uint8_t Pad1245[3] = {};    // padding
    int32_t MinZazor = 0;       // always 0 in the block
    int32_t NomZazor = 0;       // tube threshold x 1000, display units (4 x volts)
    int32_t MaxKorr = 0;        // gain-correction parameter, x 1000 gap units
    int32_t ParamKorr1 = 0;     // slope x 1000 below the nominal gap
    int32_t ParamKorr2 = 0;     // slope x 1000 at or above the nominal gap
    int32_t Reserved1268 = 0;   // reserved: never gathered, never spread
    double CurrentZazor = 0;    // gap measured last by block processing (no key;
                                // never gathered, never spread)
    double DalayStart = 0;      // delay of switching acquisition on, ms
    double DelayStop = 0;       // delay of switching acquisition off, ms
    int32_t DopCentreX = 0;     // additional channel centre X, mV
    int32_t DopCentreY = 0;     // additional channel centre Y, mV
};
static_assert(sizeof(DopChanConfiguration) == 72);
static_assert(offsetof(DopChanConfiguration, DopKoef) == 1232 - 1232);
static_assert(offsetof(DopChanConfiguration, GapKorrKoef) == 1236 - 1232);
static_assert(offsetof(DopChanConfiguration, DopSdvig) == 1240 - 1232);
static_assert(offsetof(DopChanConfiguration, DopVklKorr) == 1244 - 1232);
static_assert(offsetof(DopChanConfiguration, Pad1245) == 1245 - 1232);
static_assert(offsetof(DopChanConfiguration, MinZazor) == 1248 - 1232);
static_assert(offsetof(DopChanConfiguration, NomZazor) == 1252 - 1232);
static_assert(offsetof(DopChanConfiguration, MaxKorr) == 1256 - 1232);
static_assert(offsetof(DopChanConfiguration, ParamKorr1) == 1260 - 1232);
static_assert(offsetof(DopChanConfiguration, ParamKorr2) == 1264 - 1232);
static_assert(offsetof(DopChanConfiguration, Reserved1268) == 1268 - 1232);
static_assert(offsetof(DopChanConfiguration, CurrentZazor) == 1272 - 1232);
static_assert(offsetof(DopChanConfiguration, DalayStart) == 1280 - 1232);
static_assert(offsetof(DopChanConfiguration, DelayStop) == 1288 - 1232);
static_assert(offsetof(DopChanConfiguration, DopCentreX) == 1296 - 1232);
static_assert(offsetof(DopChanConfiguration, DopCentreY) == 1300 - 1232);

// Outputs record (36 bytes, block offset 1304).  Output 1 siren ("Сирена"),
// 2 light ("Свет"), 3 paint marker ("Краскоотметчик").  Profile section
// "VihodSysConfiguration", keys = field names.
struct VihodConfiguration {
    int32_t bVihodVkl1 = 0;   // output on, 0/1
    int32_t bVihodVkl2 = 0;
    int32_t bVihodVkl3 = 0;
    int32_t Dlitelnost1 = 0;  // pulse duration, ms
    int32_t Dlitelnost2 = 0;
    int32_t Dlitelnost3 = 0;
    int32_t Zadergka1 = 0;    // delay, ms
    int32_t Zadergka2 = 0;
    int32_t Zadergka3 = 0;
};
static_assert(sizeof(VihodConfiguration) == 36);
static_assert(offsetof(VihodConfiguration, bVihodVkl1) == 1304 - 1304);
static_assert(offsetof(VihodConfiguration, Dlitelnost1) == 1316 - 1304);
static_assert(offsetof(VihodConfiguration, Zadergka1) == 1328 - 1304);

// Number of coefficients each filter of the record can hold.
constexpr int kFilterMaxTaps = 3000;

// Filter record (48080 bytes, block offset 1344).  Filled by the filter
// design; switches and cut-offs are keys of "CompressSysConfiguration".
struct FilterDesign {
    int32_t MainTaps = 0;                     // valid main-filter coefficients, 0..3000
    int32_t Pad4 = 0;                         // padding
    double MainCoeffs[kFilterMaxTaps] = {};   // main filter impulse response
    int32_t MainInterleave = 0;               // main filter interleave factor D (0: none)
    int32_t DecimVklCopy = 0;                 // copy of DecimVkl written by the gather; unread
    int32_t DecimVkl = 0;                     // decimation of recordings on, 0/1
    int32_t HighPassVkl = 0;                  // main high-pass on, 0/1
    double HighFPassV = 0;                    // high-pass cut-off, Hz
    int32_t LowPassVkl = 0;                   // main low-pass on, 0/1
    int32_t Pad24036 = 0;                     // padding
    double LowFPassV = 0;                     // low-pass cut-off, Hz
    int32_t DecimateV = 0;                    // decimation factor of recordings (analysis)
    int32_t DetectVkl = 0;                    // detection mode on, 0/1
    int32_t ZazorPassVkl = 0;                 // additional-channel low-pass on, 0/1
    int32_t DopTaps = 0;                      // valid additional-channel coefficients, 0..3000
    int32_t DopInterleave = 0;                // additional-channel filter interleave factor
    int32_t Pad24068 = 0;                     // padding
    double ZazorPassV = 0;                    // additional-channel low-pass cut-off, Hz
    double DopCoeffs[kFilterMaxTaps] = {};    // additional-channel impulse response
};
static_assert(sizeof(FilterDesign) == 48080);
static_assert(offsetof(FilterDesign, MainTaps) == 0);
static_assert(offsetof(FilterDesign, Pad4) == 4);
static_assert(offsetof(FilterDesign, MainCoeffs) == 8);
static_assert(offsetof(FilterDesign, MainInterleave) == 24008);
static_assert(offsetof(FilterDesign, DecimVklCopy) == 24012);
static_assert(offsetof(FilterDesign, DecimVkl) == 24016);
static_assert(offsetof(FilterDesign, HighPassVkl) == 24020);
static_assert(offsetof(FilterDesign, HighFPassV) == 24024);
static_assert(offsetof(FilterDesign, LowPassVkl) == 24032);
static_assert(offsetof(FilterDesign, Pad24036) == 24036);
static_assert(offsetof(FilterDesign, LowFPassV) == 24040);
static_assert(offsetof(FilterDesign, DecimateV) == 24048);
static_assert(offsetof(FilterDesign, DetectVkl) == 24052);
static_assert(offsetof(FilterDesign, ZazorPassVkl) == 24056);
static_assert(offsetof(FilterDesign, DopTaps) == 24060);
static_assert(offsetof(FilterDesign, DopInterleave) == 24064);
static_assert(offsetof(FilterDesign, Pad24068) == 24068);
static_assert(offsetof(FilterDesign, ZazorPassV) == 24072);
static_assert(offsetof(FilterDesign, DopCoeffs) == 24080);

// Number of channel indices of the centre array and of the offset array.
constexpr int kCentrePoints = 16;
constexpr int kSmeshPoints = 17;
// Calibration tables: 3 methods x 17 entries (0..14 main channels 1..15,
// 15 the common entry "все", 16 carried only).
constexpr int kCalibrationMethods = 3;
constexpr int kCalibrationEntries = 17;

// The configuration block (49424 bytes).  A newly constructed block is all
// zeros; its values come from a gather, a spread or a stored block.
struct SysConfiguration {
    CfgPoint Centre[kCentrePoints] = {};      // centre points per channel index, mV
                                              // ("%d CentreX"/"%d CentreY")
    CalibrationEntry Calibration[kCalibrationMethods][kCalibrationEntries] = {};
                                              // [method][entry]
    uint8_t Reserved944[48] = {};             // reserved: carried unchanged
    int32_t CompressV = 0;                    // averaging length, board frames per frame
    CfgPoint Smesh[kSmeshPoints] = {};        // offset points per channel index, mV
                                              // ("%d SmeshX"/"%d SmeshY")
    PorogiConfiguration Porogi;               // thresholds record
    DopChanConfiguration DopChan;             // additional-channel record
    VihodConfiguration Vihod;                 // outputs record
    uint8_t RezhimIndex = 0;                  // calibration method 0..2 (low byte of the page's int)
    uint8_t Pad1341[3] = {};                  // padding
    FilterDesign Filter;                      // filter record
};
static_assert(sizeof(SysConfiguration) == 49424);
static_assert(sizeof(SysConfiguration) == 12356 * 4);
static_assert(std::is_trivially_copyable_v<SysConfiguration>);
static_assert(std::is_standard_layout_v<SysConfiguration>);
static_assert(offsetof(SysConfiguration, Centre) == 0);
static_assert(offsetof(SysConfiguration, Calibration) == 128);
static_assert(sizeof(SysConfiguration::Calibration[0]) == 272);
static_assert(sizeof(SysConfiguration::Calibration) == 816);
static_assert(sizeof(SysConfiguration::Centre) == 128);
static_assert(sizeof(SysConfiguration::Smesh) == 136);
static_assert(offsetof(SysConfiguration, Reserved944) == 944);
static_assert(offsetof(SysConfiguration, CompressV) == 992);
static_assert(offsetof(SysConfiguration, Smesh) == 996);
static_assert(offsetof(SysConfiguration, Porogi) == 1132);
static_assert(offsetof(SysConfiguration, DopChan) == 1232);
static_assert(offsetof(SysConfiguration, Vihod) == 1304);
static_assert(offsetof(SysConfiguration, RezhimIndex) == 1340);
static_assert(offsetof(SysConfiguration, Pad1341) == 1341);
static_assert(offsetof(SysConfiguration, Filter) == 1344);
