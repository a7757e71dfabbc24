// Filter design: tap counts and interleave factors, refusals, band layouts
// that leave nothing to design, and the quality of the resulting filters.
#include "processing/filterdesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "platform/message.h"
#include "processing/remez.h"

namespace {

using vz::FilterDesignInputs;
using vz::FilterDesignResult;
using vz::MessageRecorder;
using vz::MsgIcon;

// Marks a coefficient slot as unwritten. The comparisons against it are exact, which holds because
// the value is stored and read back without arithmetic.
constexpr double kSentinel = 12345.0;

// Inputs at the program's defaults: 150 kHz, 16 channels of a processed
// frame, averaging length 3 (a frame rate of 1562.5 Hz).
FilterDesignInputs DefaultInputs(int compress = 3) {
  // Worked through: 150000 / 16 / 3 = 3125, and half of that is the 1562.5 Hz quoted above. The
  // Nyquist limit is therefore 781.25 Hz, which decides the cut-offs the refusal cases need.
  FilterDesignInputs in;
  in.dataChannels = 16;
  in.rateKhz = 150;
  in.compress = compress;
  return in;
}

// The filtering page's defaults.
FilterDesign DefaultRecord() {
  // The empty braces zero the whole record, coefficients included. The first test depends on this
  // when it reads slot 448 as 0.0 and slot 0 as something else.
  FilterDesign r{};
  r.HighPassVkl = 0;
  r.HighFPassV = 10;
  r.LowPassVkl = 1;
  r.LowFPassV = 180;
  // This switch and cut-off drive the Dop filter, a low-pass at 15 Hz. The HighPass and LowPass
  // fields drive the Main one, here a low-pass at 180 Hz.
  r.ZazorPassVkl = 1;
  r.ZazorPassV = 15;
  return r;
}

// Evaluates the transfer function directly as the sum of h[n]·e^(-2πifn), with f in cycles per
// sample, so 0.5 is the Nyquist frequency. Taking the absolute value drops the phase, so symmetric
// and antisymmetric filters can be measured alike.
double Magnitude(const std::vector<double>& h, double f) {
  std::complex<double> sum = 0;
  for (size_t n = 0; n < h.size(); ++n) {
    sum += h[n] * std::polar(1.0, -2.0 * std::numbers::pi * f * static_cast<double>(n));
  }
  return std::abs(sum);
}

// Edges in normalised frequency, both inclusive when sampled.
struct Band {
  double lo;
  double hi;
};

// |H| sampled finely over a band.
std::vector<double> Response(const std::vector<double>& h, Band band, int points = 4000) {
  std::vector<double> mag(points);
  for (int i = 0; i < points; ++i) {
    // Dividing by points - 1 puts the last sample exactly on band.hi, so points must be at least
    // 2; with 1 the expression becomes 0/0. The multiplication by i comes first, in double, so no
    // integer division takes place.
    mag[i] = Magnitude(h, band.lo + (band.hi - band.lo) * i / (points - 1));
  }
  return mag;
}

// Looks at interior samples, so a maximum sitting on a band edge is not collected. Writing the
// bound as i + 1 < v.size() also keeps an empty vector from wrapping the unsigned size. Equal
// neighbours both count as peaks, which does no harm to a minimum and maximum taken over the
// result.
std::vector<double> LocalMaxima(const std::vector<double>& v) {
  std::vector<double> peaks;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    if (v[i] >= v[i - 1] && v[i] >= v[i + 1]) peaks.push_back(v[i]);
  }
  return peaks;
}

// Runs one design and returns a copy of just the taps it reports, so a refused design comes back
// as an empty vector. The buffer is static and shared between calls, hence the refill before each
// design and the copy on return. Pass result to see the interleave factor as well.
std::vector<double> Design(const FilterDesignInputs& in, bool hpOn, double hp, bool lpOn,
                           double lp, FilterDesignResult* result = nullptr) {
  static double coeffs[kFilterMaxTaps];
  std::fill(std::begin(coeffs), std::end(coeffs), kSentinel);
  const FilterDesignResult r = vz::DesignFilter(&in, coeffs, hpOn, hp, lpOn, lp);
  if (result) *result = r;
  return std::vector<double>(coeffs, coeffs + r.taps);
}

// ---------------------------------------------------------------------------

