// The signal helpers: the FIR step and its delay lines, the two transforms,
// the gain correction by the gap, the fragment span, the autosave part
// length and the autosave directory.
#include "processing/signalhelpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <deque>
#include <random>

#include "platform/message.h"
#include "platform/paths.h"
#include "processing/filterdesign.h"
#include "processing/filterstate.h"
#include "tests/processing/blockprocessing_fixture.h"

namespace vz::test {
namespace {

// The FIR kernels of the build, each in turn: a test of this fixture runs
// once for every kernel (skipped where the processor lacks its instructions).
class Kernel : public ::testing::TestWithParam<FirPath> {
 protected:
    void SetUp() override {
        if (!FirPathAvailable(GetParam())) GTEST_SKIP() << "the processor does not run " << FirPathName(GetParam());
        before_ = SetFirPath(GetParam());
        ASSERT_EQ(CurrentFirPath(), GetParam());
    }
    void TearDown() override { SetFirPath(before_); }

 private:
    FirPath before_ = CurrentFirPath();
};
INSTANTIATE_TEST_SUITE_P(Paths, Kernel, ::testing::ValuesIn(kFirPaths),
                         [](const ::testing::TestParamInfo<FirPath>& info) { return FirPathName(info.param); });

TEST(FilterStep, AFreshLineIsFilledWithTheFirstSample) {
    const double coeffs[4] = {0.1, 0.2, 0.3, 0.15};
    double line[5] = {};
    EXPECT_EQ(FilterStep(100, 4, coeffs, line), 75);  // 100 x 0.75
    for (int k = 0; k < 4; ++k) EXPECT_EQ(line[k], 100.0);
    EXPECT_DOUBLE_EQ(line[4], 4.01);
    // The next sample enters at the front: 0.1 x 200 + 0.2 x 100 + ...
    EXPECT_EQ(FilterStep(200, 4, coeffs, line), 85);
    EXPECT_EQ(line[1], 200.0);
}

TEST(FilterStep, SaturatesInsteadOfWrapping) {
    struct Case {
        int x;
        double gain;
        int16_t expected;
    };
    for (const Case& tc : {Case{20000, 2.0, 32767}, Case{-20000, 2.0, -32768}, Case{1000, 1.2345, 1234},
                           Case{-1000, 1.2345, -1234}, Case{32767, 1.0, 32767}}) {
        const double coeffs[1] = {tc.gain};
        double line[2] = {};
        EXPECT_EQ(FilterStep(tc.x, 1, coeffs, line), tc.expected) << tc.x << " x " << tc.gain;
    }
    double line[1] = {0.5};
    EXPECT_EQ(FilterStep(100, 0, nullptr, line), 0) << "no taps";
    EXPECT_EQ(line[0], 0.5);
}

TEST_P(Kernel, DelayLineGivesTheStepsValuesForEveryKindOfImpulseResponse) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coef(-0.2, 0.2);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    enum Kind { Plain, Symmetric, Antisymmetric };
    for (Kind kind : {Plain, Symmetric, Antisymmetric}) {
        for (int taps : {1, 2, 3, 8, 13, 40, 448, 477}) {
            std::vector<double> c(taps);
            for (double& v : c) v = coef(rng);
            for (int k = 0; k < taps / 2 && kind != Plain; ++k) c[taps - 1 - k] = kind == Symmetric ? c[k] : -c[k];
            if (kind == Antisymmetric && taps % 2) c[taps / 2] = 0;
            std::vector<double> plain(taps + 1, 0.0);
            std::deque<double> history;
            DelayLine line(taps);
            const FirKernel kernel = FirKernel::Prepare(c.data(), taps);
            if (taps > 2) {
                EXPECT_EQ(kernel.symmetry, kind == Plain ? 0 : kind == Symmetric ? 1 : -1);
            }
            int differences = 0;
            for (int i = 0; i < 3 * taps + 20; ++i) {
                const int x = sample(rng);
                const int16_t got = line.Step(x, kernel);
                ASSERT_EQ(got, FilterStep(x, taps, c.data(), plain.data())) << "taps " << taps << " step " << i;
                // Against the plain sum of products (the first sample fills the history).
                if (history.empty()) history.assign(taps, x);
                history.push_front(x);
                history.pop_back();
                double acc = 0;
                for (int k = 0; k < taps; ++k) acc += c[k] * history[k];
                const int want = static_cast<int>(std::clamp(std::trunc(acc), -32768.0, 32767.0));
                ASSERT_LE(std::abs(got - want), 1) << "taps " << taps << " step " << i;
                differences += got != want;
            }
            EXPECT_LE(differences, 1) << "rounding may move a truncation at most rarely";
        }
    }
}

// The kernel over the design's own coefficients tells symmetric from
// antisymmetric from neither as the copied one does, wherever a single
// coefficient breaks the symmetry.
TEST(FirKernel, AViewFindsTheSymmetryThatACopyFinds) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> coef(-0.2, 0.2);
    for (int taps : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 448, 476, 477}) {
        for (int kind : {1, -1}) {
            std::vector<double> c(taps);
            for (double& v : c) v = coef(rng);
            for (int k = 0; k < taps / 2; ++k) c[taps - 1 - k] = kind * c[k];
            if (kind < 0 && taps % 2) c[taps / 2] = 0;
            const int want = taps < 2 ? 0 : kind;
            EXPECT_EQ(FirKernel::View(c.data(), taps).symmetry, want) << "taps " << taps << " kind " << kind;
            EXPECT_EQ(FirKernel::Prepare(c.data(), taps).symmetry, want) << "taps " << taps << " kind " << kind;
            // One coefficient of the second half changed: neither.
            for (int broken : {taps - 1, taps - 1 - taps / 4, (taps + 1) / 2}) {
                if (taps < 2 || broken >= taps || broken < (taps + 1) / 2) continue;
                std::vector<double> d = c;
                d[broken] += 0.5;
                EXPECT_EQ(FirKernel::View(d.data(), taps).symmetry, 0) << "taps " << taps << " at " << broken;
                EXPECT_EQ(FirKernel::Prepare(d.data(), taps).symmetry, 0) << "taps " << taps << " at " << broken;
            }
            if (kind < 0 && taps % 2 && taps > 2) {
                std::vector<double> d = c;
                d[taps / 2] = 0.1;  // an odd antisymmetric design has a zero middle tap
                EXPECT_EQ(FirKernel::View(d.data(), taps).symmetry, 0) << "taps " << taps << " middle";
            }
        }
    }
}

