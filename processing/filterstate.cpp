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

__attribute__((target_clones("avx2", "default")))
double FirDot(const double* coefficients, const double* history, int taps) {
    Lane4 s0 = {0, 0, 0, 0};
    Lane4 s1 = {0, 0, 0, 0};
    int k = 0;
    for (; k + 8 <= taps; k += 8) {
        Lane4 c0, c1, h0, h1;
        std::memcpy(&c0, coefficients + k, sizeof c0);
        std::memcpy(&c1, coefficients + k + 4, sizeof c1);
        std::memcpy(&h0, history + k, sizeof h0);
        std::memcpy(&h1, history + k + 4, sizeof h1);
        s0 += c0 * h0;
        s1 += c1 * h1;
    }
    const Lane4 s = s0 + s1;
    double acc = (s[0] + s[1]) + (s[2] + s[3]);
    for (; k < taps; ++k) acc += coefficients[k] * history[k];
    return acc;
}

int16_t SaturateToInt16(double value) {
    if (!(value > -32768.0)) return value != value ? 0 : -32768;  // NaN gives 0
    if (value >= 32767.0) return 32767;
    return static_cast<int16_t>(static_cast<int32_t>(value));  // truncates toward zero
}

DelayLine::DelayLine(int taps) : taps_(std::max(taps, 0)), buffer_(2 * static_cast<size_t>(taps_), 0.0) {}

int16_t DelayLine::Step(int x, const double* coefficients) {
    if (taps_ <= 0) return 0;
    const double v = x;
    if (!started_) {
        std::fill(buffer_.begin(), buffer_.end(), v);
        started_ = true;
        pos_ = 0;
    } else {
        pos_ = pos_ == 0 ? taps_ - 1 : pos_ - 1;
        buffer_[pos_] = v;
        buffer_[pos_ + taps_] = v;
    }
    return SaturateToInt16(FirDot(coefficients, buffer_.data() + pos_, taps_));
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
