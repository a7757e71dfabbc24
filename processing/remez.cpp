#include "processing/remez.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "platform/message.h"
#include "processing/targetclones.h"

namespace vz {
namespace {

constexpr int kGridDensity = 16;
constexpr int kMaxIterations = 100;
constexpr double kPi = std::numbers::pi;

// The approximation problem in its cosine form: grid frequencies, their
// abscissae x = cos(2 pi f), and the transformed desired values and weights.
struct DenseGrid {
  std::vector<double> freq;
  std::vector<double> x;
  std::vector<double> desired;
  std::vector<double> weight;

  int Size() const { return static_cast<int>(freq.size()); }
  void Add(double f, double d, double w) {
    freq.push_back(f);
    desired.push_back(d);
    weight.push_back(w);
  }
  void DropLast() {
    freq.pop_back();
    desired.pop_back();
    weight.pop_back();
  }
};

// Four lanes of doubles, mapped onto whatever vector registers the machine
// has; the lanes are summed in the same order everywhere, so a design gives
// the same coefficients on every machine.
typedef double Lane4 __attribute__((vector_size(32), aligned(8)));

// Abscissa of the padding entries (weight 0): outside [-1, 1], so that no
// grid point meets it.
constexpr double kPadAbscissa = 4.0;

#define VZ_REMEZ_CLONES VZ_TARGET_CLONES("avx2", "default")

// The second barycentric form sum(c_j y_j) / sum(c_j), c_j = ad_j / (xc - x_j),
// over `count` entries (a multiple of 8). Not finite when xc is one of the x_j.
VZ_REMEZ_CLONES
double BarycentricSum(double xc, const double* x, const double* ad, const double* y, int count) {
  const Lane4 xc4 = {xc, xc, xc, xc};
  Lane4 n0 = {0, 0, 0, 0};
  Lane4 n1 = n0, d0 = n0, d1 = n0;
  for (int j = 0; j < count; j += 8) {
    Lane4 x0, x1, a0, a1, y0, y1;
    std::memcpy(&x0, x + j, sizeof x0);
    std::memcpy(&x1, x + j + 4, sizeof x1);
    std::memcpy(&a0, ad + j, sizeof a0);
    std::memcpy(&a1, ad + j + 4, sizeof a1);
    std::memcpy(&y0, y + j, sizeof y0);
    std::memcpy(&y1, y + j + 4, sizeof y1);
    const Lane4 c0 = a0 / (xc4 - x0);
    const Lane4 c1 = a1 / (xc4 - x1);
    d0 += c0;
    d1 += c1;
    n0 += c0 * y0;
    n1 += c1 * y1;
  }
  const Lane4 d = d0 + d1;
  const Lane4 n = n0 + n1;
  return ((n[0] + n[1]) + (n[2] + n[3])) / ((d[0] + d[1]) + (d[2] + d[3]));
}

// The Remez exchange on a dense grid with `nfcns` cosine functions, that is
// nfcns + 1 extremals.
class Exchange {
 public:
  enum class Outcome { kConverged, kStalled, kIterationLimit };

  Exchange(const DenseGrid& grid, int nfcns)
      : g_(grid),
        nz_(nfcns + 1),
        paddedCount_((nz_ + 7) / 8 * 8),
        ext_(nz_ + 1),
        x_(paddedCount_, kPadAbscissa),
        ad_(paddedCount_, 0.0),
        y_(paddedCount_, 0.0) {
    // Extremals spread evenly over the grid, the last on its last point.
    const int n = g_.Size();
    const double step = static_cast<double>(n - 1) / nfcns;
    for (int j = 0; j < nfcns; ++j) ext_[j] = static_cast<int>(j * step);
    ext_[nfcns] = n - 1;
  }

  Outcome Run() {
    double lastDev = -1.0;
    for (int iter = 1; iter <= kMaxIterations; ++iter) {
      Interpolate();
      // The deviation grows with every exchange; when it does not (or is no
      // number, as with two extremals on one abscissa), the exchange has run
      // into rounding and cannot improve.
      if (!(dev_ > lastDev)) return Outcome::kStalled;
      lastDev = dev_;
      if (!Search()) return Outcome::kConverged;
    }
    return Outcome::kIterationLimit;
  }

