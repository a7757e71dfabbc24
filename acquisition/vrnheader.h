#pragma once
// The 53584-byte header of a *.vrn data file (and of every temporary
// recording file): the hardware record, the plan record, the configuration
// block and the display record, in this order, without padding. Kept as a
// byte image, since the configuration block does not stand on its natural
// alignment in the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "records/planrecord.h"
#include "displays/unwdisplayconfig.h"
#include "settings/hardwarerecord.h"
#include "settings/sysconfiguration.h"

inline constexpr size_t kVrnHardwareOffset = 0;
inline constexpr size_t kVrnPlanOffset = 16;
inline constexpr size_t kVrnConfigOffset = 3556;
inline constexpr size_t kVrnDisplayOffset = 52980;
inline constexpr size_t kVrnHeaderSize = 53584;

static_assert(kVrnPlanOffset == kVrnHardwareOffset + sizeof(HardwareRecord));
static_assert(kVrnConfigOffset == kVrnPlanOffset + sizeof(PlanRecord));
static_assert(kVrnDisplayOffset == kVrnConfigOffset + sizeof(SysConfiguration));
static_assert(kVrnHeaderSize == kVrnDisplayOffset + 604);

struct VrnHeader {
  uint8_t bytes[kVrnHeaderSize] = {};

  HardwareRecord Hardware() const { return Get<HardwareRecord>(kVrnHardwareOffset); }
  PlanRecord Plan() const { return Get<PlanRecord>(kVrnPlanOffset); }
  SysConfiguration Config() const { return Get<SysConfiguration>(kVrnConfigOffset); }
  UnwDisplayConfig Display() const { return Get<UnwDisplayConfig>(kVrnDisplayOffset); }
  void SetHardware(const HardwareRecord& r) { Put(kVrnHardwareOffset, r); }
  void SetPlan(const PlanRecord& r) { Put(kVrnPlanOffset, r); }
  void SetConfig(const SysConfiguration& r) { Put(kVrnConfigOffset, r); }
  void SetDisplay(const UnwDisplayConfig& r) { Put(kVrnDisplayOffset, r); }

 private:
  template <class T>
  T Get(size_t offset) const {
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
  }
  template <class T>
  void Put(size_t offset, const T& value) {
    std::memcpy(bytes + offset, &value, sizeof(T));
  }
};
static_assert(sizeof(VrnHeader) == kVrnHeaderSize);
static_assert(sizeof(UnwDisplayConfig) == 604);

// What is wrong with the records of a header before any of it is put into
// force (Russian), empty when it can be taken. Checks the hardware record
// (channel counts, gains, rate; its Configured word carries no meaning in a
// file) and the configuration block.
std::string CheckVrnHeader(const VrnHeader& header);
std::string CheckHeaderHardware(const HardwareRecord& record);