TEST(FilterDesign, DefaultRecordGives448TapsForBothFilters) {
  // Declared ahead of the design so that messages raised during it are recorded here and can be
  // checked afterwards.
  MessageRecorder messages;
  FilterDesign rec = DefaultRecord();
  const FilterDesignInputs in = DefaultInputs();
  vz::DesignFilters(rec, &in);
  EXPECT_EQ(rec.MainTaps, 448);
  EXPECT_EQ(rec.MainInterleave, 1);
  EXPECT_EQ(rec.DopTaps, 448);
  EXPECT_EQ(rec.DopInterleave, 1);
  EXPECT_TRUE(messages.Texts().empty());
  // The coefficients past the tap count are not touched.
  EXPECT_EQ(rec.MainCoeffs[448], 0.0);
  // The record began zeroed, so a non-zero first tap shows that the design really wrote its
  // coefficients.
  EXPECT_NE(rec.MainCoeffs[0], 0.0);
}

TEST(FilterDesign, SwitchedOffFiltersGetZeroTapsAndFactor) {
  MessageRecorder messages;
  FilterDesign rec = DefaultRecord();
  rec.LowPassVkl = 0;
  rec.ZazorPassVkl = 0;
  // Stale values from an earlier design. Without them the zeros expected below could simply be
  // what the record started with.
  rec.MainTaps = 448;
  rec.MainInterleave = 3;
  rec.DopTaps = 448;
  rec.DopInterleave = 2;
  const FilterDesignInputs in = DefaultInputs();
  vz::DesignFilters(rec, &in);
  EXPECT_EQ(rec.MainTaps, 0);
  // A filter that is switched off reports factor 0, whereas a refused one reports 0 taps with
  // factor 1. The two outcomes can be told apart by the factor alone.
  EXPECT_EQ(rec.MainInterleave, 0);
  EXPECT_EQ(rec.DopTaps, 0);
  EXPECT_EQ(rec.DopInterleave, 0);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST(FilterDesign, WithoutTheWindowsNothingIsDesigned) {
  MessageRecorder messages;
  double coeffs[kFilterMaxTaps];
  std::fill(std::begin(coeffs), std::end(coeffs), kSentinel);
  // The low-pass is switched on here, so the {0, 0} result comes from the null inputs and not from
  // both filters being off.
  EXPECT_EQ(vz::DesignFilter(nullptr, coeffs, false, 10, true, 180), (FilterDesignResult{0, 0}));
  EXPECT_TRUE(std::all_of(std::begin(coeffs), std::end(coeffs),
                          [](double c) { return c == kSentinel; }));
  FilterDesign rec = DefaultRecord();
  vz::DesignFilters(rec, nullptr);
  EXPECT_EQ(rec.MainTaps, 0);
  EXPECT_EQ(rec.MainInterleave, 0);
  EXPECT_EQ(rec.DopTaps, 0);
  EXPECT_EQ(rec.DopInterleave, 0);
  EXPECT_TRUE(messages.Texts().empty());
}

// One design request and its expected outcome. The cut-offs hp and lp are in hertz, and compress
// is the averaging length that sets the frame rate.
struct KindCase {
  const char* name;
  bool hpOn;
  double hp;
  bool lpOn;
  double lp;
  int compress;
  int taps;
  int interleave;
};

// At 1562.5 frames/s (averaging 3) one hertz is 0.00064 in normalised terms.
const KindCase kKinds[] = {
    {"default low-pass", false, 10, true, 180, 3, 448, 1},
    {"additional-channel low-pass", false, 15, true, 15, 3, 448, 1},
    {"high-pass, f >= 0.01 keeps D = 1", true, 20, false, 180, 3, 448, 1},
    {"band-pass", true, 20, true, 300, 3, 476, 1},
    {"low-pass f = 0.004 -> D = 3", false, 0, true, 6.25, 3, 448, 3},
    {"high-pass 1 Hz -> D = trunc(0.01 / 0.00064)", true, 1, false, 0, 3, 448, 15},
    {"band-pass: D raised by the high-pass edge", true, 1, true, 20, 3, 476, 15},
    {"band-pass: D lowered again by the low-pass edge", true, 1, true, 600, 3, 476, 1},
    {"low-pass stalled by the Nyquist point before", false, 0, true, 500, 1, 448, 1},
};

// Traces the factor D through the table. A 1 Hz high-pass edge is 0.00064, and 0.01 / 0.00064 =
// 15.6 truncates to 15. With a 20 Hz low-pass edge, 15 · 0.0128 = 0.192 stays below 0.5, so 15 is
// kept; with 600 Hz, 15 · 0.384 = 5.76 does not fit and D falls back to 1. Low-passes follow a
// different rule: 0.01 / 0.004 = 2.5 would truncate to 2, yet 3 is expected.
TEST(FilterDesign, KindsGiveTheirTapCountsAndInterleaveFactors) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    MessageRecorder messages;
    FilterDesignResult r;
    const std::vector<double> h = Design(DefaultInputs(c.compress), c.hpOn, c.hp, c.lpOn, c.lp, &r);
    EXPECT_EQ(r, (FilterDesignResult{c.taps, c.interleave}));
    EXPECT_TRUE(messages.Texts().empty()) << (messages.Texts().empty() ? "" : messages.Texts()[0]);
    // Low-pass designs are symmetric, the others antisymmetric.
    const double sign = c.hpOn ? -1.0 : 1.0;
    // Comparing the first half with its mirror image covers all the taps, since the expected
    // lengths are even and leave no centre tap.
    for (size_t n = 0; n < h.size() / 2; ++n) {
      ASSERT_NEAR(h[n], sign * h[h.size() - 1 - n], 1e-12) << "tap " << n;
    }
  }
}