  // The coefficients alpha[1..nfcns] (two zeros after) of the cosine sum
  // sum alpha_k cos(2 pi (k - 1) f) that the interpolation describes: it is
  // sampled at f = j / (2 nfcns - 1), j = 0..nfcns - 1, and transformed
  // back. A sample within 1e-6 (in x) of an extremal takes the extremal's
  // value.
  std::vector<double> CosineSum() const {
    constexpr double kNear = 1.0e-6;
    const int nfcns = nz_ - 1;
    const int cn = 2 * nfcns - 1;
    const double step = 1.0 / cn;
    std::vector<double> a(nfcns + 1, 0.0);
    int l = 0;
    for (int j = 1; j <= nfcns; ++j) {
      const double ft = (j - 1) * step;
      const double xt = std::cos(2.0 * kPi * ft);
      // The extremal abscissae fall with the index; find the first one
      // below xt + kNear.
      for (;;) {
        if (l >= nz_) {
          a[j] = Amplitude(ft);
          break;
        }
        const double xe = x_[l];
        if (xt > xe) {
          a[j] = xt - xe < kNear ? y_[l] : Amplitude(ft);
          break;
        }
        if (xe - xt < kNear) {
          a[j] = y_[l];
          break;
        }
        ++l;
      }
      if (l > 0) --l;
    }
    std::vector<double> table(cn);
    for (int m = 0; m < cn; ++m) table[m] = std::cos(2.0 * kPi * m / cn);
    std::vector<double> alpha(nfcns + 3, 0.0);
    for (int j = 1; j <= nfcns; ++j) {
      double sum = 0.0;
      int idx = 0;
      for (int k = 1; k <= nfcns - 1; ++k) {
        idx += j - 1;
        if (idx >= cn) idx -= cn;
        sum += a[k + 1] * table[idx];
      }
      alpha[j] = 2.0 * sum + a[1];
    }
    for (int j = 2; j <= nfcns; ++j) alpha[j] *= 2.0 / cn;
    alpha[1] /= cn;
    return alpha;
  }

  // The interpolated amplitude at a normalised frequency.
  double Amplitude(double freq) const {
    const double xc = std::cos(2.0 * kPi * freq);
    double numer = 0.0;
    double denom = 0.0;
    for (int j = 0; j < nz_; ++j) {
      double c = xc - x_[j];
      if (std::fabs(c) < 1.0e-7) return y_[j];
      c = ad_[j] / c;
      denom += c;
      numer += c * y_[j];
    }
    return numer / denom;
  }

 private:
  // Barycentric interpolation on the extremal set: abscissae, weights (the
  // products taken in interleaved groups, which keeps them within range for
  // long filters), the levelled deviation and the values at the extremals.
  void Interpolate() {
    for (int j = 0; j < nz_; ++j) x_[j] = g_.x[ext_[j]];
    const int groups = (nz_ - 2) / 15 + 1;
    for (int j = 0; j < nz_; ++j) {
      double prod = 1.0;
      const double xj = x_[j];
      for (int s = 0; s < groups; ++s) {
        for (int k = s; k < nz_; k += groups) {
          if (k != j) prod *= 2.0 * (xj - x_[k]);
        }
      }
      ad_[j] = 1.0 / prod;
    }
    double numer = 0.0;
    double denom = 0.0;
    double sign = 1.0;
    for (int j = 0; j < nz_; ++j) {
      const int l = ext_[j];
      numer += ad_[j] * g_.desired[l];
      denom += sign * ad_[j] / g_.weight[l];
      sign = -sign;
    }
    const double dev = numer / denom;
    // nu_ is the sign of the error at the first extremal, negated; dev_ is
    // the magnitude.
    nu_ = dev > 0.0 ? -1 : 1;
    dev_ = -nu_ * dev;
    sign = nu_;
    for (int j = 0; j < nz_; ++j) {
      const int l = ext_[j];
      y_[j] = g_.desired[l] + sign * dev_ / g_.weight[l];
      sign = -sign;
    }
  }

  // The weighted error (amplitude minus desired) at grid point l. The search
  // never evaluates at an extremal abscissa; should it, the interpolation
  // takes the extremal's value.
  double Error(int l) const {
    const double xc = g_.x[l];
    const double a = BarycentricSum(xc, x_.data(), ad_.data(), y_.data(), paddedCount_);
    if (std::isfinite(a)) return (a - g_.desired[l]) * g_.weight[l];
    for (int j = 0; j < nz_; ++j) {
      if (xc == x_[j]) return (y_[j] - g_.desired[l]) * g_.weight[l];
    }
    return (a - g_.desired[l]) * g_.weight[l];
  }

  // From a point whose signed error beats `comp`, moves up while the error
  // keeps growing, below `limit`; returns the first point past the peak.
  int ClimbUp(int l, int limit, double sign, double& comp) const {
    while (++l < limit) {
      const double e = sign * Error(l);
      if (e <= comp) break;
      comp = e;
    }
    return l;
  }

