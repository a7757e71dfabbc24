#include "processing/blockprocessor.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/clock.h"
#include "processing/signalhelpers.h"
#include "processing/simdfour.h"
#include "processing/targetclones.h"

namespace vz {

namespace {

constexpr int kMaxChannels = 16;
constexpr int kRowValues = 3 * kMaxChannels;

// A delay in ms from the configuration, truncated to whole ms (negative as 0).
uint32_t DelayMs(double ms) {
    if (!(ms > 0)) return 0;
    if (ms >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(ms);
}

int16_t ClampTruncate(double v) {
    if (!(v > -32768.0)) return v != v ? 0 : -32768;
    if (v >= 32767.0) return 32767;
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

// An averaged frame from the sums of its board frames: X, Y of the main
// channels, then of the additional channel (0 without one); truncated toward
// zero, as integer division does (exact in double for sums of int16 values).
inline void AverageOf(const int32_t* sums, int averaging, int mainChannels, bool additional, int32_t* a) {
    if (averaging == 1) {
        for (int v = 0; v < 2 * mainChannels; ++v) a[v] = sums[v];
    } else {
        const double n = averaging;
        for (int v = 0; v < 2 * mainChannels; ++v) a[v] = static_cast<int32_t>(sums[v] / n);
    }
    // The additional channel is board pair M; without one its place holds 0.
    a[2 * mainChannels] = additional ? sums[2 * mainChannels] / averaging : 0;
    a[2 * mainChannels + 1] = additional ? sums[2 * mainChannels + 1] / averaging : 0;
}

// The counter runs 1..N; one left above N by a smaller factor waits for a multiple of N.
inline bool AverageComplete(int counter, int averaging) {
    return counter == averaging || (counter > averaging && counter % averaging == 0);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The averaging of board frames of 32 samples with the sums in four vector
// registers; returns the averaged frames written.
__attribute__((target("avx2"))) int AverageFrames32(const int16_t* samples, uint32_t frames, int boardSamples,
                                                   int averaging, int mainChannels, bool additional, int& counter,
                                                   int32_t* sums, int32_t* averaged, int width) {
    __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums));
    __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + 8));
    __m256i s2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + 16));
    __m256i s3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + 24));
    const __m256d n = _mm256_set1_pd(averaging);
    int count = 0;
    int at = counter;  // in a register: the stores below could alias the caller's
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t* f = samples + static_cast<size_t>(i) * boardSamples;
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + 16));
        s0 = _mm256_add_epi32(s0, _mm256_cvtepi16_epi32(_mm256_castsi256_si128(lo)));
        s1 = _mm256_add_epi32(s1, _mm256_cvtepi16_epi32(_mm256_extracti128_si256(lo, 1)));
        s2 = _mm256_add_epi32(s2, _mm256_cvtepi16_epi32(_mm256_castsi256_si128(hi)));
        s3 = _mm256_add_epi32(s3, _mm256_cvtepi16_epi32(_mm256_extracti128_si256(hi, 1)));
        if (!AverageComplete(at, averaging)) {
            ++at;
            continue;
        }
        alignas(32) int32_t done[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(done), s0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(done + 8), s1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(done + 16), s2);
        _mm256_store_si256(reinterpret_cast<__m256i*>(done + 24), s3);
        // AverageOf four values at a time: the same division and truncation
        // in each lane (the lanes past the main channels are written over
        // by the additional channel's values).
        int32_t* a = averaged + static_cast<size_t>(count) * width;
        for (int v = 0; v < 2 * mainChannels; v += 4) {
            const __m128i sum = _mm_load_si128(reinterpret_cast<const __m128i*>(done + v));
            const __m128i mean =
                averaging == 1 ? sum : _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(sum), n));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(a + v), mean);
        }
        a[2 * mainChannels] = additional ? done[2 * mainChannels] / averaging : 0;
        a[2 * mainChannels + 1] = additional ? done[2 * mainChannels + 1] / averaging : 0;
        s0 = s1 = s2 = s3 = _mm256_setzero_si256();
        at = 1;
        ++count;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums), s0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 8), s1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 16), s2);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + 24), s3);
    counter = at;
    return count;
}

std::atomic<bool>& VectorProcessing() {
    static std::atomic<bool> on{HasAvx2()};
    return on;
}

// The main channels of one frame, four values (two channels) at a time:
// lane l of a vector is value v + l of the frame (X, Y of channel (v + l) / 2),
// and each lane's constants are those of its channel with the signs of the
// Y formula folded in (y - cy = y + (-cy), -x sin = x (-sin), - sy = + (-sy),
// all exact), so that a lane works out what the one-value-at-a-time code
// does, operation for operation. Without fused multiply-adds in the
// instruction set no product is fused with a sum.
struct MainLanes {
    alignas(32) double centre[2 * kMaxChannels];  // cx, -cy
    alignas(32) double first[2 * kMaxChannels];   // cos, -sin: the factor of x
    alignas(32) double second[2 * kMaxChannels];  // sin, cos: the factor of y
    alignas(32) double shift[2 * kMaxChannels];   // sx, -sy
    alignas(32) double gain[2 * kMaxChannels];    // the raw gain (clamped per frame) or the clamped one
};