// A ring of D interleaved lines gives, for frame f, what line f mod D alone
// gives, however the frames are split into calls and when frames are
// skipped (a pause in filtering) or start again from 0 (a recording
// filtered again on the lines as they stand).
TEST_P(Kernel, FilterRingSendsEachFrameThroughItsOwnLineWhateverTheCalls) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coef(-0.3, 0.3);
    std::uniform_int_distribution<int> sample(-20000, 20000), chunk(1, 23);
    for (int slots : {1, 3, 7}) {
        for (int taps : {1, 6, 9, 40}) {
            std::vector<double> c(taps);
            for (double& v : c) v = coef(rng);
            for (int k = 0; k < taps / 2 && taps % 3 == 0; ++k) c[taps - 1 - k] = c[k];  // some symmetric
            const FirKernel kernel = FirKernel::Prepare(c.data(), taps);
            FilterRing ring;
            ring.Reset(taps, slots);
            std::vector<DelayLine> lines(slots, DelayLine(taps));
            uint64_t frame = 0;
            for (int call = 0; call < 40; ++call) {
                if (call == 15) frame += 5;  // a pause
                if (call == 30) frame = 0;   // from the start again
                const int n = chunk(rng);
                std::vector<int> x(n);
                double* in = ring.Input(n);
                for (int j = 0; j < n; ++j) in[j] = x[j] = sample(rng);
                std::vector<int16_t> out(n);
                ring.Run(kernel, frame, n, out.data());
                for (int j = 0; j < n; ++j)
                    ASSERT_EQ(out[j], lines[(frame + j) % slots].Step(x[j], kernel))
                        << "D " << slots << " taps " << taps << " call " << call << " frame " << frame + j;
                frame += n;
            }
        }
    }
}