// A request that must be turned down, with the exact message text. The flag endsProgress tells
// whether the refusal must also call the endProgress callback.
struct RefusalCase {
  const char* name;
  bool hpOn;
  double hp;
  bool lpOn;
  double lp;
  const char* message;
  bool endsProgress;
};

// At averaging 3 the limits work out as follows. A 0.05 Hz high-pass is 0.000032 and needs D =
// 312, above 200. A cut-off of 1000 Hz is 0.64, past the Nyquist value 0.5. Edges of 100 and 110
// Hz lie 0.0064 apart, less than two transitions of 0.005, and 115.625 Hz makes the gap exactly
// 0.01, so the pass band has no width left.
const RefusalCase kRefusals[] = {
    {"high-pass so low that D exceeds 200", true, 0.05, false, 0,
     "Слишком высокая частота дискретизации. Недопустимая частота среза", false},
    {"low-pass so low that D exceeds 200", false, 0, true, 0.1,
     "Слишком высокая частота дискретизации. Недопустимая частота среза", false},
    {"high-pass above the Nyquist frequency", true, 2000, false, 0,
     "Слишком высокая частота среза ФВЧ", true},
    {"low-pass above the Nyquist frequency", false, 0, true, 1000,
     "Слишком высокая частота ФНЧ", true},
    {"band-pass, high-pass edge too high", true, 900, true, 1000,
     "Слишком высокая частота среза ФВЧ", false},
    {"band-pass, low-pass edge too high", true, 10, true, 1000,
     "Слишком высокая частота среза ФНЧ", false},
    {"band-pass, edges closer than 0.01", true, 100, true, 110,
     "Слишком узкая полоса пропускания фильтра", false},
    // Bands of no width: the stop band below a high-pass edge at 0 Hz, and
    // the pass band of a band-pass whose high-pass edge lies above its
    // low-pass edge.
    {"band-pass, high-pass edge at 0 Hz", true, 0, true, 180,
     "Слишком высокая частота среза ФВЧ", false},
    {"band-pass, high-pass edge above the low-pass edge", true, 300, true, 100,
     "Слишком узкая полоса пропускания фильтра", false},
    {"band-pass, pass band of exactly no width", true, 100, true, 100 + 0.01 / 0.00064,
     "Слишком узкая полоса пропускания фильтра", false},
    {"high-pass at 0 Hz", true, 0, false, 0,
     "Слишком высокая частота дискретизации. Недопустимая частота среза", false},
    {"negative high-pass cut-off", true, -5, false, 0, "Слишком высокая частота среза ФВЧ", true},
};

TEST(FilterDesign, RefusalsShowTheirMessageAndWriteNothing) {
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.name);
    MessageRecorder messages;
    int ended = 0;
    FilterDesignInputs in = DefaultInputs();
    // Counts calls instead of setting a flag, so a callback that ran twice would fail the test
    // too.
    in.endProgress = [&ended] { ++ended; };
    double coeffs[kFilterMaxTaps];
    std::fill(std::begin(coeffs), std::end(coeffs), kSentinel);
    const FilterDesignResult r = vz::DesignFilter(&in, coeffs, c.hpOn, c.hp, c.lpOn, c.lp);
    EXPECT_EQ(r, (FilterDesignResult{0, 1}));
    // Asserted, not just expected, because the next lines index the first entry. A second message
    // for the same refusal would also fail here.
    ASSERT_EQ(messages.Entries().size(), 1u);
    EXPECT_EQ(messages.Entries()[0].text, c.message);
    EXPECT_EQ(messages.Entries()[0].icon, MsgIcon::Stop);
    EXPECT_EQ(ended, c.endsProgress ? 1 : 0);
    EXPECT_TRUE(std::all_of(std::begin(coeffs), std::end(coeffs),
                            [](double v) { return v == kSentinel; }));
  }
}