constexpr int kTowardZero = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;

// X and Y of channels c and c + 1 from four 32-bit values, each cut to its
// low 16 bits as a cast to int16_t does, to positions 3c, 3c + 1, 3c + 3
// and 3c + 4 of a frame; the second channel only when `both`.
__attribute__((always_inline, target("avx2"))) inline void PlaceTwo(__m128i v, int16_t* row, bool both) {
    const __m128i low = _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
    const int32_t first = _mm_cvtsi128_si32(low), second = _mm_extract_epi32(low, 1);
    std::memcpy(row, &first, sizeof(first));
    if (both) std::memcpy(row + 3, &second, sizeof(second));
}

// Values 0..2M-1 of a frame (X, Y of the main channels) to their positions.
__attribute__((always_inline, target("avx2"))) inline void PlaceMainValues(const int32_t* values, int mainChannels,
                                                                          int16_t* row) {
    for (int c = 0; c < mainChannels; c += 2)
        PlaceTwo(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 2 * c)), row + 3 * c,
                 c + 1 < mainChannels);
}

__attribute__((always_inline, target("avx2"))) inline void RotateMainLanes(const MainLanes& lanes, const int32_t* f,
                                                                          int mainChannels, bool corrected, double k,
                                                                          bool detect, int16_t* row) {
    const int values = 2 * mainChannels;
    const __m256d lo = _mm256_set1_pd(0.01), hi = _mm256_set1_pd(30.0);
    const __m256d sign = _mm256_set1_pd(-0.0);
    // Y lanes (odd) take -|v| where X lanes take |v|.
    const __m256d ySign = _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
    const __m256d kk = _mm256_set1_pd(k);
    for (int v = 0; v < values; v += 4) {
        const __m256d raw = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(f + v)));
        const __m256d t = _mm256_round_pd(_mm256_add_pd(raw, _mm256_load_pd(lanes.centre + v)),
                                          kTowardZero);
        const __m256d x = _mm256_movedup_pd(t), y = _mm256_permute_pd(t, 0xF);
        __m256d g = _mm256_load_pd(lanes.gain + v);
        if (corrected) {
            // std::clamp(gain x k, 0.01, 30): a NaN stays as it is.
            const __m256d p = _mm256_mul_pd(g, kk);
            g = _mm256_blendv_pd(_mm256_blendv_pd(p, hi, _mm256_cmp_pd(hi, p, _CMP_LT_OQ)), lo,
                                 _mm256_cmp_pd(p, lo, _CMP_LT_OQ));
        }
        const __m256d turned = _mm256_add_pd(_mm256_mul_pd(x, _mm256_load_pd(lanes.first + v)),
                                             _mm256_mul_pd(y, _mm256_load_pd(lanes.second + v)));
        __m256d d = _mm256_add_pd(_mm256_mul_pd(turned, g), _mm256_load_pd(lanes.shift + v));
        if (detect) {
            d = _mm256_round_pd(d, kTowardZero);
            d = _mm256_or_pd(_mm256_andnot_pd(sign, d), ySign);
        }
        PlaceTwo(ClampTruncateFour(d), row + v / 2 * 3, v + 2 < values);
    }
}

// What the frame loop of a recorded call reads and writes.
struct CalibrationRows {
    const int32_t* averaged;
    const int32_t* filtered;
    int width, frameValues, channels, mainChannels;
    bool additional, corrected, detect;
    const SysConfiguration* cfg;
    const int16_t* row;  // the template row, kRowValues values
    int16_t* calibrated;
    int16_t* raw;
    int16_t* filteredValues;
    int* gapY;
};