// Random coefficients of `taps` with the given symmetry (1 symmetric,
// -1 antisymmetric, 0 neither); an antisymmetric design of odd length has
// 0 in its middle.
std::vector<double> RandomDesign(std::mt19937& rng, std::uniform_real_distribution<double>& coef, int taps,
                                 int symmetry) {
    std::vector<double> c(taps);
    for (double& v : c) v = coef(rng);
    for (int k = 0; k < taps / 2 && symmetry != 0; ++k) c[taps - 1 - k] = symmetry * c[k];
    if (symmetry < 0 && taps % 2) c[taps / 2] = 0;
    return c;
}

// Rings woven side by side give, ring for ring, what a ring of its own
// gives, whichever rings a call includes (a layout with fewer channels, a
// recording filtered again with all of them), whatever the call sizes, and
// across pauses and restarts from frame 0.
TEST_P(Kernel, FilterBankRingsGiveWhatTheirOwnRingsGiveWhicheverRingsACallIncludes) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> coef(-0.3, 0.3);
    std::uniform_int_distribution<int> sample(-20000, 20000);
    const int counts[] = {0, 1, 2, 3, 5, 23, 70};
    struct Case {
        int rings, slots, taps, symmetry;
    };
    for (const Case& tc : {Case{30, 1, 40, -1}, Case{30, 3, 7, 1}, Case{2, 5, 9, 1}, Case{2, 1, 1, 0},
                           Case{30, 2, 6, 0}}) {
        const std::vector<double> c = RandomDesign(rng, coef, tc.taps, tc.symmetry);
        const FirKernel kernel = FirKernel::Prepare(c.data(), tc.taps);
        ASSERT_EQ(kernel.symmetry, tc.taps > 1 ? tc.symmetry : 0);
        FilterBank bank;
        bank.Reset(tc.taps, tc.slots, tc.rings);
        std::vector<FilterRing> own(tc.rings);
        for (FilterRing& r : own) r.Reset(tc.taps, tc.slots);
        std::vector<int> actives = {tc.rings, 2};
        if (tc.rings > 2) actives.insert(actives.end(), {4, 6, 0});
        uint64_t frame = 0;
        for (int call = 0; call < 80; ++call) {
            if (call == 25) frame += 4;  // a pause
            if (call == 50) frame = 0;   // from the start again
            const int active = actives[rng() % actives.size()];
            const int n = counts[rng() % std::size(counts)];
            std::vector<int> x(static_cast<size_t>(n) * active);
            double* in = bank.Input(active, n);
            for (size_t i = 0; i < x.size(); ++i) in[i] = x[i] = sample(rng);
            std::vector<int16_t> out(x.size());
            bank.Run(kernel, frame, active, n, out.data());
            for (int r = 0; r < active; ++r) {
                double* mine = own[r].Input(n);
                for (int j = 0; j < n; ++j) mine[j] = x[static_cast<size_t>(j) * active + r];
                std::vector<int16_t> want(n);
                own[r].Run(kernel, frame, n, want.data());
                for (int j = 0; j < n; ++j)
                    ASSERT_EQ(out[static_cast<size_t>(j) * active + r], want[j])
                        << "rings " << active << " of " << tc.rings << " D " << tc.slots << " taps " << tc.taps
                        << " call " << call << " ring " << r << " frame " << frame + j;
            }
            frame += n;
        }
    }
}

