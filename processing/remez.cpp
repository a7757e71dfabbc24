#include "processing/remez.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/message.h"

namespace vz {
namespace {

constexpr int kGridDensity = 16;
constexpr int kMaxIterations = 100;
constexpr double kPi = std::numbers::pi;

// The exchange state: the dense grid with its desired values and weights,
// the extremal set and the interpolation parameters on it.
class Exchange {
 public:
  Exchange(int r, std::vector<double> grid, std::vector<double> desired,
           std::vector<double> weight)
      : r_(r),
        grid_(std::move(grid)),
        desired_(std::move(desired)),
        weight_(std::move(weight)),
        error_(grid_.size(), 0.0),
        ext_(r + 1),
        x_(r + 1, 0.0),
        ad_(r + 1, 0.0),
        y_(r + 1, 0.0) {
    const long n = static_cast<long>(grid_.size());
    for (int i = 0; i <= r_; ++i) ext_[i] = static_cast<int>(i * (n - 1) / r_);
  }

  // Lagrange interpolation parameters on the current extremal set. With an
  // invalid extremal index the previous parameters stay.
  void CalcParms() {
    for (int i = 0; i <= r_; ++i) {
      if (ext_[i] < 0) return;
    }
    for (int i = 0; i <= r_; ++i) x_[i] = std::cos(2.0 * kPi * grid_[ext_[i]]);
    // The products are taken in interleaved groups, which keeps the running
    // product within range for long filters.
    const int ld = (r_ - 1) / 15 + 1;
    for (int i = 0; i <= r_; ++i) {
      double denom = 1.0;
      const double xi = x_[i];
      for (int j = 0; j < ld; ++j) {
        for (int k = j; k <= r_; k += ld) {
          if (k != i) denom *= 2.0 * (xi - x_[k]);
        }
      }
      if (std::fabs(denom) < 0.00001) denom = 0.00001;
      ad_[i] = 1.0 / denom;
    }
    double numer = 0.0;
    double denom = 0.0;
    double sign = 1.0;
    for (int i = 0; i <= r_; ++i) {
      numer += ad_[i] * desired_[ext_[i]];
      denom += sign * ad_[i] / weight_[ext_[i]];
      sign = -sign;
    }
    delta_ = numer / denom;
    sign = 1.0;
    for (int i = 0; i <= r_; ++i) {
      y_[i] = desired_[ext_[i]] - sign * delta_ / weight_[ext_[i]];
      sign = -sign;
    }
  }

  // The interpolated amplitude at a normalised frequency.
  double ComputeA(double freq) const {
    double numer = 0.0;
    double denom = 0.0;
    const double xc = std::cos(2.0 * kPi * freq);
    for (int i = 0; i <= r_; ++i) {
      double c = xc - x_[i];
      if (std::fabs(c) < 1.0e-7) return y_[i];
      c = ad_[i] / c;
      denom += c;
      numer += c * y_[i];
    }
    return numer / denom;
  }

  void CalcError() {
    for (size_t i = 0; i < grid_.size(); ++i) {
      error_[i] = weight_[i] * (desired_[i] - ComputeA(grid_[i]));
    }
  }

  // The local extrema of the error become the new extremal set; surplus
  // extrema are removed one at a time.
  void Search() {
    const std::vector<double>& e = error_;
    const int n = static_cast<int>(e.size());
    std::vector<int> found;
    found.reserve(2 * static_cast<size_t>(r_) + 2);
    if ((e[0] > 0.0 && e[0] > e[1]) || (e[0] < 0.0 && e[0] < e[1])) found.push_back(0);
    for (int i = 1; i < n - 1; ++i) {
      if ((e[i] >= e[i - 1] && e[i] > e[i + 1] && e[i] > 0.0) ||
          (e[i] <= e[i - 1] && e[i] < e[i + 1] && e[i] < 0.0)) {
        found.push_back(i);
      }
    }
    const int last = n - 1;
    if ((e[last] > 0.0 && e[last] > e[last - 1]) || (e[last] < 0.0 && e[last] < e[last - 1])) {
      found.push_back(last);
    }

    while (found.size() > static_cast<size_t>(r_) + 1) {
      const size_t k = found.size();
      size_t drop = 0;
      bool alternating = true;
      for (size_t j = 1; j < k; ++j) {
        const bool upPrev = e[found[j - 1]] > 0.0;
        const bool up = e[found[j]] > 0.0;
        if (up == upPrev) {
          alternating = false;
          drop = std::fabs(e[found[j]]) < std::fabs(e[found[j - 1]]) ? j : j - 1;
          break;
        }
      }
      if (alternating) {
        drop = std::fabs(e[found[k - 1]]) < std::fabs(e[found[0]]) ? k - 1 : 0;
      }
      found.erase(found.begin() + static_cast<long>(drop));
    }
    for (int i = 0; i <= r_; ++i) {
      ext_[i] = i < static_cast<int>(found.size()) ? found[i] : -1;
    }
  }

  // Converged when the error magnitudes on the extremal set are equal within
  // one part in 10000.
  bool IsDone() const {
    double lo = 0.0;
    double hi = 0.0;
    for (int i = 0; i <= r_; ++i) {
      if (ext_[i] < 0) return false;
      const double v = std::fabs(error_[ext_[i]]);
      if (i == 0 || v < lo) lo = v;
      if (i == 0 || v > hi) hi = v;
    }
    if (!(hi > 0.0)) return false;
    return (hi - lo) / hi < 0.0001;
  }