// The frames of a recorded call as BlockProcessor::Calibrate works them
// out, the main channels four values at a time: the additional channel
// and the gap correction as there, each row started from the template.
template <class Rotation>
__attribute__((target("avx2"))) void CalibrateRecordedFrames(const CalibrationRows& w, const MainLanes& lanes,
                                                            const Rotation& d, int count) {
    // The fields in locals: the stores below could otherwise alias them.
    const int m = w.mainChannels, width = w.width, frameValues = w.frameValues;
    const bool additional = w.additional, corrected = w.corrected, detect = w.detect;
    const int32_t* const averaged = w.averaged;
    const int32_t* const filtered = w.filtered;
    int16_t* const calibrated = w.calibrated;
    int16_t* const raw = w.raw;
    int16_t* const filteredValues = w.filteredValues;
    int* const gapY = w.gapY;
    const SysConfiguration& cfg = *w.cfg;
    const double cx = d.cx, cy = d.cy, cosPhi = d.cosPhi, sinPhi = d.sinPhi, gain = d.gain;
    const __m256i row0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.row));
    const __m256i row1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.row + 16));
    const __m256i row2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w.row + 32));
    static_assert(kRowValues == 48);
    // Only as much of the template as covers a frame (what spills over is
    // written over by the next frame, the last one's falls into the room).
    const int parts = (frameValues + 15) / 16;
    auto startRow = [&](int16_t* to) __attribute__((always_inline, target("avx2"))) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), row0);
        if (parts > 1) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 16), row1);
        if (parts > 2) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), row2);
    };
    const int last = (w.channels - 1) * 3;
    // The additional channel of four frames at a time, as the one-frame code
    // works it out (ay - cy as ay + (-cy), -ax sin as ax (-sin): exact).
    const __m256d centreX = _mm256_set1_pd(cx), centreY = _mm256_set1_pd(-cy);
    const __m256d cosine = _mm256_set1_pd(cosPhi), sine = _mm256_set1_pd(sinPhi);
    const __m256d minusSine = _mm256_set1_pd(-sinPhi);
    const __m256d addGain = _mm256_set1_pd(gain);
    alignas(16) int32_t addXs[4] = {}, addYs[4] = {};
    for (int j = 0; j < count; ++j) {
        const int32_t* a = averaged + static_cast<size_t>(j) * width;
        const int32_t* f = filtered + static_cast<size_t>(j) * width;
        const size_t at = static_cast<size_t>(j) * frameValues;
        int16_t* out = calibrated + at;
        int16_t* r = raw + at;
        int16_t* q = filteredValues + at;
        const int filtAddX = f[2 * m], filtAddY = f[2 * m + 1];
        if (additional && j % 4 == 0) {
            // X and Y of frames j..j+3 (those there are), gathered from their rows.
            const __m128i lanes4 = _mm_setr_epi32(0, 1, 2, 3);
            const __m128i present = _mm_cmpgt_epi32(_mm_set1_epi32(count - j), lanes4);
            const __m128i rows4 = _mm_mullo_epi32(lanes4, _mm_set1_epi32(width));
            const __m128i x = _mm_mask_i32gather_epi32(_mm_setzero_si128(), f + 2 * m, rows4, present, 4);
            const __m128i y = _mm_mask_i32gather_epi32(_mm_setzero_si128(), f + 2 * m + 1, rows4, present, 4);
            const __m256d ax = _mm256_round_pd(_mm256_add_pd(_mm256_cvtepi32_pd(x), centreX), kTowardZero);
            const __m256d ay = _mm256_round_pd(_mm256_add_pd(_mm256_cvtepi32_pd(y), centreY), kTowardZero);
            const __m256d rx =
                _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(ax, cosine), _mm256_mul_pd(ay, sine)), addGain);
            const __m256d ry =
                _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(ax, minusSine), _mm256_mul_pd(ay, cosine)), addGain);
            _mm_store_si128(reinterpret_cast<__m128i*>(addXs),
                            ClampTruncateFour(_mm256_round_pd(rx, kTowardZero)));
            _mm_store_si128(reinterpret_cast<__m128i*>(addYs),
                            ClampTruncateFour(_mm256_round_pd(ry, kTowardZero)));
        }
        const int addX = additional ? addXs[j % 4] : 0, addY = additional ? addYs[j % 4] : 0;
        gapY[j] = addY;
        const double k = corrected ? GapCorrection(addY, cfg) / 1000.0 : 1.0;
        startRow(out);
        startRow(r);
        startRow(q);
        RotateMainLanes(lanes, f, m, corrected, k, detect, out);
        PlaceMainValues(a, m, r);
        PlaceMainValues(f, m, q);
        if (additional) {
            out[last] = static_cast<int16_t>(addX);
            out[last + 1] = static_cast<int16_t>(addY);
            r[last] = static_cast<int16_t>(a[2 * m]);
            r[last + 1] = static_cast<int16_t>(a[2 * m + 1]);
            q[last] = static_cast<int16_t>(filtAddX);
            q[last + 1] = static_cast<int16_t>(filtAddY);
        }
    }
}

// Values first..first+rings-1 of each averaged frame into a bank's input
// (as doubles), four (or, at the end of a frame, two) at a time; rings is even.
__attribute__((target("avx2"))) void RingsIn(const int32_t* averaged, int width, int first, int rings, int count,
                                            double* in) {
    for (int j = 0; j < count; ++j) {
        const int32_t* a = averaged + static_cast<size_t>(j) * width + first;
        double* to = in + static_cast<size_t>(j) * rings;
        int r = 0;
        for (; r + 4 <= rings; r += 4)
            _mm256_storeu_pd(to + r, _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + r))));
        if (r < rings) _mm_storeu_pd(to + r, _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + r))));
    }
}

// A bank's outputs back to the same places of the filtered frames.
__attribute__((target("avx2"))) void RingsOut(const int16_t* outputs, int width, int first, int rings, int count,
                                             int32_t* filtered) {
    for (int j = 0; j < count; ++j) {
        const int16_t* from = outputs + static_cast<size_t>(j) * rings;
        int32_t* f = filtered + static_cast<size_t>(j) * width + first;
        int r = 0;
        for (; r + 4 <= rings; r += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(f + r),
                             _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + r))));
        if (r < rings) {
            int32_t two;
            std::memcpy(&two, from + r, sizeof(two));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(f + r), _mm_cvtepi16_epi32(_mm_cvtsi32_si128(two)));
        }
    }
}

