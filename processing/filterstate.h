// Delay lines of the two FIR filters: 32 rings (X and Y of main channels
// 0..14 on rings 2c and 2c+1, the additional channel on rings 30 and 31),
// each holding one line per interleave slot (at most 200). Frame f of a
// channel is filtered on line f mod D of its ring.
//
// A line keeps its history twice in a row so that the newest-first window
// is always contiguous: one step writes two doubles and runs one dot
// product, whatever the tap count. The first sample a line sees fills its
// whole history (a line starts as if the signal had always had that value).
#pragma once

#include <cstdint>
#include <vector>

#include "settings/sysconfiguration.h"

namespace vz {

// One step of a FIR filter: the accumulated value truncated toward zero and
// saturated to the int16 range. Shared by the delay lines and FilterStep so
// that every caller computes the same numbers.
int16_t SaturateToInt16(double value);
double FirDot(const double* coefficients, const double* history, int taps);

class DelayLine {
 public:
    DelayLine() = default;
    explicit DelayLine(int taps);

    int Taps() const { return taps_; }
    bool Started() const { return started_; }
    // Filters x with the given coefficients (Taps() of them).
    int16_t Step(int x, const double* coefficients);
    // History, newest first (Taps() values); valid once started.
    const double* History() const { return buffer_.data() + pos_; }

 private:
    int taps_ = 0;
    int pos_ = 0;
    bool started_ = false;
    std::vector<double> buffer_;  // 2 x taps
};

class FilterState {
 public:
    static constexpr int kRings = 32;
    static constexpr int kMaxSlots = 200;
    static constexpr int kAdditionalRingX = 30;
    static constexpr int kAdditionalRingY = 31;

    // Frees the table, then gives rings 0..29 D_main lines of the main
    // filter's tap count and rings 30, 31 D_add lines of the additional
    // filter's (tap counts clamped to 0..3000, D to 0..200).
    void Alloc(const FilterDesign& design);
    void Free();
    bool Empty() const;
    // True when the table was allocated for these tap counts and factors.
    bool Matches(const FilterDesign& design) const;

    // Line `slot` of `ring`; nullptr when the slot is empty.
    DelayLine* Line(int ring, int slot);
    int Lines(int ring) const;

 private:
    std::vector<DelayLine> rings_[kRings];
    int mainTaps_ = -1, mainSlots_ = -1, dopTaps_ = -1, dopSlots_ = -1;
};

// Clamped tap counts and interleave factors of a design, as the table uses them.
int DesignTaps(int taps);
int DesignSlots(int interleave);

}  // namespace vz