// A refused main filter resets its tap count but keeps the coefficients already in the record, so
// readers must go by MainTaps and not by the contents of the array. The refusal also does not stop
// the additional filter from being designed.
TEST(FilterDesign, RefusedDesignLeavesTheRecordsCoefficientsAndZeroTaps) {
  MessageRecorder messages;
  FilterDesign rec = DefaultRecord();
  rec.LowFPassV = 5000;  // above the Nyquist frequency of the averaged frames
  std::fill(std::begin(rec.MainCoeffs), std::end(rec.MainCoeffs), kSentinel);
  const FilterDesignInputs in = DefaultInputs();
  vz::DesignFilters(rec, &in);
  EXPECT_EQ(rec.MainTaps, 0);
  EXPECT_EQ(rec.MainInterleave, 1);
  EXPECT_EQ(rec.MainCoeffs[0], kSentinel);
  // Checking both ends of the array catches a design that clears or partly fills it before
  // refusing.
  EXPECT_EQ(rec.MainCoeffs[kFilterMaxTaps - 1], kSentinel);
  EXPECT_EQ(rec.DopTaps, 448);  // the additional filter is designed all the same
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Слишком высокая частота ФНЧ"});
}

// A low-pass to be measured: averaging length and cut-off in hertz.
struct QualityCase {
  const char* name;
  int compress;
  double lp;
};

// Low-passes whose stop band must be equiripple at the design's ripple; the
// first two never converged while the grid kept its Nyquist point, and left
// a stop band that leaked about 0.18.
const QualityCase kLowPasses[] = {
    {"averaging 1, low-pass 500 Hz", 1, 500},
    {"averaging 1, additional-channel low-pass 200 Hz", 1, 200},
    {"averaging 1, low-pass 600 Hz", 1, 600},
    {"default low-pass", 3, 180},
};

// Measures the finished filter instead of trusting the convergence message alone: equal peaks
// across the stop band are the mark of a Remez exchange that has settled.
TEST(FilterDesign, LowPassesConvergeToEquirippleBands) {
  for (const QualityCase& c : kLowPasses) {
    SCOPED_TRACE(c.name);
    MessageRecorder messages;
    const FilterDesignInputs in = DefaultInputs(c.compress);
    FilterDesignResult r;
    const std::vector<double> h = Design(in, false, 0, true, c.lp, &r);
    ASSERT_EQ(r.taps, 448);
    EXPECT_TRUE(messages.Texts().empty()) << "no convergence";
    // Taps spaced D frames apart see a frequency D times higher, so the edge is scaled by the
    // factor before it is compared with the response. For the default case this is 1 · 180 ·
    // 0.00064 = 0.1152.
    const double fl = r.interleave * vz::NormalisedFrequency(in, c.lp);

    const std::vector<double> stop = Response(h, {fl, 0.5});
    const std::vector<double> peaks = LocalMaxima(stop);
    // Guards the minimum and maximum below, which would dereference an end iterator on an empty
    // vector, and rejects a response too flat to be judged as ripple.
    ASSERT_GT(peaks.size(), 20u);
    const double hi = *std::max_element(peaks.begin(), peaks.end());
    const double lo = *std::min_element(peaks.begin(), peaks.end());
    EXPECT_LT(hi, 0.01);
    // Relative spread of the peaks. In the default case some 170 ripples share 4000 samples, about
    // 23 each, so missing the true top of a ripple costs roughly 0.2 percent, well inside the 3
    // percent allowed.
    EXPECT_LT((hi - lo) / hi, 0.03);

    // The low-pass edge is where the stop band begins; the transition of 0.005 lies below it, so
    // the pass band ends at fl - 0.005.
    for (double m : Response(h, {0.0, fl - 0.005})) ASSERT_NEAR(m, 1.0, 0.01);
  }
}