std::string WriteFailedMessage(const std::string& name) {
    return "Ошибка записи в файл " + name +
           ". Возможно, диск переполнен. Запись сигнала остановлена, записанные данные сохранены.";
}

}  // namespace

int16_t BlockTimeStamp(uint32_t tick, uint32_t startTick) {
    const uint32_t elapsed = tick - startTick;
    return static_cast<int16_t>(static_cast<int32_t>(elapsed % 65534u) - 32768);
}

bool VectorProcessingAvailable() { return HasAvx2(); }

bool SetVectorProcessing(bool on) {
    return VectorProcessing().exchange(on && HasAvx2(), std::memory_order_relaxed);
}

void FrameAccumulator::Append(const int16_t* samples, uint32_t frames, int samplesPerFrame) {
    if (frames == 0 || samplesPerFrame <= 0) return;
    samples_.insert(samples_.end(), samples, samples + static_cast<size_t>(frames) * samplesPerFrame);
    frames_ += frames;
}

int16_t* FrameAccumulator::Extend(uint32_t frames, int samplesPerFrame) {
    const size_t at = samples_.size();
    if (frames == 0 || samplesPerFrame <= 0) return samples_.data() + at;
    samples_.resize(at + static_cast<size_t>(frames) * samplesPerFrame);
    frames_ += frames;
    return samples_.data() + at;
}

bool FrameAccumulator::Ready(int compressV) const {
    const uint32_t n = static_cast<uint32_t>(std::max(compressV, 1));
    return frames_ > 2u * n;
}

void BlockProcessor::ResetForStart(uint32_t tick) {
    std::fill(std::begin(sums_), std::end(sums_), 0);
    std::fill(std::begin(recordA_), std::end(recordA_), Extremes{});
    std::fill(std::begin(recordB_), std::end(recordB_), Extremes{});
    averagingCounter_ = 1;
    framesInRecord_ = 0;
    averagedFrames_ = 0;
    valuesWritten = 0;
    recordingStartTick = tick;
    tubeEndTick_ = tick;
    autoSavePartStarted_ = false;
    autoSaveDisabled_ = false;
}

bool BlockProcessor::OpenAutoSavePart(AutoSaveSink& sink, bool automatic, bool firstPart) {
    if (firstPart) autoSavePartStarted_ = true;
    if (!sink.CreatePart(automatic, firstPart)) return false;
    recordsInPart_ = 1;
    return true;
}

bool BlockProcessor::FlushAutoSaveRecord(AutoSaveSink& sink, int mainChannels) {
    if (framesInRecord_ <= 0 || !sink.PartOpen()) return true;
    const int m = std::clamp(mainChannels, 0, kMaxChannels - 1);
    std::vector<int16_t> record;
    record.reserve(4 * m);
    for (int c = 0; c < m; ++c) {
        record.push_back(recordA_[c].x);
        record.push_back(recordA_[c].y);
    }
    for (int c = 0; c < m; ++c) {
        record.push_back(recordB_[c].x);
        record.push_back(recordB_[c].y);
    }
    framesInRecord_ = 0;
    return sink.WriteRecord(record.data(), record.size() * sizeof(int16_t));
}

void BlockProcessor::DisableAutoSave(BlockOutcome& outcome, const std::string& message) {
    autoSaveDisabled_ = true;
    if (!message.empty()) outcome.messages.push_back(message);
}

void BlockProcessor::GatherAutoSave(const int16_t* frame, int mainChannels, const AutoSaveSettings& autoSave,
                                    BlockTargets& targets, BlockOutcome& outcome) {
    auto follow = [](int16_t& a, int16_t& b, int16_t v) {
        if (a < b) {
            if (v < a) {
                a = b;
                b = v;
            } else if (v > b) {
                b = v;
            }
        } else {
            if (v > a) {
                a = b;
                b = v;
            } else if (v < b) {
                b = v;
            }
        }
    };
    for (int c = 0; c < mainChannels; ++c) {
        const int16_t x = frame[c * 3];
        const int16_t y = frame[c * 3 + 1];
        if (framesInRecord_ == 0) {
            recordA_[c] = recordB_[c] = Extremes{x, y};
        } else {
            follow(recordA_[c].x, recordB_[c].x, x);
            follow(recordA_[c].y, recordB_[c].y, y);
        }
    }
    ++framesInRecord_;
    if (framesInRecord_ < std::max(autoSave.AutoSaveCompression, 1)) return;
    AutoSaveSink* sink = targets.autoSave;
    if (sink && sink->PartOpen() && !FlushAutoSaveRecord(*sink, mainChannels)) {
        DisableAutoSave(outcome,
                        "Ошибка записи файла автосохранения. Возможно, диск переполнен. "
                        "Автосохранение этой записи остановлено.");
        return;
    }
    framesInRecord_ = 0;
    ++recordsInPart_;
    if (recordsInPart_ >= recordsPerPart && sink && sink->PartOpen()) {
        if (!OpenAutoSavePart(*sink, state.automatic, false)) DisableAutoSave(outcome, "");
    }
}