  // The same downwards, above `limit`; returns the first point below the peak.
  int ClimbDown(int l, int limit, double sign, double& comp) const {
    while (--l > limit) {
      const double e = sign * Error(l);
      if (e <= comp) break;
      comp = e;
    }
    return l;
  }

  // One search for the extremals of the error. Returns whether the set
  // changed (otherwise the design has converged).
  bool Search() {
    const int n = g_.Size();
    ext_[nz_] = n;  // the upper end of the last extremal's interval
    int changes = 0;
    int first = ext_[0];
    int last = ext_[nz_ - 1];
    int klow = -1;
    double sign = -nu_;
    double comp = 0.0;
    double firstPeak = 0.0;

    for (int j = 0; j < nz_; ++j) {
      const int kup = ext_[j + 1];
      sign = -sign;
      if (j == 1) firstPeak = comp;
      comp = dev_;
      int l = ext_[j] + 1;
      if (l < kup) {
        const double e = sign * Error(l);
        if (e > comp) {
          comp = e;
          l = ClimbUp(l, kup, sign, comp);
          ext_[j] = l - 1;
          klow = l - 1;
          ++changes;
          continue;
        }
      }
      // Not above: look below the extremal, down to the previous one. Until
      // something has moved in this search the whole interval is scanned.
      bool settled = false;
      for (l = ext_[j] - 1; l > klow; --l) {
        const double e = sign * Error(l);
        if (e > comp) {
          comp = e;
          l = ClimbDown(l, klow, sign, comp);
          klow = ext_[j];
          ext_[j] = l + 1;
          ++changes;
          settled = true;
          break;
        }
        if (changes > 0) {
          klow = ext_[j];
          settled = true;
          break;
        }
      }
      if (settled) continue;
      if (changes > 0) {
        klow = ext_[j];
        ++changes;
        continue;
      }
      // Nothing below either: scan the rest of the interval above.
      for (l = ext_[j] + 2; l < kup; ++l) {
        const double e = sign * Error(l);
        if (e > comp) {
          comp = e;
          l = ClimbUp(l, kup, sign, comp);
          ext_[j] = l - 1;
          klow = l - 1;
          ++changes;
          settled = true;
          break;
        }
      }
      if (!settled) klow = ext_[j];
    }
    const double lastPeak = comp;
    const double lastSign = sign;

    // A new extremal below the first one or above the last one, larger than
    // the peak at the other end, pushes the extremal at the other end out.
    if (first > ext_[0]) first = ext_[0];
    if (last < ext_[nz_ - 1]) last = ext_[nz_ - 1];

    sign = -nu_;
    comp = lastPeak * 1.00001;
    int below = -1;
    for (int l = 0; l < first; ++l) {
      const double e = sign * Error(l);
      if (e > comp) {
        comp = e;
        below = ClimbUp(l, first, sign, comp) - 1;
        ++changes;
        if (comp > firstPeak) firstPeak = comp;
        break;
      }
    }

    sign = -lastSign;
    comp = firstPeak * 1.00001;
    int above = -1;
    for (int l = n - 1; l > last; --l) {
      const double e = sign * Error(l);
      if (e > comp) {
        comp = e;
        above = ClimbDown(l, last, sign, comp) + 1;
        ++changes;
        break;
      }
    }

    if (above >= 0) {
      for (int j = 0; j + 1 < nz_; ++j) ext_[j] = ext_[j + 1];
      ext_[nz_ - 1] = above;
    } else if (below >= 0) {
      for (int j = nz_ - 1; j > 0; --j) ext_[j] = ext_[j - 1];
      ext_[0] = below;
    }
    return changes > 0;
  }

