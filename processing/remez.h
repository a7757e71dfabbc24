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
// The dense grid has 16 points per extremal over the bands: from each
// band's lower edge in steps of the spacing as far as the upper edge, the
// last point moved onto the upper edge (a band narrower than one step keeps
// one point, on its upper edge). A last point within one step of the
// Nyquist frequency is dropped where the response must vanish there
// (symmetric with an even length, antisymmetric with an odd one).
//
// The exchange is the classic one of Parks and McClellan: each extremal
// moves to the neighbouring peak of the error, new extremals may enter below
// the first or above the last, and the design has converged when no
// extremal moves. It fails when the deviation stops growing, the extremal
// set still moves after 100 iterations or the result is not a number (two
// extremals on one abscissa, a band of no width); then the operator is told
// (information box), `*converged` (when given) becomes false and the last
// result is returned all the same.
//
// Returns the impulse response (taps values). An empty result means the
// arguments describe no design (taps below 1, a band count that does not
// match the arrays, an edge that is not a number, or a grid too small for
// the extremal set).
std::vector<double> RemezFirDesign(int taps, int bands, std::span<double> edges,
                                   std::span<const double> desired,
                                   std::span<const double> weights, int type,
                                   bool* converged = nullptr);

}  // namespace vz
