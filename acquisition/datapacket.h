#pragma once
// One read of the board's ring: frames of NCh interleaved 16-bit samples in
// the order of the channel table, and the number of valid frames. Only the
// first count frames are valid; the samples behind them keep what earlier
// reads left there.
#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr int kDataPacketSamples = 49152;

struct DataPacket {
  int16_t samples[kDataPacketSamples];
  uint32_t count;
};
static_assert(sizeof(DataPacket) == 98308);
static_assert(offsetof(DataPacket, count) == 98304);
static_assert(std::is_trivially_copyable_v<DataPacket>);