 private:
  int r_;
  std::vector<double> grid_;
  std::vector<double> desired_;
  std::vector<double> weight_;
  std::vector<double> error_;
  std::vector<int> ext_;
  std::vector<double> x_;
  std::vector<double> ad_;
  std::vector<double> y_;
  double delta_ = 0.0;
};

// The impulse response from the amplitude samples A[k] = A(k / taps) by
// frequency sampling.
std::vector<double> FrequencySample(int taps, const std::vector<double>& a, bool symmetric) {
  std::vector<double> h(taps, 0.0);
  const double m = (taps - 1) / 2.0;
  const bool odd = taps % 2 != 0;
  const int upper = odd ? static_cast<int>(m) : taps / 2 - 1;
  for (int n = 0; n < taps; ++n) {
    const double x = 2.0 * kPi * (n - m) / taps;
    double val = 0.0;
    if (symmetric) {
      val = a[0];
      for (int k = 1; k <= upper; ++k) val += 2.0 * a[k] * std::cos(x * k);
    } else {
      if (!odd) val = a[taps / 2] * std::sin(kPi * (n - m));
      for (int k = 1; k <= upper; ++k) val += 2.0 * a[k] * std::sin(x * k);
    }
    h[n] = val / taps;
  }
  return h;
}

}  // namespace

std::vector<double> RemezFirDesign(int taps, int bands, std::span<double> edges,
                                   std::span<const double> desired,
                                   std::span<const double> weights, int type) {
  if (taps < 1 || bands < 1 || edges.size() < 2 * static_cast<size_t>(bands) ||
      desired.size() < static_cast<size_t>(bands) || weights.size() < static_cast<size_t>(bands)) {
    return {};
  }
  for (int i = 0; i < 2 * bands; ++i) {
    if (!std::isfinite(edges[i])) return {};
  }
  const bool symmetric = type == kRemezSymmetric;
  const bool odd = taps % 2 != 0;
  int r = taps / 2;
  if (odd && symmetric) ++r;
  if (r < 1) return {};

  const double delf = 0.5 / (kGridDensity * r);
  if (!symmetric && edges[0] < delf) edges[0] = delf;

  // The dense grid: round(width / delf) points per band from its lower edge
  // in steps of delf, the last one on the upper edge. A band too narrow for
  // one step still gets its upper edge, so nothing lands outside its band.
  std::vector<double> grid;
  std::vector<double> des;
  std::vector<double> wt;
  for (int band = 0; band < bands; ++band) {
    double lowf = edges[2 * band];
    const double highf = edges[2 * band + 1];
    int k = static_cast<int>((highf - lowf) / delf + 0.5);
    if (k < 1) k = 1;
    for (int i = 0; i < k; ++i) {
      grid.push_back(lowf);
      des.push_back(desired[band]);
      wt.push_back(weights[band]);
      lowf += delf;
    }
    grid.back() = highf;
  }
  if (type == kRemezDifferentiator) {
    for (size_t i = 0; i < grid.size(); ++i) {
      if (des[i] > 0.0001) wt[i] /= grid[i];
    }
  }
  if (!symmetric && odd && grid.back() > 0.5 - delf) grid.back() = 0.5 - delf;
  // An even symmetric response is zero at the Nyquist frequency whatever its
  // coefficients, so its transformed weight is zero there; a grid point there
  // only stalls the exchange.
  if (symmetric && !odd && grid.size() > 1 && grid.back() > 0.5 - delf) {
    grid.pop_back();
    des.pop_back();
    wt.pop_back();
  }
  if (grid.size() < static_cast<size_t>(r) + 1 || grid.size() < 2) return {};

  // The cosine form of the problem.
  for (size_t i = 0; i < grid.size(); ++i) {
    double c = 1.0;
    if (symmetric) {
      if (!odd) c = std::cos(kPi * grid[i]);
    } else {
      c = odd ? std::sin(2.0 * kPi * grid[i]) : std::sin(kPi * grid[i]);
    }
    des[i] /= c;
    wt[i] *= c;
  }

  Exchange exchange(r, std::move(grid), std::move(des), std::move(wt));
  int iter = 0;
  for (; iter < kMaxIterations; ++iter) {
    exchange.CalcParms();
    exchange.CalcError();
    exchange.Search();
    if (exchange.IsDone()) break;
  }
  if (iter == kMaxIterations) {
    ShowMessage("Достигнуто максимальное число итераций! Результат фильтрации может быть плохим.",
                MsgIcon::Information);
  }
  exchange.CalcParms();

  std::vector<double> a(taps / 2 + 1, 0.0);
  for (int k = 0; k <= taps / 2; ++k) {
    double c = 1.0;
    if (symmetric) {
      if (!odd) c = std::cos(kPi * k / taps);
    } else {
      c = odd ? std::sin(2.0 * kPi * k / taps) : std::sin(kPi * k / taps);
    }
    a[k] = exchange.ComputeA(static_cast<double>(k) / taps) * c;
  }
  return FrequencySample(taps, a, symmetric);
}

}  // namespace vz
