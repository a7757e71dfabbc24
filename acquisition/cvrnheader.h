#pragma once
// The 4921-byte header of a compressed autosave part (*.cvrn): magic
// "cvrn", version 1, the hardware fields, the configuration fields that
// processing needs, the plan record field by field, the compression and the
// part's place in its series. Little-endian, no padding.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "records/planrecord.h"
#include "settings/hardwarerecord.h"
#include "settings/sysconfiguration.h"

inline constexpr size_t kCvrnConfigBytes = 1354;
inline constexpr size_t kCvrnPlanBytes = 3538;

#pragma pack(push, 1)
struct CvrnHeader {
  char Magic[4];                 // "cvrn", no terminator
  uint8_t Version;               // 1
  int32_t DopChan;               // hardware record fields, without Configured
  uint8_t AdcChannels;
  uint8_t LayoutByte;
  uint8_t GeneralUsil;
  uint8_t DopChanUsil;
  int32_t AdcFreq;
  uint8_t Config[kCvrnConfigBytes];  // the segments of kCvrnConfigFields, in order
  uint8_t Plan[kCvrnPlanBytes];      // the segments of kCvrnPlanFields, in order
  int32_t AutoSaveCompression;
  int32_t FirstPart;             // 1 for the first part of a series
  int32_t LastPart;              // 1 for the last part of a series
};
#pragma pack(pop)

static_assert(sizeof(CvrnHeader) == 4921);
static_assert(offsetof(CvrnHeader, Version) == 4);
static_assert(offsetof(CvrnHeader, DopChan) == 5);
static_assert(offsetof(CvrnHeader, AdcChannels) == 9);
static_assert(offsetof(CvrnHeader, DopChanUsil) == 12);
static_assert(offsetof(CvrnHeader, AdcFreq) == 13);
static_assert(offsetof(CvrnHeader, Config) == 17);
static_assert(offsetof(CvrnHeader, Plan) == 1371);
static_assert(offsetof(CvrnHeader, AutoSaveCompression) == 4909);
static_assert(offsetof(CvrnHeader, FirstPart) == 4913);
static_assert(offsetof(CvrnHeader, LastPart) == 4917);

// A run of bytes of the source record carried in the header.
struct CvrnField {
  uint16_t sourceOffset;
  uint16_t size;
};

// Configuration block fields, in header order (starting at header offset 17).
inline constexpr CvrnField kCvrnConfigFields[] = {
    {0, 128},      // 16 centre points
    {128, 816},    // 3 calibration tables of 17 entries
    {992, 4},      // acquisition compression
    {996, 136},    // 17 shift points
    {1152, 4},
    {1132, 20},    // 1132, 1136, 1140, 1144, 1148
    {1156, 16},    // 1156 .. 1168
    {1172, 40},    // 1172 .. 1208
    {1228, 4},
    {1212, 16},    // four colour values
    {1232, 12},    // 1232, 1236, 1240
    {1244, 1},
    {1248, 20},    // 1248 .. 1264
    {1272, 8},
    {1280, 8},     // double
    {1288, 8},     // double
    {1296, 8},     // 1296, 1300
    // outputs 1 to 3 in turn: 1304 + 4i, 1316 + 4i, 1328 + 4i
    {1304, 4}, {1316, 4}, {1328, 4},
    {1308, 4}, {1320, 4}, {1332, 4},
    {1312, 4}, {1324, 4}, {1336, 4},
    {1340, 1},
    {1344, 4},     // tap count of the main filter
    {25352, 16},   // 25352 .. 25364
    {25368, 8},    // double
    {25376, 4},
    {25384, 8},    // double
    {25392, 20},   // 25392 .. 25408
    {25416, 8},    // double
};

// Plan record fields (header offset 1371): all but its reserved bytes 830-831.
inline constexpr CvrnField kCvrnPlanFields[] = {
    {0, 800}, {800, 30}, {832, 1100}, {1932, 4}, {1936, 400}, {2336, 4}, {2340, 200}, {2540, 1000},
};

constexpr size_t CvrnFieldBytes(const CvrnField* fields, size_t count) {
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) total += fields[i].size;
  return total;
}
static_assert(CvrnFieldBytes(kCvrnConfigFields, std::size(kCvrnConfigFields)) == kCvrnConfigBytes);
static_assert(CvrnFieldBytes(kCvrnPlanFields, std::size(kCvrnPlanFields)) == kCvrnPlanBytes);

// Builds a header from the records.
CvrnHeader MakeCvrnHeader(const HardwareRecord& hardware, const SysConfiguration& config,
                          const PlanRecord& plan, int32_t compression, int32_t firstPart,
                          int32_t lastPart);
// The hardware fields as a record (Configured 0).
HardwareRecord CvrnHardware(const CvrnHeader& header);
// Puts the carried fields into a record whose other fields stay as they are.
void CvrnConfigInto(const CvrnHeader& header, SysConfiguration& config);
void CvrnPlanInto(const CvrnHeader& header, PlanRecord& plan);
bool CvrnMagicOk(const CvrnHeader& header);
