#include "processing/filterstate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vz {

namespace {

// Four lanes of doubles; mapped onto whatever vector registers the machine
// has. The lanes are summed in the same order on every machine, so a
// recording filtered again gives the same numbers as it did live.
typedef double Lane4 __attribute__((vector_size(32), aligned(8)));

}  // namespace

// The dot products come in a wide-vector and a plain version, chosen when
// the program loads. The choice runs before ThreadSanitizer's runtime is up,
// so a build with it keeps the plain version only.
#if defined(__SANITIZE_THREAD__)
#define VZ_VECTOR_CLONES
#else
#define VZ_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

VZ_VECTOR_CLONES
double FirDot(const double* coefficients, const double* history, int taps) {
    // Four independent sums of four lanes keep the adders busy.
    Lane4 s0 = {0, 0, 0, 0};
    Lane4 s1 = s0, s2 = s0, s3 = s0;
    int k = 0;
    for (; k + 16 <= taps; k += 16) {
        const double* c = coefficients + k;
        const double* h = history + k;
        Lane4 c0, c1, c2, c3, h0, h1, h2, h3;
        std::memcpy(&c0, c, sizeof c0);
        std::memcpy(&c1, c + 4, sizeof c1);
        std::memcpy(&c2, c + 8, sizeof c2);
        std::memcpy(&c3, c + 12, sizeof c3);
        std::memcpy(&h0, h, sizeof h0);
        std::memcpy(&h1, h + 4, sizeof h1);
        std::memcpy(&h2, h + 8, sizeof h2);
        std::memcpy(&h3, h + 12, sizeof h3);
        s0 += c0 * h0;
        s1 += c1 * h1;
        s2 += c2 * h2;
        s3 += c3 * h3;
    }
    for (; k + 4 <= taps; k += 4) {
        Lane4 c, h;
        std::memcpy(&c, coefficients + k, sizeof c);
        std::memcpy(&h, history + k, sizeof h);
        s0 += c * h;
    }
    const Lane4 s = (s0 + s1) + (s2 + s3);
    double acc = (s[0] + s[1]) + (s[2] + s[3]);
    for (; k < taps; ++k) acc += coefficients[k] * history[k];
    return acc;
}

VZ_VECTOR_CLONES
static double FirFold(const double* coefficients, const double* newest, const double* oldest, int half,
                      bool symmetric) {
    Lane4 s0 = {0, 0, 0, 0};
    Lane4 s1 = s0, s2 = s0, s3 = s0;
    int k = 0;
    const double sign = symmetric ? 1.0 : -1.0;
    const Lane4 sg = {sign, sign, sign, sign};
    for (; k + 16 <= half; k += 16) {
        Lane4 c0, c1, c2, c3, a0, a1, a2, a3, b0, b1, b2, b3;
        std::memcpy(&c0, coefficients + k, sizeof c0);
        std::memcpy(&c1, coefficients + k + 4, sizeof c1);
        std::memcpy(&c2, coefficients + k + 8, sizeof c2);
        std::memcpy(&c3, coefficients + k + 12, sizeof c3);
        std::memcpy(&a0, newest + k, sizeof a0);
        std::memcpy(&a1, newest + k + 4, sizeof a1);
        std::memcpy(&a2, newest + k + 8, sizeof a2);
        std::memcpy(&a3, newest + k + 12, sizeof a3);
        std::memcpy(&b0, oldest + k, sizeof b0);
        std::memcpy(&b1, oldest + k + 4, sizeof b1);
        std::memcpy(&b2, oldest + k + 8, sizeof b2);
        std::memcpy(&b3, oldest + k + 12, sizeof b3);
        s0 += c0 * (a0 + sg * b0);
        s1 += c1 * (a1 + sg * b1);
        s2 += c2 * (a2 + sg * b2);
        s3 += c3 * (a3 + sg * b3);
    }
    for (; k + 4 <= half; k += 4) {
        Lane4 c, a, b;
        std::memcpy(&c, coefficients + k, sizeof c);
        std::memcpy(&a, newest + k, sizeof a);
        std::memcpy(&b, oldest + k, sizeof b);
        s0 += c * (a + sg * b);
    }
    const Lane4 s = (s0 + s1) + (s2 + s3);
    double acc = (s[0] + s[1]) + (s[2] + s[3]);
    for (; k < half; ++k) acc += coefficients[k] * (newest[k] + sign * oldest[k]);
    return acc;
}

