#include "processing/filterstate.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vz {

namespace {

// Partial sums of an output: tap k goes into sum k mod 8. The final sum is
// ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)).
constexpr int kPartials = 8;
constexpr int kLanes = 4;

// Symmetry: 1 folds x[-k] + x[-(T-1-k)], -1 folds x[-k] - x[-(T-1-k)], 0 runs
// every tap. For an odd symmetric length the middle tap is the last term.

__attribute__((target("avx2,fma"))) void RunVector(const double* c, int taps, int symmetry, const double* x,
                                                     int stride, int count, int16_t* out) {
    const int terms = symmetry != 0 ? taps / 2 : taps;
    const bool middle = symmetry > 0 && taps % 2 == 1;
    const ptrdiff_t far = static_cast<ptrdiff_t>(taps - 1) * stride;
    for (int j = 0; j < count; j += kLanes) {
        const double* a = x + j;
        __m256d s[kPartials];
#pragma GCC unroll 8
        for (int p = 0; p < kPartials; ++p) s[p] = _mm256_setzero_pd();
        int k = 0;
        if (symmetry > 0) {
            for (; k + kPartials <= terms; k += kPartials) {
#pragma GCC unroll 8
                for (int p = 0; p < kPartials; ++p) {
                    const ptrdiff_t o = static_cast<ptrdiff_t>(k + p) * stride;
                    const __m256d v = _mm256_add_pd(_mm256_loadu_pd(a - o), _mm256_loadu_pd(a - far + o));
                    s[p] = _mm256_fmadd_pd(_mm256_broadcast_sd(c + k + p), v, s[p]);
                }
            }
#pragma GCC unroll 8
            for (int p = 0; p < kPartials; ++p) {
                if (k + p >= terms) break;
                const ptrdiff_t o = static_cast<ptrdiff_t>(k + p) * stride;
                const __m256d v = _mm256_add_pd(_mm256_loadu_pd(a - o), _mm256_loadu_pd(a - far + o));
                s[p] = _mm256_fmadd_pd(_mm256_broadcast_sd(c + k + p), v, s[p]);
            }
        } else if (symmetry < 0) {
            for (; k + kPartials <= terms; k += kPartials) {
#pragma GCC unroll 8
                for (int p = 0; p < kPartials; ++p) {
                    const ptrdiff_t o = static_cast<ptrdiff_t>(k + p) * stride;
                    const __m256d v = _mm256_sub_pd(_mm256_loadu_pd(a - o), _mm256_loadu_pd(a - far + o));
                    s[p] = _mm256_fmadd_pd(_mm256_broadcast_sd(c + k + p), v, s[p]);
                }
            }
#pragma GCC unroll 8
            for (int p = 0; p < kPartials; ++p) {
                if (k + p >= terms) break;
                const ptrdiff_t o = static_cast<ptrdiff_t>(k + p) * stride;
                const __m256d v = _mm256_sub_pd(_mm256_loadu_pd(a - o), _mm256_loadu_pd(a - far + o));
                s[p] = _mm256_fmadd_pd(_mm256_broadcast_sd(c + k + p), v, s[p]);
            }
        } else {
            for (; k + kPartials <= terms; k += kPartials) {
#pragma GCC unroll 8
                for (int p = 0; p < kPartials; ++p) {
                    const ptrdiff_t o = static_cast<ptrdiff_t>(k + p) * stride;
                    s[p] = _mm256_fmadd_pd(_mm256_broadcast_sd(c + k + p), _mm256_loadu_pd(a - o), s[p]);
                }
            }
#pragma GCC unroll 8
            for (int p = 0; p < kPartials; ++p) {
                if (k + p >= terms) break;
                const ptrdiff_t o = static_cast<ptrdiff_t>(k + p) * stride;
                s[p] = _mm256_fmadd_pd(_mm256_broadcast_sd(c + k + p), _mm256_loadu_pd(a - o), s[p]);
            }
        }
        if (middle) {
            const ptrdiff_t o = static_cast<ptrdiff_t>(terms) * stride;
            const __m256d v = _mm256_loadu_pd(a - o);
#pragma GCC unroll 8
            for (int p = 0; p < kPartials; ++p)
                if (p == terms % kPartials) s[p] = _mm256_fmadd_pd(_mm256_broadcast_sd(c + terms), v, s[p]);
        }
        const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(s[0], s[1]), _mm256_add_pd(s[2], s[3])),
                                          _mm256_add_pd(_mm256_add_pd(s[4], s[5]), _mm256_add_pd(s[6], s[7])));
        alignas(32) double lanes[kLanes];
        _mm256_store_pd(lanes, sum);
        const int n = std::min(kLanes, count - j);
        for (int l = 0; l < n; ++l) out[j + l] = SaturateToInt16(lanes[l]);
    }
}