// The edges are used without an interleave factor because D is 1 for both designs: 20 Hz is
// 0.0128, already above 0.01. A lower high-pass edge here would need the scaling used in the
// low-pass test.
TEST(FilterDesign, HighPassAndBandPassPassTheirBands) {
  MessageRecorder messages;
  const FilterDesignInputs in = DefaultInputs();
  const double fh = vz::NormalisedFrequency(in, 20);
  const double fl = vz::NormalisedFrequency(in, 300);

  const std::vector<double> hp = Design(in, true, 20, false, 0);
  for (double m : Response(hp, {fh + 0.005, 0.5})) ASSERT_NEAR(m, 1.0, 0.02);
  // For a high-pass edge the transition lies above the cut-off, so the stop band reaches right up
  // to fh.
  for (double m : Response(hp, {0.0, fh})) ASSERT_LT(m, 0.02);

  const std::vector<double> bp = Design(in, true, 20, true, 300);
  for (double m : Response(bp, {fh + 0.005, fl - 0.005})) ASSERT_NEAR(m, 1.0, 0.01);
  for (double m : Response(bp, {fl, 0.5})) ASSERT_LT(m, 0.05);
  EXPECT_TRUE(messages.Texts().empty());
}

// The tap counts are the estimated order plus 10, truncated. A last argument of 1 gives the 448 of
// low-passes and high-passes, and 2 gives the 476 of band-passes. A small change in the estimate
// can shift the truncated result and with it the fixed counts.
TEST(FilterDesign, EstimatedLengthsGiveTheFixedTapCounts) {
  // The design asks for the same ripples and width every time.
  EXPECT_EQ(static_cast<int>(vz::EstimateFirOrder(0.03f, 0.001f, 0.005f, 1) + 10), 448);
  EXPECT_EQ(static_cast<int>(vz::EstimateFirOrder(0.03f, 0.001f, 0.005f, 2) + 10), 476);
  // A wider transition needs fewer taps.
  EXPECT_LT(vz::EstimateFirOrder(0.03f, 0.001f, 0.01f, 1),
            vz::EstimateFirOrder(0.03f, 0.001f, 0.005f, 1));
}

// ---------------------------------------------------------------------------

TEST(RemezFirDesign, AntisymmetricDesignRaisesTheFirstEdgeToTheGridSpacing) {
  MessageRecorder messages;
  // Not const, because the design writes the adjusted first edge back into this vector.
  std::vector<double> edges = {0.0, 0.1, 0.105, 0.5};
  const std::vector<double> desired = {0.0, 1.0};
  const std::vector<double> weights = {1.0, 1.0};
  const std::vector<double> h =
      vz::RemezFirDesign(448, 2, edges, desired, weights, vz::kRemezAntisymmetric);
  EXPECT_EQ(h.size(), 448u);
  // An antisymmetric response is zero at f = 0 whatever its taps, so the grid has to start one
  // step higher. 448 taps give 224 cosine terms at 16 grid points each, so the step is 0.5 / 3584,
  // about 0.00014.
  EXPECT_DOUBLE_EQ(edges[0], 0.5 / (16 * 224));

  // Set again because the previous call moved the first edge. Otherwise the check that a symmetric
  // design leaves it at 0 would fail.
  edges = {0.0, 0.1, 0.105, 0.5};
  const std::vector<double> lowpass =
      vz::RemezFirDesign(448, 2, edges, std::vector<double>{1.0, 0.0}, weights,
                         vz::kRemezSymmetric);
  EXPECT_EQ(lowpass.size(), 448u);
  EXPECT_EQ(edges[0], 0.0);
}

TEST(RemezFirDesign, OddLengthsOfBothSymmetries) {
  MessageRecorder messages;
  const std::vector<double> weights = {1.0, 1.0};
  std::vector<double> edges = {0.0, 0.1, 0.15, 0.5};
  const std::vector<double> lp =
      vz::RemezFirDesign(61, 2, edges, std::vector<double>{1.0, 0.0}, weights, vz::kRemezSymmetric);
  ASSERT_EQ(lp.size(), 61u);
  EXPECT_NEAR(Magnitude(lp, 0.0), 1.0, 0.05);
  EXPECT_LT(Magnitude(lp, 0.3), 0.05);

  // The last edge stops at 0.45 because an odd-length antisymmetric response is also zero at 0.5,
  // so a pass band reaching that far could not be met.
  edges = {0.0, 0.1, 0.15, 0.45};
  const std::vector<double> hp = vz::RemezFirDesign(61, 2, edges, std::vector<double>{0.0, 1.0},
                                                    weights, vz::kRemezAntisymmetric);
  ASSERT_EQ(hp.size(), 61u);
  // The centre tap is its own mirror image, so antisymmetry requires it to equal its own negative,
  // which means zero.
  EXPECT_NEAR(hp[30], 0.0, 1e-12);  // the centre tap of an odd antisymmetric response
  EXPECT_NEAR(Magnitude(hp, 0.3), 1.0, 0.05);
  EXPECT_TRUE(messages.Texts().empty());
}

