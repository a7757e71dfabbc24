#pragma once
// Checking what the ring reading hands out against the board's ramp signal
// (each sample is the low 16 bits of its absolute index).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "acquisition/datapacket.h"

struct FrameLog {
  uint32_t nch = 0;
  std::vector<uint64_t> frames;  // absolute sample index of each received frame

  // Takes a packet read when the board had written `written` samples;
  // false (with a failure) when a frame is not a whole frame of the stream.
  bool Take(const DataPacket& packet, uint64_t written) {
    const uint64_t L = 12288;
    for (uint32_t f = 0; f < packet.count; ++f) {
      const int16_t* s = packet.samples + static_cast<size_t>(f) * nch;
      const uint16_t first = static_cast<uint16_t>(s[0]);
      // The one index in the last lap with these low 16 bits.
      const uint64_t lo = written >= L ? written - L : 0;
      uint64_t abs = (lo & ~uint64_t{0xFFFF}) | first;
      if (abs < lo) abs += 0x10000;
      if (abs + nch > written) {
        ADD_FAILURE() << "frame beyond the sync word: " << abs;
        return false;
      }
      if (abs % nch != 0) {
        ADD_FAILURE() << "frame not on a frame boundary: " << abs;
        return false;
      }
      for (uint32_t c = 1; c < nch; ++c) {
        if (static_cast<uint16_t>(s[c]) != static_cast<uint16_t>(first + c)) {
          ADD_FAILURE() << "frame " << abs << " is not whole";
          return false;
        }
      }
      frames.push_back(abs);
    }
    return true;
  }

  static bool Straddles(uint64_t abs, uint32_t nch) { return abs % 12288 + nch > 12288; }

  // Frames in order, no duplicates, nothing missing between the first and
  // the last received frame except frames that straddle the ring end.
  void ExpectInOrderWithOnlyStraddlingSkips(uint64_t expectedFirst = 0) const {
    uint64_t next = expectedFirst;
    for (uint64_t abs : frames) {
      ASSERT_GE(abs, next) << "out of order or repeated";
      for (uint64_t missing = next; missing < abs; missing += nch)
        ASSERT_TRUE(Straddles(missing, nch)) << "frame " << missing << " lost (nch " << nch << ")";
      next = abs + nch;
    }
  }
};