// The same sums one lane at a time, for machines without fused
// multiply-adds in vector registers (std::fma rounds once, as they do).
void RunPlain(const double* c, int taps, int symmetry, const double* x, int stride, int count, int16_t* out) {
    const int terms = symmetry != 0 ? taps / 2 : taps;
    const bool middle = symmetry > 0 && taps % 2 == 1;
    const ptrdiff_t far = static_cast<ptrdiff_t>(taps - 1) * stride;
    for (int j = 0; j < count; ++j) {
        const double* a = x + j;
        double s[kPartials] = {};
        for (int k = 0; k < terms; ++k) {
            const ptrdiff_t o = static_cast<ptrdiff_t>(k) * stride;
            const double v = symmetry > 0 ? a[-o] + a[o - far] : symmetry < 0 ? a[-o] - a[o - far] : a[-o];
            s[k % kPartials] = std::fma(c[k], v, s[k % kPartials]);
        }
        if (middle) {
            const ptrdiff_t o = static_cast<ptrdiff_t>(terms) * stride;
            s[terms % kPartials] = std::fma(c[terms], a[-o], s[terms % kPartials]);
        }
        out[j] = SaturateToInt16(((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7])));
    }
}

bool HasVectorFma() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

}  // namespace

int16_t SaturateToInt16(double value) {
    if (!(value > -32768.0)) return value != value ? 0 : -32768;  // NaN gives 0
    if (value >= 32767.0) return 32767;
    return static_cast<int16_t>(static_cast<int32_t>(value));  // truncates toward zero
}

FirKernel FirKernel::Prepare(const double* coefficients, int taps) {
    FirKernel k;
    k.taps = coefficients ? std::max(taps, 0) : 0;
    if (k.taps == 0) return k;
    k.coefficients.assign(coefficients, coefficients + k.taps);
    if (k.taps < 2) return k;
    bool symmetric = true, antisymmetric = true;
    for (int i = 0; i < k.taps / 2 && (symmetric || antisymmetric); ++i) {
        const double a = coefficients[i], b = coefficients[k.taps - 1 - i];
        symmetric = symmetric && a == b;
        antisymmetric = antisymmetric && a == -b;
    }
    if (antisymmetric && k.taps % 2 == 1 && coefficients[k.taps / 2] != 0) antisymmetric = false;
    k.symmetry = symmetric ? 1 : antisymmetric ? -1 : 0;
    return k;
}

bool FirKernel::Holds(const double* c, int n) const {
    const int t = c ? std::max(n, 0) : 0;
    if (t != taps) return false;
    return t == 0 || std::memcmp(coefficients.data(), c, sizeof(double) * static_cast<size_t>(t)) == 0;
}

void FirKernel::Update(const double* c, int n) {
    if (!Holds(c, n)) *this = Prepare(c, n);
}

void FirRun(const FirKernel& kernel, const double* x, int stride, int count, int16_t* out) {
    if (count <= 0) return;
    if (kernel.taps <= 0) {
        std::fill(out, out + count, int16_t{0});
        return;
    }
    if (HasVectorFma())
        RunVector(kernel.coefficients.data(), kernel.taps, kernel.symmetry, x, stride, count, out);
    else
        RunPlain(kernel.coefficients.data(), kernel.taps, kernel.symmetry, x, stride, count, out);
}

void FilterRing::Reset(int taps, int slots) {
    taps_ = std::max(taps, 0);
    slots_ = std::max(slots, 0);
    history_ = taps_ > 0 ? static_cast<size_t>(taps_ - 1) * slots_ : 0;
    next_ = 0;
    anyStarted_ = false;
    started_ = 0;
    lineStarted_.assign(slots_, 0);
    head_ = 0;
    buffer_.assign(2 * history_ + kLanes, 0.0);
}

// The window (history and new samples) slides along a buffer about twice
// its length and is moved back to the start only when it reaches the end.
double* FilterRing::Input(int count) {
    const size_t n = static_cast<size_t>(std::max(count, 0));
    if (head_ + history_ + n + kLanes > buffer_.size()) {
        std::memmove(buffer_.data(), buffer_.data() + head_, history_ * sizeof(double));
        head_ = 0;
        const size_t need = 2 * history_ + n + kLanes;
        if (buffer_.size() < need) buffer_.resize(need, 0.0);
    }
    return buffer_.data() + head_ + history_;
}

