#pragma once
// Design of the two linear-phase FIR filters of the configuration: the main
// filter (high-pass, low-pass or band-pass) of every main channel and the
// low-pass filter of the additional channel. Equiripple designs (see
// processing/remez.h) from cut-offs in hertz, with an interleave factor D
// (1..200) that lets a filter run on every D-th frame of a channel, so that
// low cut-offs do not need very long filters.
#include <functional>
#include <span>

#include "settings/sysconfiguration.h"

namespace vz {

// What a design reads live besides the cut-offs.
struct FilterDesignInputs {
  int dataChannels = 16;  // channels of a processed frame (main + additional)
  int rateKhz = 150;      // total sampling rate of the board, kHz ("SpeedIndex")
  int compress = 3;       // averaging length ("CompressV")
  // Ends the progress window of the running operation; empty when there is
  // no main frame to own one.
  std::function<void()> endProgress;
};

struct FilterDesignResult {
  int taps = 0;        // coefficients written; 0 when nothing was designed
  int interleave = 0;  // interleave factor D; 1 after a refusal
  // The exchange did not converge: nothing was written and the design in
  // force before stays (taps and interleave are then 0).
  bool kept = false;
  bool operator==(const FilterDesignResult&) const = default;
};

// Normalised frequency of `hz` at the frame rate after averaging
// (0.5 = Nyquist): hz x compress x 2 x channels / (rate in kHz x 1000).
double NormalisedFrequency(const FilterDesignInputs& inputs, double hz);

// Designs one filter into `coeffs`. Both edges on: band-pass; only the
// high-pass edge: high-pass; otherwise low-pass at `lowHz`. The given cut-off
// is the stop-band edge; the pass band begins or ends 0.005 inside it.
// Without inputs (the main window, its settings frame or the settings sheet
// do not exist yet) the result is {0, 0}. A design that cannot be made is
// refused with a message (stop icon), writes nothing and gives {0, 1}. A
// design whose exchange does not converge is told to the operator (see
// RemezFirDesign), writes nothing and gives {0, 0, kept}.
FilterDesignResult DesignFilter(const FilterDesignInputs* inputs,
                                std::span<double, kFilterMaxTaps> coeffs, bool highOn,
                                double highHz, bool lowOn, double lowHz);

// Estimated length of an equiripple filter with the given pass-band ripple,
// stop-band ripple and transition width; edges 1 for one transition band,
// 2 for two. Computed in single precision, as the tap counts rely on it.
double EstimateFirOrder(float passRipple, float stopRipple, float transition, int edges);

// Designs both filters of the record in place from its switches and
// cut-offs: the main filter when its high-pass or low-pass switch is on, the
// additional-channel low-pass when its switch is on; a filter whose switches
// are off gets tap count and interleave factor 0. A filter whose design did
// not converge keeps its coefficients, tap count and interleave factor.
void DesignFilters(FilterDesign& record, const FilterDesignInputs* inputs);

}  // namespace vz