// Every kernel gives the numbers of the plain one-output-at-a-time sums,
// exactly: rings woven side by side with D lines each (strides 1 to 30,
// odd and even), plain, symmetric and antisymmetric designs of odd and even
// lengths, calls of 0 to 700 values, so that every way a kernel splits a
// call into blocks, pairs and the rest is met; and the bare step over a
// buffer with only three values of room after the call.
TEST_P(Kernel, GivesThePlainKernelsNumbersExactly) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> coef(-0.05, 0.05);
    std::uniform_int_distribution<int> sample(-30000, 30000);
    struct Case {
        int rings, slots, taps, symmetry;
    };
    const Case cases[] = {{4, 1, 476, -1}, {4, 1, 448, 1}, {2, 5, 448, 1}, {2, 1, 449, 1}, {2, 1, 451, 1},
                          {4, 1, 453, 1},  {1, 3, 39, 1},  {30, 1, 41, -1}, {2, 3, 8, 0},   {1, 7, 33, 1},
                          {1, 1, 3, -1},   {4, 2, 2, 1},   {2, 1, 1, 0}};
    const int counts[] = {0, 1, 3, 5, 11, 17, 64, 129, 350};
    for (const Case& tc : cases) {
        SCOPED_TRACE(::testing::Message() << tc.rings << " rings, D " << tc.slots << ", " << tc.taps << " taps, "
                                          << tc.symmetry);
        const std::vector<double> c = RandomDesign(rng, coef, tc.taps, tc.symmetry);
        const FirKernel kernel = FirKernel::Prepare(c.data(), tc.taps);
        ASSERT_EQ(kernel.symmetry, tc.taps > 1 ? tc.symmetry : 0);
        FilterBank mine, plain;
        mine.Reset(tc.taps, tc.slots, tc.rings);
        plain.Reset(tc.taps, tc.slots, tc.rings);
        uint64_t frame = 0;
        for (int call = 0; call < 24; ++call) {
            const int n = counts[call % std::size(counts)];
            const size_t values = static_cast<size_t>(n) * tc.rings;
            std::vector<double> x(values);
            for (double& v : x) v = sample(rng);
            std::copy(x.begin(), x.end(), mine.Input(tc.rings, n));
            std::copy(x.begin(), x.end(), plain.Input(tc.rings, n));
            std::vector<int16_t> got(values), want(values);
            mine.Run(kernel, frame, tc.rings, n, got.data());
            SetFirPath(FirPath::Plain);
            plain.Run(kernel, frame, tc.rings, n, want.data());
            SetFirPath(GetParam());
            for (size_t i = 0; i < values; ++i)
                ASSERT_EQ(got[i], want[i]) << "call " << call << " of " << n << " frames, value " << i;
            frame += n;
        }
    }
    // FirRun itself, the buffer ending three values after the call, with a
    // copy of the coefficients and with a view of them.
    for (int taps : {37, 449}) {
        for (int stride : {1, 2, 3, 4, 6, 10, 12}) {
            for (int count : {1, 4, 7, 9, 20, 33, 100}) {
                std::vector<double> c(taps);
                for (double& v : c) v = coef(rng);
                for (int k = 0; k < taps / 2; ++k) c[taps - 1 - k] = c[k];
                std::vector<double> buffer(static_cast<size_t>(taps - 1) * stride + count + 3);
                for (double& v : buffer) v = sample(rng);
                const double* x = buffer.data() + static_cast<size_t>(taps - 1) * stride;
                for (const FirKernel& kernel : {FirKernel::Prepare(c.data(), taps), FirKernel::View(c.data(), taps)}) {
                    std::vector<int16_t> got(count), want(count);
                    FirRun(kernel, x, stride, count, got.data(), 3);
                    SetFirPath(FirPath::Plain);
                    FirRun(kernel, x, stride, count, want.data(), 3);
                    SetFirPath(GetParam());
                    EXPECT_EQ(got, want) << taps << " taps, stride " << stride << ", " << count << " outputs"
                                         << (kernel.view ? ", a view" : "");
                }
            }
        }
    }
}

TEST(FilterState, AllocatesOneLinePerInterleaveSlotAndFreesAll) {
    FilterDesign d{};
    d.MainTaps = 5;
    d.MainInterleave = 3;
    d.DopTaps = 7;
    d.DopInterleave = 200;
    FilterState s;
    EXPECT_TRUE(s.Empty());
    s.Alloc(d);
    EXPECT_EQ(s.Lines(0), 3);
    EXPECT_EQ(s.Lines(29), 3);
    EXPECT_EQ(s.Lines(30), 200);
    EXPECT_EQ(s.Taps(31), 7);
    EXPECT_EQ(s.Taps(2), 5);
    EXPECT_TRUE(s.Matches(d));
    d.DopInterleave = 250;  // clamped to the 200 slots
    EXPECT_TRUE(s.Matches(d));
    d.MainTaps = 6;
    EXPECT_FALSE(s.Matches(d));
    s.Free();
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.Lines(30), 0);
}