// The history holds taps - 1 frames of each line; position q of it belongs
// to line (next - history + q) mod D. A call whose first frame is not the
// next one (a pause in filtering, a recording filtered from its start) puts
// each line's history where that line's frames now fall.
void FilterRing::Realign(uint64_t first) {
    if (!anyStarted_ || first == next_ || slots_ <= 1) {
        next_ = first;
        return;
    }
    const uint64_t d = static_cast<uint64_t>(slots_);
    const uint64_t oldBase = (next_ + d - history_ % d) % d;  // line of position 0 before
    const uint64_t newBase = (first % d + d - history_ % d) % d;
    if (oldBase != newBase) {
        double* h = buffer_.data() + head_;
        std::vector<double> old(h, h + history_);
        for (uint64_t line = 0; line < d; ++line) {
            const size_t from = static_cast<size_t>((line + d - oldBase) % d);
            const size_t to = static_cast<size_t>((line + d - newBase) % d);
            for (size_t i = 0; i < history_ / d; ++i) h[to + i * d] = old[from + i * d];
        }
    }
    next_ = first;
}

// A line's first sample fills its history.
void FilterRing::StartLines(int count) {
    const uint64_t d = static_cast<uint64_t>(std::max(slots_, 1));
    double* h = buffer_.data() + head_;
    const double* in = h + history_;
    for (int j = 0; j < count && started_ < slots_; ++j) {
        const size_t line = static_cast<size_t>((next_ + j) % d);
        if (lineStarted_[line]) continue;
        lineStarted_[line] = 1;
        ++started_;
        // Positions of this line before the new sample: history + j - D, - 2D, ...
        for (ptrdiff_t q = static_cast<ptrdiff_t>(history_) + j - static_cast<ptrdiff_t>(d); q >= 0;
             q -= static_cast<ptrdiff_t>(d))
            h[q] = in[j];
    }
    anyStarted_ = true;
}

void FilterRing::Run(const FirKernel& kernel, uint64_t first, int count, int16_t* out) {
    if (count <= 0) return;
    const bool room = head_ + history_ + static_cast<size_t>(count) + kLanes <= buffer_.size();
    if (taps_ <= 0 || slots_ <= 0 || kernel.taps != taps_ || !room) {
        std::fill(out, out + count, int16_t{0});
        return;
    }
    // The new samples sit after the history; realigning moves only the history.
    Realign(first);
    if (started_ < slots_) StartLines(count);
    FirRun(kernel, buffer_.data() + head_ + history_, slots_, count, out);
    // The newest frames become the history of the next call.
    head_ += static_cast<size_t>(count);
    next_ = first + static_cast<uint64_t>(count);
}

int16_t DelayLine::Step(int x, const FirKernel& kernel) {
    if (ring_.Taps() <= 0 || kernel.taps != ring_.Taps()) return 0;
    *ring_.Input(1) = x;
    int16_t out = 0;
    ring_.Run(kernel, frame_++, 1, &out);
    return out;
}

int DesignTaps(int taps) { return std::clamp(taps, 0, kFilterMaxTaps); }
int DesignSlots(int interleave) { return std::clamp(interleave, 0, FilterState::kMaxSlots); }

void FilterState::Alloc(const FilterDesign& design) {
    Free();
    mainTaps_ = DesignTaps(design.MainTaps);
    mainSlots_ = DesignSlots(design.MainInterleave);
    dopTaps_ = DesignTaps(design.DopTaps);
    dopSlots_ = DesignSlots(design.DopInterleave);
    for (int ring = 0; ring < kRings; ++ring) {
        const bool additional = ring >= kAdditionalRingX;
        rings_[ring].Reset(additional ? dopTaps_ : mainTaps_, additional ? dopSlots_ : mainSlots_);
    }
}

void FilterState::Free() {
    for (auto& ring : rings_) ring = FilterRing{};
    mainTaps_ = mainSlots_ = dopTaps_ = dopSlots_ = -1;
}

bool FilterState::Empty() const { return mainTaps_ < 0; }

bool FilterState::Matches(const FilterDesign& design) const {
    return mainTaps_ == DesignTaps(design.MainTaps) && mainSlots_ == DesignSlots(design.MainInterleave) &&
           dopTaps_ == DesignTaps(design.DopTaps) && dopSlots_ == DesignSlots(design.DopInterleave);
}

int FilterState::Lines(int ring) const { return ring < 0 || ring >= kRings ? 0 : rings_[ring].Slots(); }
int FilterState::Taps(int ring) const { return ring < 0 || ring >= kRings ? 0 : rings_[ring].Taps(); }

const FirKernel& FilterState::MainKernel(const FilterDesign& design) {
    main_.Update(design.MainCoeffs, DesignTaps(design.MainTaps));
    return main_;
}

const FirKernel& FilterState::AdditionalKernel(const FilterDesign& design) {
    additional_.Update(design.DopCoeffs, DesignTaps(design.DopTaps));
    return additional_;
}

}  // namespace vz