void BlockProcessor::ClearBlockTail(ProcessedBlock& block, int end) {
    if (lastBlockEnd_ > end) std::fill(block.values + end, block.values + lastBlockEnd_, int16_t{0});
    lastBlockEnd_ = end;
}

void BlockProcessor::UpdateCalibration(const SysConfiguration& cfg, int mainChannels) {
    // What the constants are made of; they are worked out again only when it changes.
    std::vector<int32_t>& key = calibrationScratch_;
    key.resize(7 + 6 * static_cast<size_t>(mainChannels));
    const CalibrationEntry& common = cfg.Calibration[0][kCommonCalibrationEntry];
    int32_t* k = key.data();
    for (int32_t v : {mainChannels, common.sdvig, common.koef, cfg.DopChan.DopCentreX, cfg.DopChan.DopCentreY,
                      cfg.DopChan.DopSdvig, cfg.DopChan.DopKoef})
        *k++ = v;
    for (int c = 0; c < mainChannels; ++c) {
        const CalibrationEntry& e = cfg.Calibration[0][c];
        for (int32_t v : {e.sdvig, e.koef, cfg.Centre[c].x, cfg.Centre[c].y, cfg.Smesh[c].x, cfg.Smesh[c].y}) *k++ = v;
    }
    if (key.size() == calibrationKey_.size() &&
        std::memcmp(key.data(), calibrationKey_.data(), key.size() * sizeof(int32_t)) == 0)
        return;
    calibrationKey_ = key;
    for (int c = 0; c < mainChannels; ++c) {
        const CalibrationEntry& e = cfg.Calibration[0][c];
        const double phi = (static_cast<double>(common.sdvig) + e.sdvig) * std::numbers::pi / 180.0;
        main_[c] = {cfg.Centre[c].x * kCountsPerMillivolt, cfg.Centre[c].y * kCountsPerMillivolt,
                    cfg.Smesh[c].x * kCountsPerMillivolt,  cfg.Smesh[c].y * kCountsPerMillivolt,
                    (common.koef / 1000.0) * (e.koef / 1000.0), std::cos(phi), std::sin(phi)};
    }
    const double dopPhi = cfg.DopChan.DopSdvig * std::numbers::pi / 180.0;
    additional_ = {cfg.DopChan.DopCentreX / 1000.0 * kCountsPerVolt,
                   cfg.DopChan.DopCentreY / 1000.0 * kCountsPerVolt,
                   0,
                   0,
                   cfg.DopChan.DopKoef / 1000.0,
                   std::cos(dopPhi),
                   std::sin(dopPhi)};
}

int BlockProcessor::Average(const int16_t* samples, uint32_t frames, int boardSamples, int pairs, int averaging,
                            int mainChannels, bool additional) {
    const int width = 2 * (mainChannels + 1);
    const size_t most = static_cast<size_t>(frames) / averaging + 1;
    if (averaged_.size() < most * width) averaged_.resize(most * width);
    const int summed = 2 * pairs;
    if (averaging == 1 && averagingCounter_ == 1) {
        // Every frame is an averaged frame of its own (nothing is pending: the sums are 0).
        const int values = 2 * mainChannels + (additional ? 2 : 0);
        for (uint32_t i = 0; i < frames; ++i) {
            const int16_t* f = samples + static_cast<size_t>(i) * boardSamples;
            int32_t* a = averaged_.data() + static_cast<size_t>(i) * width;
            for (int v = 0; v < values; ++v) a[v] = v < summed ? f[v] : 0;
            if (!additional) a[2 * mainChannels] = a[2 * mainChannels + 1] = 0;
        }
        return static_cast<int>(frames);
    }
    if (summed == kSums && VectorProcessing().load(std::memory_order_relaxed))
        return AverageFrames32(samples, frames, boardSamples, averaging, mainChannels, additional, averagingCounter_,
                               sums_, averaged_.data(), width);
    int count = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t* f = samples + static_cast<size_t>(i) * boardSamples;
        for (int s = 0; s < summed; ++s) sums_[s] += f[s];
        if (!AverageComplete(averagingCounter_, averaging)) {
            ++averagingCounter_;
            continue;
        }
        AverageOf(sums_, averaging, mainChannels, additional, averaged_.data() + static_cast<size_t>(count) * width);
        std::fill(std::begin(sums_), std::end(sums_), 0);
        averagingCounter_ = 1;
        ++count;
    }
    return count;
}