// The kernels of a filter table follow the design in force: the same design
// keeps its kernel; a new design (another cut-off, a band-pass of the other
// symmetry, the same tap count or not) or another design's coefficients
// give a kernel of the new coefficients and their symmetry, and so does a
// coefficient changed in place.
TEST(FilterState, KernelsFollowTheDesignInForce) {
    FilterDesignInputs inputs;
    inputs.dataChannels = 3;
    inputs.rateKhz = 400;
    inputs.compress = 1;
    FilterDesign d{};
    d.LowPassVkl = 1;
    d.LowFPassV = 180;
    DesignFilters(d, &inputs);
    ASSERT_GT(d.MainTaps, 0);
    FilterState s;
    s.Alloc(d);
    auto expectKernelOf = [&](const FilterDesign& design, const char* what) {
        const FirKernel& k = s.MainKernel(design);
        ASSERT_EQ(k.taps, design.MainTaps) << what;
        EXPECT_TRUE(std::equal(design.MainCoeffs, design.MainCoeffs + design.MainTaps, k.Coefficients())) << what;
        EXPECT_EQ(k.symmetry, FirKernel::Prepare(design.MainCoeffs, design.MainTaps).symmetry) << what;
    };
    expectKernelOf(d, "low-pass 180 Hz");
    EXPECT_EQ(s.MainKernel(d).symmetry, 1);
    const double* made = s.MainKernel(d).Coefficients();
    EXPECT_EQ(s.MainKernel(d).Coefficients(), made) << "the same design keeps its kernel";
    for (double cutoff : {170.0, 120.0}) {
        d.LowFPassV = cutoff;
        DesignFilters(d, &inputs);
        expectKernelOf(d, "another cut-off");
    }
    d.HighPassVkl = 1;
    d.HighFPassV = 20;
    d.LowFPassV = 400;
    DesignFilters(d, &inputs);
    expectKernelOf(d, "band-pass");
    FilterDesign other = d;
    other.MainCoeffs[0] += 0.125;  // no longer of either symmetry
    expectKernelOf(other, "another design's coefficients");
    EXPECT_EQ(s.MainKernel(other).symmetry, 0);
    expectKernelOf(d, "back to the band-pass");
    // One coefficient changed in place, as a loaded header or the settings
    // sheet writes the table the processing reads.
    ASSERT_GT(d.MainTaps, 16);
    d.MainCoeffs[1] += 0.125;
    expectKernelOf(d, "a coefficient changed in place");
}

TEST(RotateChannel, UsesEntry15TheFixedAdditionalIndexAndWrapsThePhase) {
    SysConfiguration cfg = NeutralConfig();
    cfg.Calibration[0][15].sdvig = 170;
    cfg.Calibration[0][0].sdvig = 20;  // 190 -> -170 degrees
    const SignalPoint p = RotateChannel(1000, 0, 0, cfg);
    const double phi = -170 * M_PI / 180;
    EXPECT_EQ(p.x, static_cast<int>(std::trunc(1000 * std::cos(phi))));
    EXPECT_EQ(p.y, static_cast<int>(std::trunc(-1000 * std::sin(phi))));

    cfg = NeutralConfig();
    cfg.Calibration[0][15].koef = 1;  // 0.001 x 1: the clamp keeps 0.001
    EXPECT_EQ(RotateChannel(10000, 0, 3, cfg).x, 10);
    cfg.Calibration[0][15].koef = 1000;
    cfg.DopChan.DopKoef = 50000;      // additional channel: 50, not clamped
    cfg.DopChan.DopCentreX = 10;      // 65.536 counts, truncated after adding
    EXPECT_EQ(RotateChannel(100, 0, 15, cfg), (SignalPoint{8250, 0}));
}

struct TransformCase {
    int channel;
    int16_t x, y;
    SignalPoint expected;
};

class Transform : public ::testing::TestWithParam<TransformCase> {};

