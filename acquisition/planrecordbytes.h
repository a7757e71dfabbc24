#pragma once
// The plan record (3540 bytes) as the acquisition files carry it: raw bytes,
// copied whole. The texts the file writers fill are named here by offset.
#include <cstddef>
#include <cstdint>

inline constexpr size_t kPlanRecordSize = 3540;

struct PlanRecordBytes {
  uint8_t bytes[kPlanRecordSize] = {};
};
static_assert(sizeof(PlanRecordBytes) == kPlanRecordSize);

// Zero-terminated code page 1251 texts of 100 bytes.
inline constexpr size_t kPlanATipOffset = 1232;     // date of the recording, "%d.%m.%Y"
inline constexpr size_t kPlanBTipOffset = 1532;     // time of the recording, "%H:%M:%S"
inline constexpr size_t kPlanBZavNumOffset = 1732;  // saved data-file name
inline constexpr size_t kPlanTextWidth = 100;
