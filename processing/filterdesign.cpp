/*
 * Turns cut-offs in hertz into FIR coefficients, a tap count and an interleave factor for the main
 * and the additional filter of a record. DesignFilters calls DesignFilter once per switched-on
 * filter; that call normalises the cut-offs, picks the interleave factor, checks the band edges,
 * estimates the length and runs the Remez exchange. Coefficients are copied only after every check
 * has passed, so a refused or unconverged design leaves the old ones in the record.
 */
#include "processing/filterdesign.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/message.h"
#include "processing/filterstate.h"
#include "processing/remez.h"

namespace vz {
namespace {

constexpr const char* kMsgInterleave =
    "Слишком высокая частота дискретизации. Недопустимая частота среза";
constexpr const char* kMsgHighPass = "Слишком высокая частота среза ФВЧ";
constexpr const char* kMsgBandLowPass = "Слишком высокая частота среза ФНЧ";
constexpr const char* kMsgNarrowBand = "Слишком узкая полоса пропускания фильтра";
constexpr const char* kMsgLowPass = "Слишком высокая частота ФНЧ";
constexpr const char* kMsgOrder = "Фильтр слишком высокого порядка";

constexpr int kMaxInterleave = 200;
// The pass band begins or ends this far inside the given cut-off.
constexpr double kTransition = 0.005;

// Ripples and transition width of every design, single precision.
constexpr float kPassRipple = 0.03f;
constexpr float kStopRipple = 0.001f;
constexpr float kTransitionF = 0.005f;

// The band-pass range checks and the interleave check leave the progress window open; the other
// refusals close it.
struct Refusal {
  const char* message;
  bool endsProgress;
};

FilterDesignResult Refuse(const FilterDesignInputs& inputs, Refusal refusal) {
  ShowMessage(refusal.message, MsgIcon::Stop);
  if (refusal.endsProgress && inputs.endProgress) inputs.endProgress();
  return {0, 1};
}

}  // namespace

// With 16 channels, 150 kHz and averaging over 3, 50 Hz gives 50 x 3 x 2 x 16 / 150000 = 0.032.
double NormalisedFrequency(const FilterDesignInputs& inputs, double hz) {
  // Counts below 1 never reach the design as 0 (they would divide by zero).
  const double channels = std::max(1, inputs.dataChannels);
  const double rate = std::max(1, inputs.rateKhz);
  const double compress = std::max(1, inputs.compress);
  return hz * compress * 2.0 * channels / (rate * 1000.0);
}

double EstimateFirOrder(float passRipple, float stopRipple, float transition, int edges) {
  const float l1 = std::log10(passRipple);
  const float l2 = std::log10(stopRipple);
  const float df = transition;
  if (edges == 1) {
    const float p = (0.005309f * l1 * l1 + 0.07114f * l1 - 0.4761f) * l2 +
                    (-0.00266f * l1 * l1 - 0.5941f * l1 - 0.4278f);
    const float f = 11.01217f + 0.51244f * (l1 - l2);
    return p / df - f * df + 1.0f;
  }
  const float c = (0.01201f * l1 * l1 + 0.09664f * l1 - 0.51325f) * l2 +
                  (0.00203f * l1 * l1 - 0.57054f * l1 - 0.44314f);
  const float g = -14.6f * std::log10(passRipple / stopRipple) - 16.9f;
  return c / df + g * df + 1.0f;
}

FilterDesignResult DesignFilter(const FilterDesignInputs* inputs,
                                std::span<double, kFilterMaxTaps> coeffs, bool highOn,
                                double highHz, bool lowOn, double lowHz) {
  // Since `kept` is false here, DesignFilters stores these zeros over the counts in the record.
  if (inputs == nullptr) return {0, 0};
  const double fHigh = NormalisedFrequency(*inputs, highHz);
  const double fLow = NormalisedFrequency(*inputs, lowHz);

  // The interleave factor, kept in floating point until it is known to be
  // within range.
  double d = 1.0;
  // A low cut-off is scaled up towards 0.01: 0.00032 gives trunc(31.25) = 31 and an edge of
  // 0.00992. A cut-off of 0 Hz gives infinity, which the limit check below refuses unless the
  // low-pass branch replaces it.
  if (highOn && fHigh < 0.01) d = std::trunc(0.01 / fHigh);
  if (lowOn) {
    if (d * fLow < 0.015) d = std::trunc(0.015 / fLow);
    // The low-pass edge has the last word, because after interleaving it must not lie above 0.5;
    // this can undo part of what the high-pass edge asked for.
    if (d * fLow > 0.5) d = std::trunc(0.5 / fLow);
  }
  // A low-pass frequency above 0.5 truncates to 0 (0.5 / 0.8 gives 0). The negated test also turns
  // NaN into 1.
  if (!(d >= 1.0)) d = 1.0;
  if (d > kMaxInterleave) return Refuse(*inputs, {kMsgInterleave, false});
  const int interleave = static_cast<int>(d);
  const double fh = interleave * fHigh;
  const double fl = interleave * fLow;

  std::vector<double> edges;
  std::vector<double> desired;
  std::vector<double> weights;
  int edgeCount = 1;
  int type = kRemezSymmetric;
  Refusal firstBand{kMsgLowPass, true};  // what a design without a first band is refused with
  if (highOn && lowOn) {
    if (!(fh >= 0.0 && fh < 0.495)) return Refuse(*inputs, {kMsgHighPass, false});
    if (!(fl >= 0.005 && fl < 0.5)) return Refuse(*inputs, {kMsgBandLowPass, false});
    if (!(std::fabs(fh - fl) >= 0.01)) return Refuse(*inputs, {kMsgNarrowBand, false});
    // A stop band or pass band of no width (a high-pass cut-off at 0 Hz, or
    // the high-pass cut-off above the low-pass one) leaves nothing to design.
    if (!(fh > 0.0)) return Refuse(*inputs, {kMsgHighPass, false});
    // The distance test above ignores order: 0.2 and 0.1 pass it, but here 0.095 > 0.205 fails.
    if (!(fl - kTransition > fh + kTransition)) return Refuse(*inputs, {kMsgNarrowBand, false});
    edges = {0.0, fh, fh + kTransition, fl - kTransition, fl, 0.5};
    desired = {0.0, 1.0, 0.0};
    weights = {1.0, 10.0, 1.0};
    edgeCount = 2;
    type = kRemezAntisymmetric;
    firstBand = {kMsgHighPass, false};
  } else if (highOn) {
    if (!(fh >= 0.0 && fh < 0.495) || !(fh > 0.0)) return Refuse(*inputs, {kMsgHighPass, true});
    edges = {0.0, fh, fh + kTransition, 0.5};
    desired = {0.0, 1.0};
    weights = {1.0, 1.0};
    // At an even length, symmetric taps force the response to zero at 0.5, where a high-pass must
    // pass; antisymmetric taps force the zero at 0 instead.
    type = kRemezAntisymmetric;
    firstBand = {kMsgHighPass, true};
  } else {
    if (!(fl >= 0.005 && fl < 0.5) || !(fl - kTransition > 0.0)) {
      return Refuse(*inputs, {kMsgLowPass, true});
    }
    edges = {0.0, fl - kTransition, fl, 0.5};
    desired = {1.0, 0.0};
    weights = {1.0, 1.0};
    type = kRemezSymmetric;
  }

  // Ripples and transition are constants, so the length depends only on the number of transitions:
  // about 438.4 + 10 gives 448 taps for one, about 466.4 + 10 gives 476 for two.
  const int taps =
      static_cast<int>(EstimateFirOrder(kPassRipple, kStopRipple, kTransitionF, edgeCount) + 10);
  // This also keeps the final copy within the span.
  if (taps > kFilterMaxTaps) return Refuse(*inputs, {kMsgOrder, true});

  const int bands = static_cast<int>(desired.size());
  bool converged = false;
  const std::vector<double> h =
      RemezFirDesign(taps, bands, edges, desired, weights, type, &converged);
  if (h.size() != static_cast<size_t>(taps)) return Refuse(*inputs, firstBand);
  if (!converged) return {0, 0, true};
  std::copy(h.begin(), h.end(), coeffs.begin());
  return {taps, interleave};
}

void DesignFilters(FilterDesign& record, const FilterDesignInputs* inputs) {
  if (record.HighPassVkl != 0 || record.LowPassVkl != 0) {
    const FilterDesignResult r =
        DesignFilter(inputs, record.MainCoeffs, record.HighPassVkl != 0, record.HighFPassV,
                     record.LowPassVkl != 0, record.LowFPassV);
    if (!r.kept) {
      record.MainTaps = r.taps;
      record.MainInterleave = r.interleave;
    }
  } else {
    record.MainTaps = 0;
    record.MainInterleave = 0;
  }
  // The cut-off is passed twice, but the high-pass one has no effect while its switch is false.
  if (record.ZazorPassVkl != 0) {
    const FilterDesignResult r =
        DesignFilter(inputs, record.DopCoeffs, false, record.ZazorPassV, true, record.ZazorPassV);
    if (!r.kept) {
      record.DopTaps = r.taps;
      record.DopInterleave = r.interleave;
    }
  } else {
    record.DopTaps = 0;
    record.DopInterleave = 0;
  }
}

}  // namespace vz
