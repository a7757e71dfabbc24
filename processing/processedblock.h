// The result of processing one block of board frames: frames of three
// signed 16-bit values per channel (X, Y, time stamp) and the frame count.
// The main frame keeps the newest one; every display copies it whole.
#pragma once

#include <cstdint>

// Values a block can hold (the same shape as a board packet).
constexpr int kBlockValues = 49152;

struct ProcessedBlock {
    // Frame f, channel c: X at (f x C + c) x 3, Y at +1, time stamp at +2.
    int16_t values[kBlockValues] = {};
    uint32_t count = 0;  // frames in the block
};
static_assert(sizeof(ProcessedBlock) == 98308);
