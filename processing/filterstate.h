// Delay lines of the two FIR filters: 32 rings (X and Y of main channels
// 0..14 on rings 2c and 2c+1, the additional channel on rings 30 and 31),
// each holding one line per interleave slot (at most 200). Frame f of a
// channel is filtered on line f mod D of its ring.
//
// A ring keeps its lines woven into one linear buffer in frame order: the
// history (taps - 1 frames of every line) followed by the frames of the
// current call. Output f is then sum c[k] x[f - k D], and the filter works
// out four consecutive outputs at once, each coefficient broadcast across
// them, over the whole call. The designs are linear phase, so their steps
// fold the history (half the multiplications). The first sample a line
// sees fills its whole history (a line starts as if the signal had always
// had that value).
//
// Every output is summed the same way wherever it falls in a call (eight
// partial sums by tap, fused multiply-adds, a fixed final order), so a
// recording filtered again in other pieces gives the same numbers as live.
#pragma once

#include <cstdint>
#include <vector>

#include "settings/sysconfiguration.h"

namespace vz {

// The accumulated value of a FIR step truncated toward zero and saturated
// to the int16 range.
int16_t SaturateToInt16(double value);

// A filter's coefficients as the steps use them: its own copy of the
// impulse response and whether it is symmetric (or antisymmetric), worked
// out once per design.
struct FirKernel {
    std::vector<double> coefficients;
    int taps = 0;
    int symmetry = 0;  // 1 symmetric, -1 antisymmetric, 0 neither
    static FirKernel Prepare(const double* coefficients, int taps);
    // True when this kernel was prepared from these coefficients.
    bool Holds(const double* coefficients, int taps) const;
    // Prepares the kernel again only when the coefficients changed.
    void Update(const double* coefficients, int taps);
};

// Outputs out[j] = saturated sum over k of c[k] x[j - k stride], for j in
// 0..count-1; x points at the first new sample of a linear buffer that holds
// (taps - 1) x stride values before it and at least three after the last.
void FirRun(const FirKernel& kernel, const double* x, int stride, int count, int16_t* out);

// The interleaved lines of one ring in one linear buffer.
class FilterRing {
 public:
    void Reset(int taps, int slots);
    int Taps() const { return taps_; }
    int Slots() const { return slots_; }
    // Room for `count` new samples of the frames first.. first+count-1;
    // valid until the next call.
    double* Input(int count);
    // Filters the `count` samples written to Input() with the kernel (of
    // Taps() coefficients); out[j] is the output of frame first + j.
    void Run(const FirKernel& kernel, uint64_t first, int count, int16_t* out);

 private:
    void Realign(uint64_t first);
    void StartLines(int count);

    int taps_ = 0;
    int slots_ = 0;
    size_t history_ = 0;       // (taps - 1) x slots
    uint64_t next_ = 0;        // frame of the first new sample as the history stands
    bool anyStarted_ = false;
    int started_ = 0;          // lines that have seen a sample
    std::vector<uint8_t> lineStarted_;
    size_t head_ = 0;             // start of the history in the buffer
    std::vector<double> buffer_;  // history, new samples, padding
};

// A single delay line (one slot), for filtering one signal sample by sample.
class DelayLine {
 public:
    DelayLine() = default;
    explicit DelayLine(int taps) { ring_.Reset(taps, 1); }
    int Taps() const { return ring_.Taps(); }
    int16_t Step(int x, const FirKernel& kernel);

 private:
    FilterRing ring_;
    uint64_t frame_ = 0;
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

    FilterRing& Ring(int ring) { return rings_[ring]; }
    int Lines(int ring) const;
    int Taps(int ring) const;

    // The kernels of the design in force, prepared again only when its
    // coefficients change.
    const FirKernel& MainKernel(const FilterDesign& design);
    const FirKernel& AdditionalKernel(const FilterDesign& design);

 private:
    FilterRing rings_[kRings];
    FirKernel main_, additional_;
    int mainTaps_ = -1, mainSlots_ = -1, dopTaps_ = -1, dopSlots_ = -1;
};

// Clamped tap counts and interleave factors of a design, as the table uses them.
int DesignTaps(int taps);
int DesignSlots(int interleave);

}  // namespace vz
