// Delay lines of the two FIR filters: 32 rings (X and Y of main channels
// 0..14 on rings 2c and 2c+1, the additional channel on rings 30 and 31),
// each holding one line per interleave slot (at most 200). Frame f of a
// channel is filtered on line f mod D of its ring.
//
// A FilterRing keeps its lines woven into one linear buffer in frame order:
// the history (taps - 1 frames of every line) followed by the frames of the
// current call. Output f is then sum c[k] x[f - k D], and the filter works
// out four or eight consecutive outputs at once, each coefficient broadcast
// across them, over the whole call; two, three or four such sets D x M
// outputs apart share each loaded vector of the history (the taps of one are those
// of the next shifted by M). The designs are linear phase, so their steps
// fold the history (half the multiplications). The first sample a line
// sees fills its whole history (a line starts as if the signal had always
// had that value).
//
// The rings of one filter run side by side in a FilterBank: the W rings of a
// call are woven frame by frame into one FilterRing of D x W lines, so that
// four consecutive values are four rings of one frame and a call of any
// size fills every lane.
//
// Every output is summed the same way wherever it falls in a call and
// whichever kernel computes it (eight partial sums by tap, fused
// multiply-adds, a fixed final order), so a recording filtered again in
// other pieces, or on another processor, gives the same numbers as live.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "settings/sysconfiguration.h"

namespace vz {

// The accumulated value of a FIR step truncated toward zero and saturated
// to the int16 range.
int16_t SaturateToInt16(double value);

// A filter's coefficients as the steps use them: its own copy of the
// impulse response (Prepare) or the caller's own (View), and whether it is
// symmetric (or antisymmetric).
struct FirKernel {
    std::vector<double> coefficients;
    const double* view = nullptr;  // the caller's coefficients, valid while theirs are
    int taps = 0;
    int symmetry = 0;  // 1 symmetric, -1 antisymmetric, 0 neither
    // A folded design's first taps / 2 coefficients followed by zeros, for
    // the four-lane filter's passes (a copy's only; a view's are made per call).
    std::vector<double> padded;
    const double* Coefficients() const { return view ? view : coefficients.data(); }
    static FirKernel Prepare(const double* coefficients, int taps);
    // The coefficients as they stand, without a copy: nothing can go stale,
    // and the symmetry test reads them once.
    static FirKernel View(const double* coefficients, int taps);
};

// The FIR kernels of this build. Each gives the same numbers; FirRun takes
// the widest one the processor runs unless a test or a benchmark picks
// another.
enum class FirPath {
    EightLanes,  // AVX-512: two sets of eight outputs share each loaded history vector
    FourLanes,   // AVX2 and FMA: four, three or two sets of four, a few partial sums at a time
    Plain,       // std::fma, one output at a time
};
inline constexpr FirPath kFirPaths[] = {FirPath::EightLanes, FirPath::FourLanes, FirPath::Plain};
const char* FirPathName(FirPath path);
bool FirPathAvailable(FirPath path);
FirPath CurrentFirPath();
// Makes FirRun take `path` (when the processor runs it); returns the path before.
FirPath SetFirPath(FirPath path);

// Outputs out[j] = saturated sum over k of c[k] x[j - k stride], for j in
// 0..count-1; x points at the first new sample of a linear buffer that holds
// (taps - 1) x stride values before it and at least `slack` (3 or more)
// after the last (more of them let the filter compute wider at the end).
void FirRun(const FirKernel& kernel, const double* x, int stride, int count, int16_t* out, int slack = 3);

// The interleaved lines of one ring in one linear buffer.
class FilterRing {
    friend class FilterBank;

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
    size_t head_ = 0;  // start of the history in the buffer
    // Whole cache lines, so that the four rings of a frame load at once.
    template <class T>
    struct Aligned {
        using value_type = T;
        Aligned() = default;
        template <class U>
        Aligned(const Aligned<U>&) {}
        T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{64})); }
        void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t{64}); }
        template <class U>
        bool operator==(const Aligned<U>&) const { return true; }
    };
    std::vector<double, Aligned<double>> buffer_;  // history, new samples, padding
};

// The rings of one filter side by side: ring r of frame f is value f x W + r
// of one ring of D x W lines, W the rings of the current call (0..W-1). A
// ring that a call leaves out keeps its lines as they stand, and takes them
// up again (realigned to the frames) when a later call includes it; each
// ring's lines thus give what they would give on a ring of their own.
class FilterBank {
 public:
    // `rings` rings of `slots` lines of `taps` taps each, every line fresh.
    void Reset(int taps, int slots, int rings);
    int Taps() const { return taps_; }
    int Slots() const { return slots_; }
    int Rings() const { return rings_; }
    // Room for `count` frames of rings 0..active-1: ring r of frame j at
    // [j x active + r]; valid until the next call.
    double* Input(int active, int count);
    // Filters what was written to Input(active, count) with the kernel (of
    // Taps() coefficients); out[j x active + r] is the output of ring r for
    // frame first + j.
    void Run(const FirKernel& kernel, uint64_t first, int active, int count, int16_t* out);

 private:
    void Regroup(int active);

    struct Parked {
        bool held = false;            // the ring has seen samples
        uint64_t next = 0;            // its next frame as its history stands
        std::vector<double> history;  // (taps - 1) x D values, oldest first
        std::vector<uint8_t> started; // per line
    };
    int taps_ = 0, slots_ = 0, rings_ = 0;
    int width_ = 0;      // rings woven into ring_
    uint64_t next_ = 0;  // next frame of the woven rings
    FilterRing ring_;
    std::vector<Parked> parked_;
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

    // Rings 0..29 (main filter) and 30, 31 (additional filter, as its rings 0, 1).
    FilterBank& MainBank() { return mainBank_; }
    FilterBank& AdditionalBank() { return additionalBank_; }
    int Lines(int ring) const;
    int Taps(int ring) const;

    // The kernels of the design in force: a copy of its coefficients and
    // their symmetry, made again only when the coefficients are others.
    const FirKernel& MainKernel(const FilterDesign& design);
    const FirKernel& AdditionalKernel(const FilterDesign& design);

 private:
    static const FirKernel& Kernel(FirKernel& kernel, const double* coefficients, int taps);

    FilterBank mainBank_, additionalBank_;
    FirKernel main_, additional_;
    int mainTaps_ = -1, mainSlots_ = -1, dopTaps_ = -1, dopSlots_ = -1;
};

// Clamped tap counts and interleave factors of a design, as the table uses them.
int DesignTaps(int taps);
int DesignSlots(int interleave);

}  // namespace vz