void BlockProcessor::Filter(const FilterDesign& fd, FilterState& filters, int count, int mainChannels, bool mainOn,
                            bool dopOn) {
    const int width = 2 * (mainChannels + 1);
    if (filtered32_.size() < averaged_.size()) filtered32_.resize(averaged_.size());
    std::memcpy(filtered32_.data(), averaged_.data(), static_cast<size_t>(count) * width * sizeof(int32_t));
    if (count == 0 || (!mainOn && !dopOn)) return;
    // The rings of a filter side by side: values first..first+rings-1 of each averaged frame.
    auto run = [&](FilterBank& bank, const FirKernel& kernel, int first, int rings) {
        const size_t n = static_cast<size_t>(count) * rings;
        if (ringOut_.size() < n) ringOut_.resize(n);
        double* in = bank.Input(rings, count);
        const bool vector = VectorProcessing().load(std::memory_order_relaxed);
        if (vector) {
            RingsIn(averaged_.data(), width, first, rings, count, in);
        } else {
            for (int j = 0; j < count; ++j) {
                const int32_t* a = averaged_.data() + static_cast<size_t>(j) * width + first;
                for (int r = 0; r < rings; ++r) in[j * rings + r] = a[r];
            }
        }
        bank.Run(kernel, averagedFrames_, rings, count, ringOut_.data());
        if (vector) {
            RingsOut(ringOut_.data(), width, first, rings, count, filtered32_.data());
        } else {
            for (int j = 0; j < count; ++j) {
                int32_t* f = filtered32_.data() + static_cast<size_t>(j) * width + first;
                for (int r = 0; r < rings; ++r) f[r] = ringOut_[j * rings + r];
            }
        }
    };
    // The additional channel first: its gap corrects the gain of the main channels.
    if (dopOn) run(filters.AdditionalBank(), filters.AdditionalKernel(fd), 2 * mainChannels, 2);
    if (mainOn) {
        // Main channels 0..14 on rings 0..29; a sixteenth main channel (a
        // layout without the additional channel) on the additional rings.
        const FirKernel& kernel = filters.MainKernel(fd);
        const int woven = std::min(mainChannels, FilterState::kAdditionalRingX / 2);
        if (woven > 0) run(filters.MainBank(), kernel, 0, 2 * woven);
        if (mainChannels > woven) run(filters.AdditionalBank(), kernel, 2 * woven, 2);
    }
}

// Built twice: with SSE4.1 the truncations are single instructions. Where
// the processor has AVX2 a recorded call goes four values at a time instead.
VZ_TARGET_CLONES("sse4.1", "default") void BlockProcessor::Calibrate(
    const SysConfiguration& cfg, int count, int channels, int mainChannels, bool additional, int16_t ts,
    bool recorded) {
    const int width = 2 * (mainChannels + 1);
    const int frameValues = 3 * channels;
    // Each row starts as a whole template row (of the widest frame) copied
    // over it; the room after the last row takes what spills over.
    const size_t values = static_cast<size_t>(count) * frameValues + kRowValues;
    if (calibrated_.size() < values) calibrated_.resize(values);
    if (gapY_.size() < static_cast<size_t>(count)) gapY_.resize(count);
    if (recorded) {
        if (raw_.size() < values) raw_.resize(values);
        if (filtered_.size() < values) filtered_.resize(values);
    }
    const bool gapCorrection = cfg.DopChan.DopVklKorr != 0;
    const bool detect = cfg.Filter.DetectVkl != 0;
    const Rotation& d = additional_;
    // Every position of a frame as it starts: 0, 0 and the time stamp.
    int16_t row[kRowValues] = {};
    for (int c = 0; c < channels; ++c) {
        row[c * 3] = row[c * 3 + 1] = 0;
        row[c * 3 + 2] = ts;
    }
    // Without the gap correction each channel's gain is the same for every frame.
    const bool corrected = additional && gapCorrection;
    double gains[kMaxChannels];
    for (int c = 0; c < mainChannels; ++c) gains[c] = std::clamp(main_[c].gain, 0.01, 30.0);
    if (recorded && VectorProcessing().load(std::memory_order_relaxed)) {
        MainLanes lanes;
        for (int c = 0; c < kMaxChannels; ++c) {
            const Rotation m = c < mainChannels ? main_[c] : Rotation{};
            const double g = c < mainChannels ? (corrected ? m.gain : gains[c]) : 0;
            lanes.centre[2 * c] = m.cx;
            lanes.centre[2 * c + 1] = -m.cy;
            lanes.first[2 * c] = m.cosPhi;
            lanes.first[2 * c + 1] = -m.sinPhi;
            lanes.second[2 * c] = m.sinPhi;
            lanes.second[2 * c + 1] = m.cosPhi;
            lanes.shift[2 * c] = m.sx;
            lanes.shift[2 * c + 1] = -m.sy;
            lanes.gain[2 * c] = lanes.gain[2 * c + 1] = g;
        }
        const CalibrationRows rows{averaged_.data(), filtered32_.data(), width,     frameValues,     channels,
                                   mainChannels,     additional,         corrected, detect,          &cfg,
                                   row,              calibrated_.data(), raw_.data(), filtered_.data(), gapY_.data()};
        CalibrateRecordedFrames(rows, lanes, additional_, count);
        return;
    }
    for (int j = 0; j < count; ++j) {
        const int32_t* a = averaged_.data() + static_cast<size_t>(j) * width;
        const int32_t* f = filtered32_.data() + static_cast<size_t>(j) * width;
        int16_t* out = calibrated_.data() + static_cast<size_t>(j) * frameValues;
        const int filtAddX = f[2 * mainChannels], filtAddY = f[2 * mainChannels + 1];
        int addX = 0, addY = 0;
        if (additional) {
            const double ax = std::trunc(filtAddX + d.cx), ay = std::trunc(filtAddY - d.cy);
            addX = ClampTruncate(std::trunc((ax * d.cosPhi + ay * d.sinPhi) * d.gain));
            addY = ClampTruncate(std::trunc((-ax * d.sinPhi + ay * d.cosPhi) * d.gain));
        }
        gapY_[j] = addY;
        const double k = corrected ? GapCorrection(addY, cfg) / 1000.0 : 1.0;
        if (recorded) {
            std::memcpy(out, row, sizeof(row));
            for (int c = 0; c < mainChannels; ++c) {
                const Rotation& m = main_[c];
                const double g = corrected ? std::clamp(m.gain * k, 0.01, 30.0) : gains[c];
                const double x = std::trunc(f[2 * c] + m.cx), y = std::trunc(f[2 * c + 1] - m.cy);
                double dX = (x * m.cosPhi + y * m.sinPhi) * g + m.sx;
                double dY = (-x * m.sinPhi + y * m.cosPhi) * g - m.sy;
                if (detect) {
                    dX = std::fabs(std::trunc(dX));
                    dY = -std::fabs(std::trunc(dY));
                }
                out[c * 3] = ClampTruncate(dX);
                out[c * 3 + 1] = ClampTruncate(dY);
            }
            // Spare positions (up to the additional channel, to the end
            // without one) stay as the template row has them.
            if (additional) {
                out[(channels - 1) * 3] = static_cast<int16_t>(addX);
                out[(channels - 1) * 3 + 1] = static_cast<int16_t>(addY);
            }

            // The recording files: averaged and filtered values, the same layout.
            int16_t* r = raw_.data() + static_cast<size_t>(j) * frameValues;
            int16_t* q = filtered_.data() + static_cast<size_t>(j) * frameValues;
            std::memcpy(r, row, sizeof(row));
            std::memcpy(q, row, sizeof(row));
            for (int c = 0; c < mainChannels; ++c) {
                r[c * 3] = static_cast<int16_t>(a[2 * c]);
                r[c * 3 + 1] = static_cast<int16_t>(a[2 * c + 1]);
                q[c * 3] = static_cast<int16_t>(f[2 * c]);
                q[c * 3 + 1] = static_cast<int16_t>(f[2 * c + 1]);
            }
            if (additional) {
                const int last = (channels - 1) * 3;
                r[last] = static_cast<int16_t>(a[2 * mainChannels]);
                r[last + 1] = static_cast<int16_t>(a[2 * mainChannels + 1]);
                q[last] = static_cast<int16_t>(filtAddX);
                q[last + 1] = static_cast<int16_t>(filtAddY);
            }
        }
    }
}

