// Delay lines of the two FIR filters: 32 rings (X and Y of main channels
// 0..14 on rings 2c and 2c+1, the additional channel on rings 30 and 31),
// each holding one line per interleave slot (at most 200). Frame f of a
// channel is filtered on line f mod D of its ring.
//
// A line keeps its history twice in a row, newest first and oldest first,
// so that both windows are always contiguous: a step writes four doubles and
// runs one dot product, whatever the tap count. The designs are linear
// phase, so their steps fold the history (half the multiplications). The
// first sample a line sees fills its whole history (a line starts as if the
// signal had always had that value).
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

// A filter's coefficients as the steps use them: a symmetric (or
// antisymmetric) impulse response is folded.
struct FirKernel {
    const double* coefficients = nullptr;
    int taps = 0;
    int symmetry = 0;  // 1 symmetric, -1 antisymmetric, 0 neither
    static FirKernel Prepare(const double* coefficients, int taps);
};
// The filter's value on a history given newest first and oldest first.
double FirApply(const FirKernel& kernel, const double* newestFirst, const double* oldestFirst);

class DelayLine {
 public:
    DelayLine() = default;
    explicit DelayLine(int taps);

    int Taps() const { return taps_; }
    bool Started() const { return started_; }
    // Filters x with the kernel (of Taps() coefficients).
    int16_t Step(int x, const FirKernel& kernel);
    // History, newest first (Taps() values); valid once started.
    const double* History() const { return newest_.data() + pos_; }

 private:
    int taps_ = 0;
    int pos_ = 0;   // window start of the newest-first ring
    int rpos_ = 0;  // window start of the oldest-first ring
    bool started_ = false;
    std::vector<double> newest_;  // 2 x taps, the window newest first
    std::vector<double> oldest_;  // 2 x taps, the window oldest first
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