FirKernel FirKernel::Prepare(const double* coefficients, int taps) {
    FirKernel k;
    k.coefficients = coefficients;
    k.taps = std::max(taps, 0);
    if (k.taps < 2 || !coefficients) return k;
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

double FirApply(const FirKernel& kernel, const double* newestFirst, const double* oldestFirst) {
    if (kernel.taps <= 0) return 0.0;
    if (kernel.symmetry == 0) return FirDot(kernel.coefficients, newestFirst, kernel.taps);
    const int half = kernel.taps / 2;
    double acc = FirFold(kernel.coefficients, newestFirst, oldestFirst, half, kernel.symmetry > 0);
    if (kernel.taps % 2 == 1 && kernel.symmetry > 0) acc += kernel.coefficients[half] * newestFirst[half];
    return acc;
}

int16_t SaturateToInt16(double value) {
    if (!(value > -32768.0)) return value != value ? 0 : -32768;  // NaN gives 0
    if (value >= 32767.0) return 32767;
    return static_cast<int16_t>(static_cast<int32_t>(value));  // truncates toward zero
}

DelayLine::DelayLine(int taps)
    : taps_(std::max(taps, 0)),
      newest_(2 * static_cast<size_t>(taps_), 0.0),
      oldest_(2 * static_cast<size_t>(taps_), 0.0) {}

int16_t DelayLine::Step(int x, const FirKernel& kernel) {
    if (taps_ <= 0 || kernel.taps != taps_) return 0;
    const double v = x;
    if (!started_) {
        std::fill(newest_.begin(), newest_.end(), v);
        std::fill(oldest_.begin(), oldest_.end(), v);
        started_ = true;
        pos_ = 0;
        rpos_ = 0;
    } else {
        // Newest first: the window start moves back and the sample enters it.
        pos_ = pos_ == 0 ? taps_ - 1 : pos_ - 1;
        newest_[pos_] = v;
        newest_[pos_ + taps_] = v;
        // Oldest first: the window start moves on and the sample ends it.
        rpos_ = rpos_ + 1 == taps_ ? 0 : rpos_ + 1;
        const int last = rpos_ == 0 ? taps_ - 1 : rpos_ - 1;
        oldest_[last] = v;
        oldest_[last + taps_] = v;
    }
    return SaturateToInt16(FirApply(kernel, newest_.data() + pos_, oldest_.data() + rpos_));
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
        const int taps = additional ? dopTaps_ : mainTaps_;
        const int slots = additional ? dopSlots_ : mainSlots_;
        rings_[ring].reserve(slots);
        for (int s = 0; s < slots; ++s) rings_[ring].emplace_back(taps);
    }
}

void FilterState::Free() {
    for (auto& ring : rings_) {
        ring.clear();
        ring.shrink_to_fit();
    }
    mainTaps_ = mainSlots_ = dopTaps_ = dopSlots_ = -1;
}

bool FilterState::Empty() const { return mainTaps_ < 0; }

bool FilterState::Matches(const FilterDesign& design) const {
    return mainTaps_ == DesignTaps(design.MainTaps) && mainSlots_ == DesignSlots(design.MainInterleave) &&
           dopTaps_ == DesignTaps(design.DopTaps) && dopSlots_ == DesignSlots(design.DopInterleave);
}

DelayLine* FilterState::Line(int ring, int slot) {
    if (ring < 0 || ring >= kRings || slot < 0 || slot >= static_cast<int>(rings_[ring].size())) return nullptr;
    return &rings_[ring][slot];
}

int FilterState::Lines(int ring) const {
    return ring < 0 || ring >= kRings ? 0 : static_cast<int>(rings_[ring].size());
}

}  // namespace vz