// Band layouts that could leave a band without grid points or give a negative point count. For 476
// taps the grid step is 0.5 / (16 · 238), about 0.00013, while the narrow band is 0.00001 wide.
// The check is that the call returns with the full length; the quality of the taps is not judged.
TEST(RemezFirDesign, MalformedBandsNeitherOverrunNorHang) {
  MessageRecorder messages;
  const std::vector<double> desired = {0.0, 1.0, 0.0};
  const std::vector<double> weights = {1.0, 10.0, 1.0};
  struct Case {
    const char* name;
    std::vector<double> edges;
  };
  const Case cases[] = {
      {"zero-width first band", {0.0, 0.0, 0.005, 0.2, 0.205, 0.5}},
      {"negative-width pass band", {0.0, 0.2, 0.205, 0.1, 0.105, 0.5}},
      {"band narrower than a grid step", {0.0, 0.1, 0.105, 0.10501, 0.11, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, since the cases are const and the design may modify the edges it is given.
    std::vector<double> edges = c.edges;
    const std::vector<double> h =
        vz::RemezFirDesign(476, 3, edges, desired, weights, vz::kRemezAntisymmetric);
    EXPECT_EQ(h.size(), 476u);
  }
  std::vector<double> edges = {0.0, 0.1, 0.105, 0.5};
  EXPECT_TRUE(vz::RemezFirDesign(0, 2, edges, desired, weights, 1).empty());
  // Three bands need six edges and only four are supplied, so the result is empty, unlike the
  // malformed but complete layouts above, which still return taps.
  EXPECT_TRUE(vz::RemezFirDesign(448, 3, edges, desired, weights, 1).empty());
}

TEST(RemezFirDesign, AnExchangeThatDoesNotConvergeIsReported) {
  // 2000 taps with a transition of 0.01: the deviation stops growing after a
  // few exchanges (the reference gives up on it too).
  MessageRecorder messages;
  std::vector<double> edges = {0.0, 0.2, 0.21, 0.5};
  // Preset to the opposite of the expected outcome, so the check below passes only if the call
  // writes the flag.
  bool converged = true;
  const std::vector<double> h =
      vz::RemezFirDesign(2000, 2, edges, std::vector<double>{1.0, 0.0},
                         std::vector<double>{1.0, 1.0}, vz::kRemezSymmetric, &converged);
  // Failure to converge still returns a full set of taps; the caller learns of it through the flag
  // and the message, not through an empty result.
  EXPECT_EQ(h.size(), 2000u);
  EXPECT_FALSE(converged);
  ASSERT_EQ(messages.Entries().size(), 1u);
  EXPECT_EQ(messages.Entries()[0].text,
            "Достигнуто максимальное число итераций! Результат фильтрации может быть плохим.");
  EXPECT_EQ(messages.Entries()[0].icon, MsgIcon::Information);

  // Bands that touch put two grid points on one abscissa: no number comes
  // out, and the design says it did not converge.
  for (std::vector<double> touching : {std::vector<double>{0.0, 0.1, 0.1, 0.5},
                                       std::vector<double>{0.0, 0.0, 0.0, 0.5}}) {
    // A recorder for this layout alone, so that the warning from the 2000-tap design is not
    // counted again.
    MessageRecorder told;
    converged = true;
    const std::vector<double> bad =
        vz::RemezFirDesign(448, 2, touching, std::vector<double>{1.0, 0.0},
                           std::vector<double>{1.0, 1.0}, vz::kRemezSymmetric, &converged);
    EXPECT_FALSE(converged);
    EXPECT_EQ(told.Texts().size(), 1u);
  }

  // A design that converges says so, without a message.
  MessageRecorder quiet;
  edges = {0.0, 0.2, 0.21, 0.5};
  // The same edges as the failing design but 200 taps instead of 2000. The flag is still false
  // from the loop above, so a true afterwards must have been written by this call.
  vz::RemezFirDesign(200, 2, edges, std::vector<double>{1.0, 0.0}, std::vector<double>{1.0, 1.0},
                     vz::kRemezSymmetric, &converged);
  EXPECT_TRUE(converged);
  EXPECT_TRUE(quiet.Texts().empty());
}

}  // namespace