bool BlockProcessor::DetectAndTest(const SysConfiguration& cfg, const AutoSaveSettings& autoSave, int count,
                                   int channels, int mainChannels, bool additional, bool recorded,
                                   BlockTargets& targets, BlockOutcome& outcome) {
    bool stopRequest = false;
    const uint32_t stopDelay = DelayMs(cfg.DopChan.DelayStop);
    const int frameValues = 3 * channels;
    for (int j = 0; j < count; ++j) {
        // Only an additional channel measures the gap; without one the tube
        // counts as present.
        const double gap = std::abs(gapY_[j]) * 4 / kCountsPerVolt;
        if (additional) {
            outcome.gapMeasured = true;
            outcome.gap = gap;
        }
        tubePresent_ = !additional || cfg.DopChan.NomZazor < gap * 1000;
        if (state.automatic && !state.recording && tubePresent_) {
            state.recording = true;
            outcome.automaticStart = true;
        }
        if (state.automatic && state.recording && valuesWritten / (3u * channels) > 1000 && !tubePresent_)
            state.tubeEnd = true;
        if (state.running && state.automatic && state.tubeEnd) {
            if (static_cast<uint32_t>(GetTickCount() - tubeEndTick_) > stopDelay) {
                stopRequest = true;
                state.tubeEnd = false;
            }
        }
        ++averagedFrames_;
        if (autoSave.AutoSaveUse && state.recording && recorded && !autoSaveDisabled_)
            GatherAutoSave(calibrated_.data() + static_cast<size_t>(j) * frameValues, mainChannels, autoSave,
                           targets, outcome);
    }
    return stopRequest;
}

int BlockProcessor::FillBlock(int count, int channels, bool recorded, ProcessedBlock& block) {
    const int frameValues = 3 * channels;
    const int fitting = recorded ? std::min(count, kBlockValues / frameValues) : 0;
    if (fitting > 0)
        std::memcpy(block.values, calibrated_.data(), static_cast<size_t>(fitting) * frameValues * sizeof(int16_t));
    block.count = fitting;
    ClearBlockTail(block, fitting * frameValues);
    return fitting;
}