  const DenseGrid& g_;
  int nz_;
  int paddedCount_;  // nz_ rounded up to a multiple of 8; the padding adds nothing
  std::vector<int> ext_;  // nz_ extremal grid indices and the grid size after them
  std::vector<double> x_;
  std::vector<double> ad_;
  std::vector<double> y_;
  double dev_ = 0.0;
  int nu_ = 1;
};

// The impulse response of a converged design from the coefficients of its
// cosine sum (alpha[1..nfcns], zeros after), in the sign of the
// frequency-sampling formula: h[n] = (A_0 + 2 sum A_k cos(...)) / taps for a
// symmetric response, 2 sum A_k sin(...) / taps for an antisymmetric one.
std::vector<double> ImpulseResponse(int taps, int nfcns, const std::vector<double>& alpha,
                                    bool symmetric) {
  const bool odd = taps % 2 != 0;
  const int nz = nfcns + 1;
  // 1-based, as the cosine sum's terms are numbered.
  std::vector<double> h(taps + 2, 0.0);
  if (symmetric && odd) {
    for (int j = 1; j <= nfcns - 1; ++j) h[j] = 0.5 * alpha[nz - j];
    h[nfcns] = alpha[1];
  } else if (symmetric) {
    h[1] = 0.25 * alpha[nfcns];
    for (int j = 2; j <= nfcns - 1; ++j) h[j] = 0.25 * (alpha[nz - j] + alpha[nfcns + 2 - j]);
    h[nfcns] = 0.5 * alpha[1] + 0.25 * alpha[2];
  } else if (odd) {
    h[1] = 0.25 * alpha[nfcns];
    if (nfcns >= 2) h[2] = 0.25 * alpha[nfcns - 1];
    for (int j = 3; j <= nfcns - 1; ++j) h[j] = 0.25 * (alpha[nz - j] - alpha[nfcns + 3 - j]);
    h[nfcns] = 0.5 * alpha[1] - 0.25 * alpha[3];
  } else {
    h[1] = 0.25 * alpha[nfcns];
    for (int j = 2; j <= nfcns - 1; ++j) h[j] = 0.25 * (alpha[nz - j] - alpha[nfcns + 2 - j]);
    h[nfcns] = 0.5 * alpha[1] - 0.25 * alpha[2];
  }
  std::vector<double> out(taps, 0.0);
  // The sum's sine terms come out with the opposite sign of the sampling
  // formula's, so the first half of an antisymmetric response is negated.
  for (int j = 1; j <= nfcns; ++j) {
    const double v = symmetric ? h[j] : -h[j];
    out[j - 1] = v;
    out[taps - j] = symmetric ? v : -v;
  }
  if (!symmetric && odd) out[nfcns] = 0.0;  // the centre tap
  return out;
}

}  // namespace

std::vector<double> RemezFirDesign(int taps, int bands, std::span<double> edges,
                                   std::span<const double> desired,
                                   std::span<const double> weights, int type,
                                   bool* converged) {
  if (converged) *converged = false;
  if (taps < 1 || bands < 1 || edges.size() < 2 * static_cast<size_t>(bands) ||
      desired.size() < static_cast<size_t>(bands) || weights.size() < static_cast<size_t>(bands)) {
    return {};
  }
  for (int i = 0; i < 2 * bands; ++i) {
    if (!std::isfinite(edges[i])) return {};
  }
  const bool symmetric = type == kRemezSymmetric;
  const bool odd = taps % 2 != 0;
  int nfcns = taps / 2;
  if (odd && symmetric) ++nfcns;
  if (nfcns < 1) return {};

  const double delf = 0.5 / (kGridDensity * nfcns);
  if (!symmetric && edges[0] < delf) edges[0] = delf;

  DenseGrid grid;
  for (int band = 0; band < bands; ++band) {
    double f = edges[2 * band];
    const double upper = edges[2 * band + 1];
    do {
      grid.Add(f, desired[band], weights[band]);
      f += delf;
    } while (f <= upper);
    grid.freq.back() = upper;
  }
  // Where the response must vanish at the Nyquist frequency, a point there
  // carries no weight and only stalls the exchange.
  if (symmetric != odd && grid.freq.back() > 0.5 - delf) grid.DropLast();
  if (grid.Size() < nfcns + 1 || grid.Size() < 2) return {};

  if (type == kRemezDifferentiator) {
    for (int i = 0; i < grid.Size(); ++i) {
      if (grid.desired[i] > 0.0001) grid.weight[i] /= grid.freq[i];
    }
  }
  // The cosine form of the problem.
  grid.x.resize(grid.freq.size());
  for (int i = 0; i < grid.Size(); ++i) {
    const double f = grid.freq[i];
    double c = 1.0;
    if (symmetric) {
      if (!odd) c = std::cos(kPi * f);
    } else {
      c = odd ? std::sin(2.0 * kPi * f) : std::sin(kPi * f);
    }
    grid.desired[i] /= c;
    grid.weight[i] *= c;
    grid.x[i] = std::cos(2.0 * kPi * f);
  }

  Exchange exchange(grid, nfcns);
  const bool settled = exchange.Run() == Exchange::Outcome::kConverged;
  std::vector<double> h = ImpulseResponse(taps, nfcns, exchange.CosineSum(), symmetric);
  const bool finite = std::all_of(h.begin(), h.end(), [](double v) { return std::isfinite(v); });
  if (!settled || !finite) {
    ShowMessage("Достигнуто максимальное число итераций! Результат фильтрации может быть плохим.",
                MsgIcon::Information);
  } else if (converged) {
    *converged = true;
  }
  return h;
}

}  // namespace vz