TEST_P(Transform, MainSpareAndAdditionalPositions) {
    // Three positions: main 0, spare 1, additional 2; entry 2 (the last
    // position) must not act as the common entry.
    SysConfiguration cfg = NeutralConfig();
    cfg.Calibration[0][2].koef = 5000;
    cfg.Calibration[0][15].koef = 2000;
    cfg.Calibration[0][0].koef = 20000;   // 2 x 20 = 40 -> 30
    cfg.Centre[0] = {10, 0};              // +65.536
    cfg.Smesh[0] = {0, 10};               // Y - 65.536
    cfg.DopChan.DopKoef = 3000;
    cfg.DopChan.DopCentreY = 10;          // Y - 65.536
    const TransformCase& tc = GetParam();
    EXPECT_EQ(TransformSample(tc.x, tc.y, tc.channel, cfg, 3, 1), tc.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Transform,
                         ::testing::Values(TransformCase{0, 100, 0, {(100 + 65) * 30, -65}},
                                           TransformCase{0, 2000, 0, {32767, -65}},
                                           TransformCase{1, 100, 100, {0, 0}},
                                           TransformCase{2, 100, 100, {300, 34 * 3}}));

TEST(TransformSample, GainClampsAtOneHundredthAndDetectionFolds) {
    SysConfiguration cfg = NeutralConfig();
    cfg.Calibration[0][0].koef = 1;  // 0.001 -> 0.01
    EXPECT_EQ(TransformSample(1000, 0, 0, cfg, 16, 2).x, 10);
    cfg = NeutralConfig();
    cfg.Filter.DetectVkl = 1;
    EXPECT_EQ(TransformSample(-300, 400, 1, cfg, 16, 2), (SignalPoint{300, -400}));
    EXPECT_EQ(TransformSample(-300, 400, 15, cfg, 16, 2), (SignalPoint{-300, 400}));
}

TEST(GapCorrection, SlopesBelowAndAboveTheNominalGap) {
    SysConfiguration cfg = NeutralConfig();
    struct Case {
        int v;
        int expected;
    };
    // gap = |v| x 4 / 6553.6 + 1, in thousandths; slope 0.5 below 4000, 4 at or above.
    for (const Case& tc : {Case{0, -500}, Case{4915, 999}, Case{-4916, 1001}, Case{6554, 5000},
                           Case{3277, 500}}) {
        EXPECT_EQ(GapCorrection(tc.v, cfg), tc.expected) << tc.v;
    }
}

TEST(GetTimeSweepSpan, MarkerSpanNarrowedByTheFragment) {
    const TimeSweepView sweep{10, 100, 20, 4};  // (10 + 100 -/+ 20) x 4
    EXPECT_EQ(GetTimeSweepSpan(nullptr, nullptr), (SweepSpan{0, 0}));
    EXPECT_EQ(GetTimeSweepSpan(&sweep, nullptr), (SweepSpan{360, 520}));
    const FragmentView compressed{460, 50, 10, 2, 5};  // first + 40 x 2 + 5 x 2, width 2 x 10 x 2
    EXPECT_EQ(GetTimeSweepSpan(&sweep, &compressed), (SweepSpan{450, 490}));
    const FragmentView beyond{460, 70, 30, 2, 10};
    EXPECT_EQ(GetTimeSweepSpan(&sweep, &beyond), (SweepSpan{460, 520})) << "cut at the marker's end";
    // Stretched: plot width 400 for 160 frames, scale 2.5 pixels a frame.
    const FragmentView stretched{460, 200, 100, 0, 0};
    EXPECT_EQ(GetTimeSweepSpan(&sweep, &stretched), (SweepSpan{400, 480}));
}

TEST(ComputeAutoSavePortion, DefaultsAndGuards) {
    struct Case {
        int rate, n, samples, seconds;
        bool automatic;
        int compression;
        AutoSavePortion expected;
    };
    for (const Case& tc : {
             Case{150, 3, 32, 120, true, 1, {380, 494}},
             Case{150, 3, 32, 120, false, 1, {1, 187501}},
             Case{400, 1, 6, 100000, false, 1, {1, 2147483647}},     // beyond 32 bits: clamped
             Case{400, 1, 6, 20000, false, 1000, {1000, 1333334}},   // 400 x 20000 x 1000 needs 64 bits
             Case{150, 3, 32, 0, true, 1, {10, 2}},                  // at least 2 records
             Case{150, 0, 0, 120, false, 0, {1, 18000001}},          // zeros count as 1
         }) {
        const AutoSavePortion p =
            ComputeAutoSavePortion(tc.rate, tc.n, tc.samples, tc.seconds, tc.automatic, tc.compression);
        EXPECT_EQ(p.compression, tc.expected.compression) << tc.rate << " " << tc.seconds;
        EXPECT_EQ(p.recordsPerPart, tc.expected.recordsPerPart) << tc.rate << " " << tc.seconds;
    }
}

TEST(TubeLengthText, SpeedTimesWholeSecondsWithAPoint) {
    struct Case {
        const char* speed;
        long long seconds;
        const char* expected;
    };
    for (const Case& tc : {Case{"1.5", 10, "15.0"}, Case{"1,5", 10, "15.0"}, Case{"0,25", 3, "0.8"},
                           Case{"", 10, "0.0"}, Case{"2", 0, "0.0"}}) {
        EXPECT_EQ(TubeLengthText(tc.speed, tc.seconds), tc.expected) << tc.speed;
    }
}

class DatabaseDirectory : public ::testing::Test {
 protected:
    MessageRecorder messages;
    std::filesystem::path Mapped(const std::string& dir) { return MapPath(dir); }
};

TEST_F(DatabaseDirectory, CreatesAMissingDirectoryPrivately) {
    const std::string dir = "E:\\AutoSaveTest\\deeper";
    std::filesystem::remove_all(Mapped("E:\\AutoSaveTest"));
    ASSERT_TRUE(PrepareDatabaseDirectory(dir));
    EXPECT_TRUE(std::filesystem::is_directory(Mapped(dir)));
    struct stat st {};
    ASSERT_EQ(stat(Mapped(dir).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(messages.Texts().empty());
    ASSERT_TRUE(PrepareDatabaseDirectory(dir)) << "an existing directory is fine";
}

TEST_F(DatabaseDirectory, RefusesAFileAndLeavesPermissionsAlone) {
    const std::string file = "E:\\plainfile";
    std::filesystem::create_directories(Mapped("E:\\"));
    std::ofstream(Mapped(file)) << "x";
    EXPECT_FALSE(PrepareDatabaseDirectory(file));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], file + " не является каталогом. Работа с базой данных невозможна");
    EXPECT_EQ(messages.Entries()[0].icon, MsgIcon::Stop);

    messages.Clear();
    const std::string dir = "E:\\readonly";
    std::filesystem::create_directories(Mapped(dir));
    std::ofstream(Mapped(dir) / "part.cvrn") << "x";
    chmod(Mapped(dir).c_str(), 0500);
    chmod((Mapped(dir) / "part.cvrn").c_str(), 0400);
    const bool ok = PrepareDatabaseDirectory(dir);
    struct stat st {};
    stat(Mapped(dir).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0500u) << "the directory's permissions are not changed";
    stat((Mapped(dir) / "part.cvrn").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0400u) << "nor those of its files";
    if (geteuid() != 0) {  // root may write anywhere
        EXPECT_FALSE(ok);
        ASSERT_EQ(messages.Texts().size(), 1u);
        EXPECT_EQ(messages.Texts()[0], "Невозможно установить аттрибуты " + dir + ". Работа с базой данных невозможна");
    }
    chmod(Mapped(dir).c_str(), 0700);
}

TEST_F(DatabaseDirectory, ReportsADirectoryThatCannotBeCreated) {
    std::filesystem::create_directories(Mapped("E:\\"));
    std::ofstream(Mapped("E:\\blocker")) << "x";
    const std::string dir = "E:\\blocker\\sub";
    EXPECT_FALSE(PrepareDatabaseDirectory(dir));
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Texts()[0], "Невозможно создать каталог " + dir + ". Работа с базой данных невозможна");
}

}  // namespace
}  // namespace vz::test