bool BlockProcessor::WriteAndLimit(int count, int channels, bool recorded, BlockTargets& targets,
                                   const ProcessedBlock& block, BlockOutcome& outcome) {
    bool stopRequest = false;
    const int frameValues = 3 * channels;
    auto failed = [&](const std::string& name) {
        outcome.writeFailed = true;
        outcome.messages.push_back(WriteFailedMessage(name));
        stopRequest = true;
    };
    if (state.recording) {
        const size_t values = recorded ? static_cast<size_t>(count) * frameValues : 0;
        if (!targets.tempFile->Write(filtered_.data(), values * sizeof(int16_t))) {
            failed(targets.tempName);
        } else {
            valuesWritten += values;
            if (!targets.rawFile->Write(raw_.data(), values * sizeof(int16_t)))
                failed(targets.rawName);
            else if (!targets.autoFile->Write(block.values, static_cast<size_t>(block.count) * frameValues * 2))
                failed(targets.autoName);
        }
    }

    if (!outcome.writeFailed) {
        if (!state.endless) {
            if (targets.tempFile->Length() >= limits_.stopLength) stopRequest = true;
        } else {
            const uint64_t p = targets.tempFile->Position();
            if (p >= limits_.wrapPosition && state.recording) {
                const bool ok = targets.tempFile->SetLength(p) && targets.tempFile->Seek(kRecordingHeaderBytes) &&
                                targets.rawFile->SetLength(p) && targets.rawFile->Seek(kRecordingHeaderBytes) &&
                                targets.autoFile->Seek(kRecordingHeaderBytes);
                if (!ok) failed(targets.tempName);
            }
            const uint64_t unit = std::max<uint64_t>(limits_.markUnit, 1);
            if (p / unit >= static_cast<uint64_t>(clearingMark_)) {
                outcome.clearPlane1 = true;
                clearingMark_ += 2;
                if (clearingMark_ > 10) clearingMark_ = 2;
            }
        }
    }
    return stopRequest;
}

bool BlockProcessor::Recorded(const SysConfiguration& cfg, const AutoSaveSettings& autoSave, uint32_t tick,
                              BlockTargets& targets, BlockOutcome& outcome) {
    if (!state.automatic) return true;
    bool recorded = false;
    if (!state.recording) recordingStartTick = tick;
    if (!state.tubeEnd) tubeEndTick_ = tick;
    if (state.recording) {
        recorded = DelayMs(cfg.DopChan.DalayStart) < static_cast<uint32_t>(tick - recordingStartTick);
        if (recorded && autoSave.AutoSaveUse && !autoSavePartStarted_ && !autoSaveDisabled_ && targets.autoSave) {
            // A part that cannot be created has shown its message; this
            // recording goes on without autosave.
            if (!OpenAutoSavePart(*targets.autoSave, true, true)) DisableAutoSave(outcome, "");
        }
    }
    return recorded;
}

void BlockProcessor::Process(const SysConfiguration& cfg, const AutoSaveSettings& autoSave,
                             const ChannelLayout& layout, const int16_t* samples, uint32_t frames,
                             FilterState& filters, BlockTargets& targets, ProcessedBlock& block,
                             BlockOutcome& outcome) {
    // Only the frames of this call are valid; what an earlier call left
    // behind them is cleared.
    block.count = 0;
    outcome = BlockOutcome{};
    const int C = std::clamp(layout.channels, 1, kMaxChannels);
    // The positions as the acquisition object lays them out: main channels
    // first; the additional channel last when the layout has one; spare
    // positions between (without one, up to the end).
    const bool A = layout.additional;
    const int M = std::clamp(layout.mainChannels, 0, A ? C - 1 : C);
    const int boardSamples = std::max(layout.boardSamples, 1);
    const int pairs = std::min(C, boardSamples / 2);
    const int N = std::max(cfg.CompressV, 1);
    if (!targets.tempFile || !targets.rawFile || !targets.autoFile) {
        ClearBlockTail(block, 0);
        return;
    }

    const uint32_t t = GetTickCount();
    const int16_t ts = BlockTimeStamp(t, recordingStartTick);
    const bool recorded = Recorded(cfg, autoSave, t, targets, outcome);

    const FilterDesign& fd = cfg.Filter;
    const bool mainOn = (fd.HighPassVkl || fd.LowPassVkl) && DesignTaps(fd.MainTaps) > 0 &&
                        DesignSlots(fd.MainInterleave) > 0;
    const bool dopOn = fd.ZazorPassVkl && DesignTaps(fd.DopTaps) > 0 && DesignSlots(fd.DopInterleave) > 0;
    if ((mainOn || dopOn) && !filters.Matches(fd)) filters.Alloc(fd);
    UpdateCalibration(cfg, M);

    const int count = Average(samples, frames, boardSamples, pairs, N, M, A);
    Filter(fd, filters, count, M, mainOn, A && dopOn);
    Calibrate(cfg, count, C, M, A, ts, recorded);
    bool stopRequest = DetectAndTest(cfg, autoSave, count, C, M, A, recorded, targets, outcome);
    FillBlock(count, C, recorded, block);
    stopRequest = WriteAndLimit(count, C, recorded, targets, block, outcome) || stopRequest;

    if (stopRequest) {
        state.recording = false;
        state.tubeEnd = false;
        outcome.stopRequested = true;
    }
}

}  // namespace vz
