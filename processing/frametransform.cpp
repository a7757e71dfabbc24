/*
 * Corrects recorded 16-bit frames in place, three values per channel, of which only X and Y are
 * rewritten. The constructor boils the configurations down to per-channel constants, and Apply
 * then picks scalar or AVX2 arithmetic by a flag fixed at construction. In either path the
 * additional channel is worked out first, because its corrected Y can give the gap factor that
 * enters every main channel's gain. The main channels then go through centring, rotation, gain,
 * offset, optional folding of signs and limiting to 16 bits, with truncation toward zero between
 * steps. The vector path hands its last frames to the scalar one, so the two must stay in step
 * whenever either is edited.
 */
#include "processing/frametransform.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

#include "processing/signalhelpers.h"

namespace vz {
namespace {

// Limits of a main channel's total gain (common gain x gap factor x own gain). A product of zero
// or below is raised to 0.01, so a channel is neither blanked nor inverted by its gain. The
// additional channel's gain is not limited this way.
constexpr double kGainLow = 0.01;
constexpr double kGainHigh = 30.0;

// Limits before converting, since casting a double outside the int range is undefined. The negated
// comparison also catches NaN, which becomes 0. In-range values lose their fraction toward zero:
// -2.7 gives -2.
int32_t ClampRange(double v) {
  if (!(v > -32768.0)) return v != v ? 0 : -32768;
  if (v >= 32767.0) return 32767;
  return static_cast<int32_t>(v);
}

// The processor is asked once; later calls reuse the stored answer.
bool VectorUnitsPresent() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Reads X and Y of one channel together, X in the low half and Y in the high half. memcpy is used
// because the address need not be a multiple of four and the data is int16_t.
int32_t Load32(const int16_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Writes exactly one X, Y pair, so the third value of the channel stays untouched.
void Store32(int16_t* p, int32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

// Everything that depends on the configuration is settled here; the other methods only read the
// members, so a changed configuration needs a new object.
FrameTransform::FrameTransform(const RecordingLayout& layout, const SysConfiguration& configuration,
                               const SysConfiguration& gapConfiguration, bool vectorUnits) {
  const RecordingLayout l = layout.Normalised();
  channels_ = l.channels;
  additional_ = l.additional;
  // The additional channel, when there is one, sits in the last position. With 4 channels, one of
  // them additional, and 2 transformed, spareEnd_ is 3: position 2 is spare and position 3 is the
  // additional channel.
  spareEnd_ = additional_ ? channels_ - 1 : channels_;
  // Main channels beyond the calibration's centre points give 0.
  transformed_ = std::min({l.mainChannels, kCentrePoints - 1, 16});
  correct_ = additional_ && configuration.DopChan.DopVklKorr != 0;
  gapFactorUsed_ = configuration.DopChan.DopVklKorr != 0;
  detect_ = configuration.Filter.DetectVkl != 0;
  // ApplyVector contains AVX2 instructions, so this flag must stay false on a processor without
  // them, whatever the caller asks for.
  vector_ = vectorUnits && VectorUnitsPresent();

  // The common entry applies to all main channels: its angle is added to each channel's own, and
  // its gain multiplies theirs. Gains are stored in thousandths, so a koef of 1500 means 1.5.
  const CalibrationEntry& common = configuration.Calibration[0][kCommonCalibrationEntry];
  common_ = common.koef / 1000.0;
  for (int c = 0; c < transformed_; ++c) {
    const CalibrationEntry& own = configuration.Calibration[0][c];
    Channel& t = main_[c];
    t.cx = configuration.Centre[c].x * kCountsPerMillivolt;
    t.cy = configuration.Centre[c].y * kCountsPerMillivolt;
    t.sx = configuration.Smesh[c].x * kCountsPerMillivolt;
    t.sy = configuration.Smesh[c].y * kCountsPerMillivolt;
    const double phi = (static_cast<double>(common.sdvig) + own.sdvig) * std::numbers::pi / 180.0;
    t.cosPhi = std::cos(phi);
    t.sinPhi = std::sin(phi);
    t.own = own.koef / 1000.0;
    // These two flags let the vector path skip an addition and a truncation per value, but only if
    // no transformed channel needs them; a single nonzero constant turns the step on for all.
    centred_ = centred_ || t.cx != 0.0 || t.cy != 0.0;
    offset_ = offset_ || t.sx != 0.0 || t.sy != 0.0;
  }
  addCx_ = configuration.DopChan.DopCentreX * kCountsPerMillivolt;
  addCy_ = configuration.DopChan.DopCentreY * kCountsPerMillivolt;
  const double addPhi = configuration.DopChan.DopSdvig * std::numbers::pi / 180.0;
  addCos_ = std::cos(addPhi);
  addSin_ = std::sin(addPhi);
  addGain_ = configuration.DopChan.DopKoef / 1000.0;
  // Compared with the gap times 1000, so it is held in thousandths of the gap's unit. These three
  // values come from the gap configuration, while the switch for the correction comes from the
  // main one.
  nominal_ = gapConfiguration.DopChan.NomZazor;
  slopeBelow_ = gapConfiguration.DopChan.ParamKorr1 / 1000.0;
  slopeAbove_ = gapConfiguration.DopChan.ParamKorr2 / 1000.0;

  keep_.assign(FrameValues(), static_cast<int16_t>(-1));
  // Only X and Y get a zero mask. With spare position 2, entries 6 and 7 become 0 and entry 8
  // keeps all its bits, which preserves the time stamp.
  for (int c = transformed_; c < spareEnd_; ++c) keep_[3 * c] = keep_[3 * c + 1] = 0;

  // Lane j of a pair: channel 2p + j / 2, X for even j and Y for odd j. An
  // X lane computes xc cos + yc sin, a Y lane yc cos + xc (-sin): the sum
  // -xc sin + yc cos of the single-sample transform with its terms swapped.
  for (int p = 0; p < 8; ++p) {
    // Channels past the transformed ones get the default constants (no shift, no rotation, gain
    // 1), so every lane holds a defined value even where a pair is only half used.
    double(&v)[kLaneKinds][4] = lanes_[p];
    for (int j = 0; j < 4; ++j) {
      const int c = 2 * p + j / 2;
      const Channel t = c < transformed_ ? main_[c] : Channel{};
      const bool x = j % 2 == 0;
      // The centre's Y is subtracted in the scalar formula, so it is stored negated and the vector
      // code only ever adds. An X lane's partner is Y and a Y lane's partner is X, hence the
      // swapped constants in the next row.
      v[kAddOwn][j] = x ? t.cx : -t.cy;
      v[kAddPartner][j] = x ? -t.cy : t.cx;
      v[kCos][j] = t.cosPhi;
      v[kSin][j] = x ? t.sinPhi : -t.sinPhi;
      v[kOwn][j] = t.own;
      v[kPost][j] = x ? t.sx : -t.sy;
    }
  }
}

// The frames are overwritten, so each frame must pass through once only; a second call would
// transform the results again.
void FrameTransform::Apply(int16_t* frames, size_t count) const {
  if (count == 0) return;
  if (vector_) {
    ApplyVector(frames, count);
  } else {
    ApplyPlain(frames, count);
  }
}

// Must read the additional slot while it still holds the recorded values. Without an additional
// channel x and y are 0 and the gap factor is 1.
void FrameTransform::Additional(const int16_t* frame, int32_t& x, int32_t& y, double& commonGap) const {
  int gapKoef = 1000;
  x = y = 0;
  if (additional_) {
    const int16_t* slot = frame + 3 * (channels_ - 1);
    const double xc = std::trunc(slot[0] + addCx_), yc = std::trunc(slot[1] - addCy_);
    x = ClampRange(std::trunc(std::trunc(xc * addCos_ + yc * addSin_) * addGain_));
    y = ClampRange(std::trunc(std::trunc(-xc * addSin_ + yc * addCos_) * addGain_));
    if (correct_) {
      // The gain correction by the gap, as GapCorrection computes it.
      const double gap = std::fabs(static_cast<double>(y)) * 4.0 / kCountsPerVolt + 1.0;
      // With y = 0 the gap is 1 and g is 1000. For a nominal value of 2000 and a lower slope of
      // 0.5, r = 0.5 x (1000 - 2000) + 1000 = 500, which makes the factor 0.5. At exactly the
      // nominal gap r is 1000 and the gain is unchanged.
      const double g = gap * 1000.0;
      const double k = g < nominal_ ? slopeBelow_ : slopeAbove_;
      const double r = std::trunc(k * (g - nominal_) + 1000.0);
      // Keeps the conversion to int defined. NaN fails the comparison too and is given 1000, the
      // neutral factor.
      if (!(r > INT32_MIN)) {
        gapKoef = r != r ? 1000 : INT32_MIN;
      } else {
        gapKoef = r >= INT32_MAX ? INT32_MAX : static_cast<int>(r);
      }
    }
  }
  // The correction may be switched on without an additional channel to measure the gap; gapKoef is
  // then still 1000 and the factor 1.
  const double gapFactor = gapFactorUsed_ ? gapKoef / 1000.0 : 1.0;
  commonGap = common_ * gapFactor;
}

// The reference arithmetic, one frame at a time. It also finishes the frames that do not fill a
// block of four in ApplyVector.
void FrameTransform::ApplyPlain(int16_t* frames, size_t count) const {
  const size_t stride = FrameValues();
  const int d = channels_;
  for (size_t f = 0; f < count; ++f) {
    int16_t* frame = frames + f * stride;
    int32_t addX, addY;
    double commonGap;
    Additional(frame, addX, addY, commonGap);
    for (int c = 0; c < transformed_; ++c) {
      const Channel& t = main_[c];
      // Truncation after each step is part of the result and cannot be merged into one at the end:
      // 10 + 0.7 becomes 10, while -10 + 0.7 becomes -9. Both values are read before either is
      // written, as the rotation mixes them.
      const double xc = std::trunc(frame[3 * c] + t.cx), yc = std::trunc(frame[3 * c + 1] - t.cy);
      const double g = std::clamp(commonGap * t.own, kGainLow, kGainHigh);
      double X = std::trunc(std::trunc(xc * t.cosPhi + yc * t.sinPhi) * g);
      double Y = std::trunc(std::trunc(-xc * t.sinPhi + yc * t.cosPhi) * g);
      X = std::trunc(X + t.sx);
      Y = std::trunc(Y - t.sy);
      // Folds the signs so that X is not negative and Y not positive. It comes after the offset,
      // which could change a sign, and before the limiting, which turns a folded 32768 into 32767.
      if (detect_) {
        X = std::fabs(X);
        Y = -std::fabs(Y);
      }
      frame[3 * c] = static_cast<int16_t>(ClampRange(X));
      frame[3 * c + 1] = static_cast<int16_t>(ClampRange(Y));
    }
    for (int c = transformed_; c < spareEnd_; ++c) {
      frame[3 * c] = 0;
      frame[3 * c + 1] = 0;
    }
    // Stored last from the values computed at the top of the loop; the channel loops above stop
    // short of this position.
    if (additional_) {
      frame[3 * (d - 1)] = static_cast<int16_t>(addX);
      frame[3 * (d - 1) + 1] = static_cast<int16_t>(addY);
    }
  }
}

namespace {

// Only AVX2 (no fused multiply-add), so every product and sum is rounded on
// its own as in the plain arithmetic.
#define VZ_VECTOR __attribute__((target("avx2"), always_inline)) inline

// Rounds toward zero as std::trunc does, without raising the inexact exception flag.
constexpr int kTrunc = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;

// X and Y of two main channels of one frame (lanes X0 Y0 X1 Y1); `v` the
// pair's constants in the order of FrameTransform's lanes.
// Without centring (all centre points 0) the centred values are the
// values themselves, whole numbers; without offsets the offset leaves the
// rotated value as it is but for the sign of a zero, which the 16-bit
// result does not keep.
template <bool Centred, bool Offset>
VZ_VECTOR void TransformPair(int16_t* at, const double (*v)[4], __m256d commonGap, bool detect) {
  // Gathers the X, Y pairs of two channels that lie three values apart, leaving out the time stamp
  // between them.
  const __m128i raw = _mm_unpacklo_epi32(_mm_cvtsi32_si128(Load32(at)), _mm_cvtsi32_si128(Load32(at + 3)));
  const __m256d own = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(raw));
  // Swaps X and Y within each channel, so that each lane has the other coordinate at hand for the
  // rotation.
  const __m256d partner = _mm256_permute_pd(own, 0x5);
  __m256d o = own, q = partner;
  if constexpr (Centred) {
    // The aligned loads rely on lanes_ being 32-byte aligned with rows of four doubles. The row
    // numbers follow the Lane enum, so reordering it means changing these too.
    o = _mm256_round_pd(_mm256_add_pd(own, _mm256_load_pd(v[0])), kTrunc);
    q = _mm256_round_pd(_mm256_add_pd(partner, _mm256_load_pd(v[1])), kTrunc);
  }
  const __m256d g = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(commonGap, _mm256_load_pd(v[4])), _mm256_set1_pd(kGainLow)),
                                  _mm256_set1_pd(kGainHigh));
  // The sine row already carries the minus sign for Y lanes, so one expression serves both
  // coordinates. Products and sum are rounded separately; a fused multiply-add could truncate to a
  // different whole number.
  __m256d r = _mm256_round_pd(
      _mm256_add_pd(_mm256_mul_pd(o, _mm256_load_pd(v[2])), _mm256_mul_pd(q, _mm256_load_pd(v[3]))), kTrunc);
  r = _mm256_round_pd(_mm256_mul_pd(r, g), kTrunc);
  if constexpr (Offset) r = _mm256_round_pd(_mm256_add_pd(r, _mm256_load_pd(v[5])), kTrunc);
  if (detect) {
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    // Clearing the sign bit gives the magnitude; setting it again in the Y lanes alone gives -|Y|.
    r = _mm256_or_pd(_mm256_and_pd(r, magnitude), _mm256_setr_pd(0.0, -0.0, 0.0, -0.0));
  }
  // Limited while still double, because the conversion to 32 bits yields a fixed indefinite value
  // for anything out of range.
  r = _mm256_min_pd(_mm256_max_pd(r, _mm256_set1_pd(-32768.0)), _mm256_set1_pd(32767.0));
  const __m128i packed = _mm_packs_epi32(_mm256_cvttpd_epi32(r), _mm_setzero_si128());
  Store32(at, _mm_cvtsi128_si32(packed));
  Store32(at + 3, _mm_extract_epi32(packed, 1));
}

// The same for one channel (lanes X Y).
template <bool Centred, bool Offset>
VZ_VECTOR void TransformOne(int16_t* at, const double (*v)[4], __m256d commonGap, bool detect) {
  // Uses the lower half of the pair's constants, which belongs to its first channel; the upper
  // half is not read.
  const __m128d cg = _mm256_castpd256_pd128(commonGap);
  const __m128d own = _mm_cvtepi32_pd(_mm_cvtepi16_epi32(_mm_cvtsi32_si128(Load32(at))));
  const __m128d partner = _mm_permute_pd(own, 0x1);
  __m128d o = own, q = partner;
  if constexpr (Centred) {
    o = _mm_round_pd(_mm_add_pd(own, _mm_load_pd(v[0])), kTrunc);
    q = _mm_round_pd(_mm_add_pd(partner, _mm_load_pd(v[1])), kTrunc);
  }
  const __m128d g =
      _mm_min_pd(_mm_max_pd(_mm_mul_pd(cg, _mm_load_pd(v[4])), _mm_set1_pd(kGainLow)), _mm_set1_pd(kGainHigh));
  __m128d r =
      _mm_round_pd(_mm_add_pd(_mm_mul_pd(o, _mm_load_pd(v[2])), _mm_mul_pd(q, _mm_load_pd(v[3]))), kTrunc);
  r = _mm_round_pd(_mm_mul_pd(r, g), kTrunc);
  if constexpr (Offset) r = _mm_round_pd(_mm_add_pd(r, _mm_load_pd(v[5])), kTrunc);
  if (detect) {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    r = _mm_or_pd(_mm_and_pd(r, magnitude), _mm_setr_pd(0.0, -0.0));
  }
  r = _mm_min_pd(_mm_max_pd(r, _mm_set1_pd(-32768.0)), _mm_set1_pd(32767.0));
  const __m128i packed = _mm_packs_epi32(_mm_cvttpd_epi32(r), _mm_setzero_si128());
  // Four bytes only: this may be the last main channel, and the values after its Y belong to the
  // time stamp and to other positions.
  Store32(at, _mm_cvtsi128_si32(packed));
}

// The main channels of one frame.
template <bool Centred, bool Offset>
VZ_VECTOR void MainChannels(int16_t* frame, const double (*lanes)[6][4], int pairs, bool single,
                            __m256d commonGap, bool detect) {
  // A pair spans six values. With 15 transformed channels there are 7 pairs and the single one
  // uses lanes[7]; with 16 there are 8 pairs and no single, so the table is not overrun.
  for (int p = 0; p < pairs; ++p) TransformPair<Centred, Offset>(frame + 6 * p, lanes[p], commonGap, detect);
  if (single) TransformOne<Centred, Offset>(frame + 6 * pairs, lanes[pairs], commonGap, detect);
}

}  // namespace

// The attribute enables AVX2 for this function alone, so the rest of the file can be built for
// plainer processors. Call it only when vector_ is set.
__attribute__((target("avx2"))) void FrameTransform::ApplyVector(int16_t* frames, size_t count) const {
  const size_t stride = FrameValues();
  const int d = channels_;
  const int pairs = transformed_ / 2;
  const bool single = transformed_ % 2 != 0;
  const __m256d floor16 = _mm256_set1_pd(-32768.0), ceil16 = _mm256_set1_pd(32767.0);
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));

  const int16_t* keep = keep_.data();
  // Without spare positions nothing needs clearing.
  const bool spare = transformed_ < spareEnd_;
  // The largest multiple of 16 within the frame: for 15 channels the stride is 45, so 32 values go
  // by vector and 13 singly. Staying within the stride avoids reading past keep_ or past the last
  // frame.
  const size_t whole = spare ? stride / 16 * 16 : 0;
  const size_t clearEnd = spare ? stride : 0;
  alignas(32) double commonGap[4];
  alignas(16) int32_t addX[4], addY[4];
  size_t f = 0;
  for (; f + 4 <= count; f += 4) {
    int16_t* block = frames + f * stride;
    if (additional_) {
      // The additional channels of four frames: lanes are frames.
      const size_t a = 3 * static_cast<size_t>(d - 1);
      const __m128i xy = _mm_setr_epi32(Load32(block + a), Load32(block + stride + a),
                                        Load32(block + 2 * stride + a), Load32(block + 3 * stride + a));
      // Shifting left and then arithmetically right sign-extends the low half, X; the right shift
      // alone yields Y. The word 0x0005FFFE gives X = -2 and Y = 5.
      const __m256d x = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(xy, 16), 16));
      const __m256d y = _mm256_cvtepi32_pd(_mm_srai_epi32(xy, 16));
      const __m256d cosv = _mm256_set1_pd(addCos_), sinv = _mm256_set1_pd(addSin_);
      const __m256d gain = _mm256_set1_pd(addGain_);
      const __m256d xc = _mm256_round_pd(_mm256_add_pd(x, _mm256_set1_pd(addCx_)), kTrunc);
      const __m256d yc = _mm256_round_pd(_mm256_sub_pd(y, _mm256_set1_pd(addCy_)), kTrunc);
      __m256d X = _mm256_round_pd(_mm256_add_pd(_mm256_mul_pd(xc, cosv), _mm256_mul_pd(yc, sinv)), kTrunc);
      __m256d Y = _mm256_round_pd(
          _mm256_add_pd(_mm256_mul_pd(xc, _mm256_set1_pd(-addSin_)), _mm256_mul_pd(yc, cosv)), kTrunc);
      // Limited before the conversion below, so addX and addY already fit 16 bits when they are
      // stored into the frames.
      X = _mm256_min_pd(_mm256_max_pd(_mm256_round_pd(_mm256_mul_pd(X, gain), kTrunc), floor16), ceil16);
      Y = _mm256_min_pd(_mm256_max_pd(_mm256_round_pd(_mm256_mul_pd(Y, gain), kTrunc), floor16), ceil16);
      const __m128i yi = _mm256_cvttpd_epi32(Y);
      _mm_store_si128(reinterpret_cast<__m128i*>(addX), _mm256_cvttpd_epi32(X));
      _mm_store_si128(reinterpret_cast<__m128i*>(addY), yi);
      __m256d factor = _mm256_set1_pd(1.0);
      if (correct_) {
        // The gap is taken from the converted whole number, as in Additional, and not from the
        // double it came from.
        const __m256d yd = _mm256_cvtepi32_pd(yi);
        const __m256d gap = _mm256_add_pd(
            _mm256_div_pd(_mm256_mul_pd(_mm256_and_pd(yd, magnitude), _mm256_set1_pd(4.0)),
                          _mm256_set1_pd(kCountsPerVolt)),
            _mm256_set1_pd(1.0));
        const __m256d g = _mm256_mul_pd(gap, _mm256_set1_pd(1000.0));
        const __m256d nominal = _mm256_set1_pd(nominal_);
        const __m256d k = _mm256_blendv_pd(_mm256_set1_pd(slopeAbove_), _mm256_set1_pd(slopeBelow_),
                                           _mm256_cmp_pd(g, nominal, _CMP_LT_OQ));
        __m256d r = _mm256_round_pd(
            _mm256_add_pd(_mm256_mul_pd(k, _mm256_sub_pd(g, nominal)), _mm256_set1_pd(1000.0)), kTrunc);
        // NaN has to be replaced before the limiting, because the maximum returns its second
        // operand for NaN and would turn it into INT32_MIN.
        r = _mm256_blendv_pd(r, _mm256_set1_pd(1000.0), _mm256_cmp_pd(r, r, _CMP_UNORD_Q));
        r = _mm256_min_pd(_mm256_max_pd(r, _mm256_set1_pd(INT32_MIN)), _mm256_set1_pd(INT32_MAX));
        const __m256d koef = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(r));
        if (gapFactorUsed_) factor = _mm256_div_pd(koef, _mm256_set1_pd(1000.0));
      }
      _mm256_store_pd(commonGap, _mm256_mul_pd(_mm256_set1_pd(common_), factor));
    } else {
      _mm256_store_pd(commonGap, _mm256_set1_pd(common_ * 1.0));
    }
    for (int k = 0; k < 4; ++k) {
      int16_t* frame = block + k * stride;
      // Each frame has its own gap factor, so the gain is spread over the lanes anew for every
      // frame.
      const __m256d cg = _mm256_set1_pd(commonGap[k]);
      // The spare positions cleared 16 values at a time, the rest one by one.
      for (size_t v = 0; v < whole; v += 16) {
        __m256i* at = reinterpret_cast<__m256i*>(frame + v);
        _mm256_storeu_si256(at, _mm256_and_si256(_mm256_loadu_si256(at),
                                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keep + v))));
      }
      for (size_t v = whole; v < clearEnd; ++v) frame[v] = static_cast<int16_t>(frame[v] & keep[v]);
      // The flags select one of four compiled variants, which keeps tests for centring and offset
      // out of the arithmetic itself.
      if (centred_) {
        if (offset_) {
          MainChannels<true, true>(frame, lanes_, pairs, single, cg, detect_);
        } else {
          MainChannels<true, false>(frame, lanes_, pairs, single, cg, detect_);
        }
      } else if (offset_) {
        MainChannels<false, true>(frame, lanes_, pairs, single, cg, detect_);
      } else {
        MainChannels<false, false>(frame, lanes_, pairs, single, cg, detect_);
      }
      // The slot is replaced by the result computed for this frame before the loop.
      if (additional_) {
        frame[3 * (d - 1)] = static_cast<int16_t>(addX[k]);
        frame[3 * (d - 1) + 1] = static_cast<int16_t>(addY[k]);
      }
    }
  }
  // The remaining one to three frames: for a count of 10, blocks start at 0 and 4, and frames 8
  // and 9 go through the scalar path.
  if (f < count) ApplyPlain(frames + f * stride, count - f);
}

}  // namespace vz
