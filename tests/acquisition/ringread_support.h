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

  // Takes a packet. `readUpTo` is the reader's absolute read position right
  // after the read (every frame it copied ends at or before it), `written`
  // the board's count of samples read after that; false (with a failure)
  // when a frame is not a whole frame of the stream.
  bool Take(const DataPacket& packet, uint64_t written, uint64_t readUpTo) {
    for (uint32_t f = 0; f < packet.count; ++f) {
      const int16_t* s = packet.samples + static_cast<size_t>(f) * nch;
      const uint16_t first = static_cast<uint16_t>(s[0]);
      // The frames of one read lie within one lap below the read position:
      // the one index there with these low 16 bits.
      uint64_t abs = (readUpTo & ~uint64_t{0xFFFF}) | first;
      if (abs >= readUpTo) {
        if (abs < 0x10000) {
          ADD_FAILURE() << "frame at or beyond the read position " << readUpTo;
          return false;
        }
        abs -= 0x10000;
      }
      if (abs + nch > readUpTo || readUpTo - abs > 12288) {
        ADD_FAILURE() << "frame " << abs << " outside the last lap below the read position "
                      << readUpTo;
        return false;
      }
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
