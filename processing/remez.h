#pragma once
// Equiripple linear-phase FIR design by the Parks-McClellan algorithm (Remez
// exchange on a dense frequency grid). Frequencies are normalised to the
// sampling rate: 0.5 is the Nyquist frequency.
#include <span>
#include <vector>

namespace vz {

// Impulse-response kinds of RemezFirDesign.
enum RemezType : int {
  kRemezAntisymmetric = 0,   // antisymmetric response (high-pass and band-pass here)
  kRemezSymmetric = 1,       // symmetric response (low-pass here)
  kRemezDifferentiator = 2,  // antisymmetric, error weighted as a differentiator
};

// Designs a filter of `taps` coefficients over `bands` bands. `edges` holds
// 2 x bands band edges (lower, upper per band, ascending), `desired` and
// `weights` one value per band. Type 1 gives a symmetric impulse response,
// any other type an antisymmetric one; type 2 also divides the weight by the
// frequency where the desired value exceeds 0.0001.
//
// For an antisymmetric response the first lower edge is raised to the grid
// spacing when it lies below it, and written back into `edges`.
//
// Returns the impulse response (taps values). When the exchange does not
// settle within 100 iterations the operator is told (information box) and
// the last result is returned all the same. An empty result means the
// arguments describe no design (taps below 1, a band count that does not
// match the arrays, an edge that is not a number, or a grid too small for
// the extremal set). A band narrower than the grid spacing keeps one grid
// point, on its upper edge.
std::vector<double> RemezFirDesign(int taps, int bands, std::span<double> edges,
                                   std::span<const double> desired,
                                   std::span<const double> weights, int type);

}  // namespace vz
