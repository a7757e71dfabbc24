// Block processing: averaging across calls, the per-channel transform, the
// recording files, the autosave records, the size limits and automatic
// operation on a simulated tube.
#include "processing/blockprocessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "processing/filterdesign.h"

#include "platform/clock.h"
#include "tests/processing/blockprocessing_fixture.h"

namespace vz::test {
namespace {

// The fields are, in order, the 16-bit values of a board frame, the channel positions of an output
// frame and the main channels; a fourth, for the additional channel, is given where it is false.
// Six board values are three X, Y pairs. Three positions of X, Y and time stamp make an averaged
// frame of 9 values or 18 bytes, the figures the tests below count with.
constexpr ChannelLayout kSmall{6, 3, 2};    // two main channels and the additional one
// Sixteen positions of three values: 48 values or 96 bytes per averaged frame.
constexpr ChannelLayout kFull{32, 16, 2};   // the default layout: 13 spare positions

// One processor together with all that a call of Process needs. The processor, the filter state
// and the files live as long as the run, so incomplete averages and file positions carry over from
// call to call. Tests that need a clean start make a new run, as the table loops do for each case.
struct ProcessingRun {
    ChannelLayout layout = kSmall;
    SysConfiguration cfg = NeutralConfig();
    AutoSaveSettings autoSave = NoAutoSave();
    BlockProcessor processor;
    FilterState filters;
    MemoryRecording files;
    ProcessedBlock block;
    BlockOutcome outcome;

    // Starts as a manual recording already in progress. The start tick is read here, so a test
    // that uses a FakeClock has to create the clock before the run; otherwise the time stamps and
    // delays would be measured from another clock's tick.
    ProcessingRun() {
        processor.state.running = true;
        processor.state.recording = true;
        processor.ResetForStart(GetTickCount());
    }
    // The block and the outcome are members that the next call uses again, so they have to be read
    // before it. A builder without frames is a valid call too: one row of the FileBytes table
    // hands over none.
    void Process(FrameBuilder& b) {
        processor.Process(cfg, autoSave, layout, b.samples.data(), b.frames, filters, files.targets, block,
                          outcome);
    }
    // Processes one frame per call with the given pair values.
    void ProcessFrame(const std::vector<int16_t>& xy) {
        FrameBuilder b(layout);
        b.Add(xy);
        Process(b);
    }
    // Values lie frame by frame, then position by position, with k = 0 for X, 1 for Y and 2 for
    // the time stamp. With three positions, frame 1, channel 2, Y is at (1 x 3 + 2) x 3 + 1 = 16.
    // Nothing is checked here: the frame has to be below block.count to be one that the call
    // completed.
    int16_t Out(uint32_t frame, int channel, int k) const {
        return block.values[(frame * layout.channels + channel) * 3 + k];
    }
};

// Each of the six values runs along its own straight line in j, so an exchanged channel, component
// or frame shows up as a wrong number. Frame 1 is {-43, 8, 101, -5, 1, 2}. The function depends on
// j alone, which lets a test compute its expected values again instead of keeping the input.
std::vector<int16_t> RawPairs(int j) {
    return {static_cast<int16_t>(j * 7 - 50), static_cast<int16_t>(11 - j * 3), static_cast<int16_t>(100 + j),
            static_cast<int16_t>(-5 * j),     static_cast<int16_t>(j),          static_cast<int16_t>(2 * j)};
}

struct AveragingCase {
    int n;
    std::vector<uint32_t> chunks;  // raw frames handed to each call
};

class Averaging : public ::testing::TestWithParam<AveragingCase> {};

// The expected numbers come from the running total of raw frames alone, not from how it is cut
// into calls. For n = 3 and calls of 1, 1, 1, 5, 2 and 7 frames the totals are 1, 2, 3, 8, 10 and
// 17, so the calls complete 0, 0, 1, 1, 1 and 2 averages and two raw frames stay pending.
TEST_P(Averaging, CarriesIncompleteAveragesAcrossCallsAndTruncatesTowardZero) {
    const AveragingCase& tc = GetParam();
    ProcessingRun run;
    run.cfg = NeutralConfig(tc.n);
    int j = 0;
    uint32_t totalRaw = 0;
    for (uint32_t chunk : tc.chunks) {
        FrameBuilder b(run.layout);
        for (uint32_t i = 0; i < chunk; ++i) b.Add(RawPairs(j++));
        // Both counts are rounded down, so their difference is what this call completed, including
        // an average begun by an earlier call. Going from 3 to 8 raw frames gives 2 - 1 = 1.
        const uint32_t before = totalRaw / tc.n;
        totalRaw += chunk;
        run.Process(b);
        EXPECT_EQ(run.block.count, totalRaw / tc.n - before) << "frames completed by this call";
        // The counter is one-based: it names the place of the next raw frame within its average
        // and runs from 1 to n. After 8 raw frames with n = 3 it is 8 % 3 + 1 = 3; with n = 1 it
        // stays at 1.
        EXPECT_EQ(run.processor.AveragingCounter(), static_cast<int>(totalRaw % tc.n) + 1);
    }
    const std::vector<int16_t> raw = MemoryRecording::Frames(run.files.raw);
    const uint32_t averaged = totalRaw / tc.n;
    // Nine values for each averaged frame; the pending raw frames must not have reached the file.
    // This has to hold before the loop below indexes the vector.
    ASSERT_EQ(raw.size(), averaged * 9u);
    for (uint32_t a = 0; a < averaged; ++a) {
        for (int v = 0; v < 6; ++v) {
            int sum = 0;
            // Average a covers the raw frames a x n to a x n + n - 1. The six pair values map to
            // the file by v / 2 for the channel and v % 2 for X or Y, which steps over the time
            // stamps: v = 3 is at 1 x 3 + 1 = 4. For n = 3 the first X values -50, -43 and -36 sum
            // to -129 and give -43.
            for (int i = 0; i < tc.n; ++i) sum += RawPairs(a * tc.n + i)[v];
            EXPECT_EQ(raw[a * 9 + (v / 2) * 3 + v % 2], sum / tc.n) << "frame " << a << " value " << v;
        }
    }
    // Filters off: the temporary file holds the same averages.
    const std::vector<int16_t> filtered = MemoryRecording::Frames(run.files.temp);
    EXPECT_EQ(filtered, raw);
}

// The rows cover no averaging, averages that end at, before and inside a call, several averages
// from a single call (10 frames give 3, with one pending), and a lone frame that completes nothing
// and leaves the files without data.
INSTANTIATE_TEST_SUITE_P(Table, Averaging,
                         ::testing::Values(AveragingCase{1, {1, 4, 2}}, AveragingCase{3, {1, 1, 1, 5, 2, 7}},
                                           AveragingCase{3, {2, 2, 2, 2, 2}}, AveragingCase{3, {10}},
                                           AveragingCase{3, {1}}));

struct GainCase {
    // Gains are in thousandths, so 1000 leaves a value as it is. The common and the channel gain
    // multiply: 2000 and 1500 give 2 x 1.5 = 3, and 100 counts become 300.
    int commonKoef, channelKoef, dopKoef;
    int gapCorrection;  // 0: off, else the factor's source is computed live
    int16_t expectedX, expectedAdditionalX;
};

class Gain : public ::testing::TestWithParam<GainCase> {};

// The product of the two main gains is held between 0.01 and 30, whereas the additional channel
// takes its own gain as it stands. The last row shows what bounds that channel instead: 100 x 500
// = 50000 does not fit 16 bits and comes out as 32767.
TEST_P(Gain, MainGainIsClampedAndTheAdditionalGainIsNot) {
    const GainCase& tc = GetParam();
    ProcessingRun run;
    run.cfg.Calibration[0][15].koef = tc.commonKoef;
    run.cfg.Calibration[0][0].koef = tc.channelKoef;
    run.cfg.DopChan.DopKoef = tc.dopKoef;
    // An entry other than 15 is not the common one: the last data channel's
    // entry (2 in this layout) must not count.
    run.cfg.Calibration[0][2].koef = 7000;
    // The same 100 counts go to X of main channel 0 and to X of the additional channel, so each
    // expected value reads directly as the gain in hundredths of a count.
    run.ProcessFrame({100, 0, 0, 0, 100, 0});
    ASSERT_EQ(run.block.count, 1u);
    EXPECT_EQ(run.Out(0, 0, 0), tc.expectedX);
    EXPECT_EQ(run.Out(0, 2, 0), tc.expectedAdditionalX);
}

INSTANTIATE_TEST_SUITE_P(Table, Gain,
                         ::testing::Values(GainCase{1000, 1000, 1000, 0, 100, 100},
                                           GainCase{2000, 1500, 1000, 0, 300, 100},
                                           GainCase{30000, 30000, 1000, 0, 3000, 100},   // 900 -> 30
                                           GainCase{10, 10, 1000, 0, 1, 100},            // 0.0001 -> 0.01
                                           GainCase{1000, 1000, 100000, 0, 100, 10000},  // DopKoef 100
                                           GainCase{1000, 1000, 500000, 0, 100, 32767}));

TEST(BlockProcessor, GapCorrectionIsComputedPerFrameFromTheAdditionalChannel) {
    // Additional-channel Y of 6553.6 counts is a gap of 4 (tube threshold
    // 4000): factor (4000 x (5 - 4) + 1000) / 1000 = 5 above the nominal gap.
    struct Case {
        // 1638.4 counts make one unit of gap, and the formula works with that value plus 1. For
        // 6554 counts this is 4 + 1 = 5, one above the nominal 4, where the slope 4 applies:
        // factor 4 x 1 + 1 = 5. For 3277 counts it is 2 + 1 = 3, one below: 0.5 x -1 + 1 = 0.5.
        int16_t addY;
        int16_t expectedX;
    };
    // Below it the slope is 0.5: a gap of 3 gives 0.5; no gap gives -0.5, clamped to 0.01.
    for (const Case& tc : {Case{0, 1}, Case{6554, 500}, Case{3277, 50}}) {
        ProcessingRun run;
        run.cfg.DopChan.DopVklKorr = 1;
        run.ProcessFrame({100, 0, 0, 0, 0, tc.addY});
        EXPECT_EQ(run.Out(0, 0, 0), tc.expectedX) << "additional Y " << tc.addY;
        // The second frame goes through the same run on purpose: with the correction off, the
        // factor found for the first frame must not linger.
        run.cfg.DopChan.DopVklKorr = 0;
        run.ProcessFrame({100, 0, 0, 0, 0, tc.addY});
        EXPECT_EQ(run.Out(0, 0, 0), 100) << "correction off";
    }
}

// Pins the order of the steps: centre, cut to a whole count, turn by the sum of the common and the
// channel angle (60 + 30), then shift. A shift applied before the turn would end up on the other
// axis. Centre and shift settings are worth 6.5536 counts per unit and have opposite signs: a
// positive centre adds, a positive shift subtracts.
TEST(BlockProcessor, RotationCentringAndShiftFollowTheConfiguration) {
    ProcessingRun run;
    run.cfg.Calibration[0][15].sdvig = 60;
    run.cfg.Calibration[0][1].sdvig = 30;   // channel 1 turns by 90 degrees
    run.cfg.Centre[1] = {100, 0};           // + 655.36 counts on X before the turn
    run.cfg.Smesh[1] = {0, 50};             // - 327.68 counts on Y after it
    run.ProcessFrame({0, 0, 1000, 0, 0, 0});
    // x = trunc(1000 + 655.36) = 1655; turned by 90: X = 0, Y = -1655; then Y - 327.68.
    EXPECT_EQ(run.Out(0, 1, 0), 0);
    // -1655 - 327.68 = -1982.68, cut toward zero to -1982; rounding would give -1983.
    EXPECT_EQ(run.Out(0, 1, 1), static_cast<int16_t>(std::trunc(-1655 - 327.68)));
    EXPECT_EQ(run.Out(0, 0, 0), 0) << "channel 0 unaffected";
}

// Detection puts the absolute value on X and its negative on Y, so a main channel's point ends up
// with X at or above zero and Y at or below it: (-300, 200) becomes (300, -200).
TEST(BlockProcessor, DetectionModeFoldsMainChannelsOnly) {
    struct Case {
        int16_t x, y;
    };
    for (const Case& tc : {Case{-300, 200}, Case{300, -200}, Case{-5, -7}, Case{9, 4}}) {
        ProcessingRun run;
        run.cfg.Filter.DetectVkl = 1;
        // Channel 1 gets the pair with X and Y exchanged, so every case folds two different
        // points, and the additional channel gets it unchanged for the sign check.
        run.ProcessFrame({tc.x, tc.y, tc.y, tc.x, tc.x, tc.y});
        for (int c = 0; c < 2; ++c) {
            EXPECT_GE(run.Out(0, c, 0), 0);
            EXPECT_LE(run.Out(0, c, 1), 0);
        }
        EXPECT_EQ(run.Out(0, 0, 0), std::abs(tc.x));
        EXPECT_EQ(run.Out(0, 0, 1), -std::abs(tc.y));
        EXPECT_EQ(run.Out(0, 2, 0), tc.x) << "the additional channel keeps its sign";
        EXPECT_EQ(run.Out(0, 2, 1), tc.y);
    }
}

// The averaging, the copies to and from the filters and the rotation
// four values at a time give, in the block and in all three files, the
// numbers of the one-value-at-a-time code:
// random frames, calibrations (gains clamped both ways, outputs saturated
// both ways, any phase, centring and shift) and additional channels, for
// every layout width (odd and even main channel counts, with and without
// the additional channel), detection on and off, gap correction on and off,
// averaging of 1 and 3, filters on.
TEST(BlockProcessor, AveragingAndRotationFourValuesAtATimeGiveTheNumbersOfOneAtATime) {
    if (!VectorProcessingAvailable()) GTEST_SKIP() << "the processor has no AVX2";
    struct Case {
        ChannelLayout layout;
        bool detect, correction;
        int averaging;
    };
    // The main channel counts 2, 15, 16, 1, 5 and 4 leave every remainder of a division by four,
    // so full groups as well as each size of leftover are run.
    const Case cases[] = {
        {kSmall, false, false, 1},       {kSmall, true, true, 3},        {kFull, false, true, 3},
        {kFull, true, false, 1},         {{32, 16, 15}, false, true, 1}, {{32, 16, 15}, true, true, 3},
        {{32, 16, 16, false}, false, false, 1}, {{32, 16, 16, false}, true, true, 3},
        {{32, 16, 1}, false, true, 1},   {{12, 6, 5}, true, false, 1},   {{32, 16, 4}, false, true, 3},
    };
    // The fixed seed makes a failure repeatable. All cases draw from this one sequence, so adding,
    // removing or moving a draw changes the data of everything after it.
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> sample(-32768, 32767), koef(1, 40000), degrees(-180, 180),
        shift(-3000, 3000), slope(-5000, 5000), small(-20, 20), frames(1, 40);
    // The clock stands still while the two runs process the same frames and is moved on after
    // both. Without that, a tick between the two calls could give them different time stamps and
    // fail the comparison.
    FakeClock clock(5000);
    for (const Case& tc : cases) {
        SCOPED_TRACE(::testing::Message() << tc.layout.mainChannels << " main channels of " << tc.layout.channels
                                          << (tc.layout.additional ? "" : ", no additional") << ", detect "
                                          << tc.detect << ", correction " << tc.correction << ", averaging "
                                          << tc.averaging);
        ProcessingRun runs[2];
        for (ProcessingRun& run : runs) {
            run.layout = tc.layout;
            run.cfg = NeutralConfig(tc.averaging);
        }
        // The runs are kept over all changes, so an average begun under one calibration can be
        // completed under the next, and the filters go on from the state they had.
        for (int change = 0; change < 6; ++change) {
            // A calibration of its own for every few calls, the same for both runs.
            SysConfiguration& cfg = runs[0].cfg;
            for (int c = 0; c < 16; ++c) {
                cfg.Calibration[0][c].koef = koef(rng);
                cfg.Calibration[0][c].sdvig = degrees(rng);
                cfg.Centre[c] = {shift(rng), shift(rng)};
                cfg.Smesh[c] = {shift(rng), shift(rng)};
            }
            // Has to follow the loop, which gives entry 15 a gain as well. The common gain is now
            // 0.2 to 3.199, and with channel gains of 0.001 to 40 the products pass both clamps:
            // 0.2 x 0.001 is far below 0.01, and 3 x 40 = 120 is above 30.
            cfg.Calibration[0][15].koef = 200 + koef(rng) % 3000;
            cfg.DopChan.DopKoef = koef(rng);
            cfg.DopChan.DopSdvig = degrees(rng);
            cfg.DopChan.DopCentreX = small(rng) * 100;
            cfg.DopChan.DopCentreY = small(rng) * 100;
            cfg.DopChan.ParamKorr1 = slope(rng);
            cfg.DopChan.ParamKorr2 = slope(rng);
            cfg.DopChan.NomZazor = 1000 + koef(rng) % 4000;
            cfg.DopChan.DopVklKorr = tc.correction;
            cfg.Filter.DetectVkl = tc.detect;
            // The filters are designed once per case. The later changes leave their cut-offs
            // alone, so the state carried in each run keeps belonging to the same filters.
            if (change == 0) {
                cfg.Filter.LowPassVkl = 1;
                cfg.Filter.LowFPassV = 3000;
                cfg.Filter.ZazorPassVkl = 1;
                cfg.Filter.ZazorPassV = 200;
                FilterDesignInputs inputs;
                inputs.dataChannels = tc.layout.channels;
                inputs.rateKhz = 150;
                inputs.compress = tc.averaging;
                DesignFilters(cfg.Filter, &inputs);
            }
            // Copied after the design, so that both runs work with the same filters and not just
            // the same calibration.
            runs[1].cfg = cfg;
            for (int call = 0; call < 4; ++call) {
                FrameBuilder b(tc.layout);
                for (int n = frames(rng); n > 0; --n) {
                    std::vector<int16_t> xy(tc.layout.boardSamples);
                    // Now and then a frame near zero: outputs on both sides of it.
                    const bool quiet = rng() % 4 == 0;
                    for (int16_t& v : xy) v = static_cast<int16_t>(quiet ? small(rng) : sample(rng));
                    b.Add(xy);
                }
                for (int r = 0; r < 2; ++r) {
                    // The switch is not part of a run but holds for the whole program, and setting
                    // it returns the former value. It is put back straight after the call, before
                    // an assertion can leave the test and pass the setting on to other tests.
                    const bool before = SetVectorProcessing(r == 0);
                    runs[r].Process(b);
                    SetVectorProcessing(before);
                }
                ASSERT_EQ(runs[0].block.count, runs[1].block.count);
                // The whole buffer is compared, not just the completed frames, so what lies behind
                // them has to agree too. A difference ends the test at once, because the runs
                // carry state and later calls would differ as a consequence.
                ASSERT_TRUE(std::equal(runs[0].block.values, runs[0].block.values + kBlockValues,
                                       runs[1].block.values))
                    << "calibration " << change << " call " << call;
                clock.Advance(3);
            }
        }
        EXPECT_EQ(MemoryRecording::Frames(runs[0].files.temp), MemoryRecording::Frames(runs[1].files.temp));
        EXPECT_EQ(MemoryRecording::Frames(runs[0].files.raw), MemoryRecording::Frames(runs[1].files.raw));
        EXPECT_EQ(MemoryRecording::Frames(runs[0].files.autoData), MemoryRecording::Frames(runs[1].files.autoData));
        // Guards against an empty success: had no average been completed, the files would hold no
        // data and compare equal.
        EXPECT_GT(runs[0].processor.AveragedFrames(), 0u);
    }
}

// The gain of 30 turns +-30000 into +-900000. The limits are those of a signed 16-bit value and
// therefore not symmetric: 32767 above, -32768 below.
TEST(BlockProcessor, ClampsTheOutputToSixteenBits) {
    ProcessingRun run;
    run.cfg.Calibration[0][0].koef = 30000;
    run.ProcessFrame({30000, -30000, 0, 0, 0, 0});
    EXPECT_EQ(run.Out(0, 0, 0), 32767);
    EXPECT_EQ(run.Out(0, 0, 1), -32768);
}

TEST(BlockProcessor, SparePositionsAreZeroInTheBlockAndInBothFiles) {
    ProcessingRun run;
    run.layout = kFull;
    std::vector<int16_t> xy(32);
    std::iota(xy.begin(), xy.end(), 1);  // every board pair non-zero
    run.ProcessFrame(xy);
    ASSERT_EQ(run.block.count, 1u);
    const std::vector<int16_t> raw = MemoryRecording::Frames(run.files.raw);
    const std::vector<int16_t> filtered = MemoryRecording::Frames(run.files.temp);
    const std::vector<int16_t> autoData = MemoryRecording::Frames(run.files.autoData);
    ASSERT_EQ(raw.size(), 48u);
    // With two main channels out of 16 positions, 2 to 14 are spare. Board pairs 2 to 15 hold
    // non-zero values here, so a pair copied straight to the position of its own number would be
    // noticed.
    for (int c = 2; c < 15; ++c) {
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(run.Out(0, c, k), 0) << "position " << c;
            EXPECT_EQ(raw[c * 3 + k], 0);
            EXPECT_EQ(filtered[c * 3 + k], 0);
        }
        EXPECT_EQ(run.Out(0, c, 2), run.Out(0, 0, 2)) << "spare positions carry the time stamp";
    }
    // The additional channel comes from board pair 2 into the last position.
    EXPECT_EQ(raw[15 * 3], 5);
    EXPECT_EQ(raw[15 * 3 + 1], 6);
    EXPECT_EQ(run.Out(0, 15, 0), 5);
    // The automatic file takes the processed frames as they stand in the block, time stamps
    // included.
    EXPECT_EQ(autoData, std::vector<int16_t>(run.block.values, run.block.values + 48));
}

TEST(BlockTimeStamp, RunsFromMinus32768AndWrapsEvery65534Ms) {
    struct Case {
        uint32_t start, tick;
        int16_t expected;
    };
    // The stamp is the elapsed time modulo 65534, less 32768, so it runs from -32768 to 32765. In
    // the last case the tick counter itself has wrapped: unsigned subtraction gives 296 + 100 =
    // 396 ms, hence -32372.
    for (const Case& tc : {Case{1000, 1000, -32768}, Case{1000, 1001, -32767}, Case{0, 65533, 32765},
                           Case{0, 65534, -32768}, Case{0, 65535, -32767}, Case{0, 131068, -32768},
                           Case{4294967000u, 100, static_cast<int16_t>(396 - 32768)}}) {
        EXPECT_EQ(BlockTimeStamp(tc.tick, tc.start), tc.expected) << tc.start << " " << tc.tick;
    }
}

TEST(BlockProcessor, EveryFrameOfACallCarriesTheCallsTimeStamp) {
    FakeClock clock(5000);
    ProcessingRun run;
    // 70000 - 65534 = 4466 ms into the second round, so all four frames carry 4466 - 32768 =
    // -28302.
    clock.Advance(70000);  // past one wrap
    FrameBuilder b(run.layout);
    for (int i = 0; i < 4; ++i) b.Add(RawPairs(i));
    run.Process(b);
    ASSERT_EQ(run.block.count, 4u);
    for (uint32_t f = 0; f < 4; ++f)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(run.Out(f, c, 2), BlockTimeStamp(75000, 5000));
}

// ----- autosave records -----

struct AutoSaveCase {
    const char* name;
    // Frames per record. Each record keeps two points per main channel, A and B, whatever this
    // number is.
    int compression;
    std::vector<int16_t> values;   // channel 0 X of successive frames (Y is its negative)
    std::vector<int16_t> records;  // per record: A.X, B.X of channel 0
};

class AutoSaveRecords : public ::testing::TestWithParam<AutoSaveCase> {};

// Of each group of frames a channel's highest and lowest points are kept, and the earlier one
// becomes A. In 0, 10, -10, 5 the peak comes first, giving 10, -10. One more frame of 20 moves the
// peak behind the low, so the same start gives -10, 20.
TEST_P(AutoSaveRecords, KeepTheTwoLatestExtremesInTimeOrder) {
    const AutoSaveCase& tc = GetParam();
    ProcessingRun run;
    run.autoSave.AutoSaveUse = 1;
    run.autoSave.AutoSaveCompression = tc.compression;
    // Large enough for every case to stay within one part, so parts[0] holds all that was written.
    run.processor.recordsPerPart = 1000;
    ASSERT_TRUE(run.processor.OpenAutoSavePart(run.files.autoSave, false, true));
    for (int16_t v : tc.values) run.ProcessFrame({v, static_cast<int16_t>(-v), 7, 8, 0, 0});
    ASSERT_EQ(run.files.autoSave.parts.size(), 1u);
    const std::vector<int16_t>& written = run.files.autoSave.parts[0].values;
    // A record: A[0], A[1], B[0], B[1], each {X, Y}: 8 values with two main channels.
    ASSERT_EQ(written.size(), tc.records.size() / 2 * 8);
    // Within a record, A of channel 0 is at 0, A of channel 1 at 2, B of channel 0 at 4 and B of
    // channel 1 at 6, each followed by its Y. The table lists just A.X and B.X, hence two entries
    // per record.
    for (size_t r = 0; r < tc.records.size() / 2; ++r) {
        EXPECT_EQ(written[r * 8 + 0], tc.records[2 * r]) << "A.X of record " << r;
        EXPECT_EQ(written[r * 8 + 1], -tc.records[2 * r]) << "A.Y of record " << r;
        EXPECT_EQ(written[r * 8 + 4], tc.records[2 * r + 1]) << "B.X of record " << r;
        EXPECT_EQ(written[r * 8 + 5], -tc.records[2 * r + 1]) << "B.Y of record " << r;
        EXPECT_EQ(written[r * 8 + 2], 7);  // channel 1 is constant: A = B
        EXPECT_EQ(written[r * 8 + 6], 7);
    }
}

// In "two_records" the fifth frame stays in an open record and is not written. With a compression
// of 1 a frame is both extremes of its record, so A equals B. The case names become test names,
// where gtest accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoSaveRecords,
    ::testing::Values(AutoSaveCase{"rising", 4, {1, 2, 3, 4}, {1, 4}},
                      AutoSaveCase{"falling", 4, {4, 3, 2, 1}, {4, 1}},
                      AutoSaveCase{"zigzag", 4, {0, 10, -10, 5}, {10, -10}},
                      AutoSaveCase{"zigzag_late_peak", 5, {0, 10, -10, 5, 20}, {-10, 20}},
                      AutoSaveCase{"compression_1", 1, {5, -3, 9}, {5, 5, -3, -3, 9, 9}},
                      AutoSaveCase{"two_records", 2, {1, 3, 8, 2, 4}, {1, 3, 8, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockProcessor, AutoSavePartsHoldRecordsPerPartMinusOneAndStopFlushesTheRest) {
    ProcessingRun run;
    run.autoSave.AutoSaveUse = 1;
    run.autoSave.AutoSaveCompression = 2;
    run.processor.recordsPerPart = 3;
    ASSERT_TRUE(run.processor.OpenAutoSavePart(run.files.autoSave, false, true));
    // The frame number serves as X, so a record shows which frames it came from. Records of two
    // frames are 0-1, 2-3, 4-5, 6-7 and 8-9; frame 10 is left pending.
    for (int i = 0; i < 11; ++i) run.ProcessFrame({static_cast<int16_t>(i), 0, 0, 0, 0, 0});
    // 11 frames: 5 whole records; a part holds 2 records, so parts of 2, 2, 1.
    ASSERT_EQ(run.files.autoSave.parts.size(), 3u);
    EXPECT_TRUE(run.files.autoSave.parts[0].firstPart);
    EXPECT_FALSE(run.files.autoSave.parts[1].firstPart);
    EXPECT_FALSE(run.files.autoSave.parts[1].automatic);
    EXPECT_EQ(run.files.autoSave.parts[0].values.size(), 16u);
    EXPECT_EQ(run.files.autoSave.parts[1].values.size(), 16u);
    EXPECT_EQ(run.files.autoSave.parts[2].values.size(), 8u);
    EXPECT_EQ(run.processor.FramesInRecord(), 1);
    // Without the flush the pending frame would be lost. It is added to the part already open,
    // which grows from one record of 8 values to two, and no new part is begun.
    EXPECT_TRUE(run.processor.FlushAutoSaveRecord(run.files.autoSave, 2));
    EXPECT_EQ(run.files.autoSave.parts[2].values.size(), 16u);
    EXPECT_EQ(run.files.autoSave.parts[2].values[8], 10) << "the pending frame becomes A = B";
    EXPECT_EQ(run.files.autoSave.parts[2].values[12], 10);
}

// ----- recording files -----

struct BytesCase {
    int n;
    ChannelLayout layout;
    std::vector<uint32_t> chunks;
    std::vector<uint64_t> bytesAfter;  // data bytes of each file after each call
};

class FileBytes : public ::testing::TestWithParam<BytesCase> {};

// For n = 3 and calls of 2, 2 and 5 frames the totals 2, 4 and 9 complete 0, 1 and 3 averages,
// which at 18 bytes each gives 0, 18 and 54. In the full layout 7, 8 and 9 frames complete 2, 2
// and 3 averages of 96 bytes.
TEST_P(FileBytes, EachCallAppendsSixBytesPerChannelPerAveragedFrame) {
    const BytesCase& tc = GetParam();
    ProcessingRun run;
    run.layout = tc.layout;
    run.cfg = NeutralConfig(tc.n);
    for (size_t call = 0; call < tc.chunks.size(); ++call) {
        FrameBuilder b(run.layout);
        for (uint32_t i = 0; i < tc.chunks[call]; ++i) b.Add({1, 2, 3, 4, 5, 6});
        run.Process(b);
        for (MemoryRecordingFile* f : {&run.files.temp, &run.files.raw, &run.files.autoData})
            EXPECT_EQ(f->Length() - kRecordingHeaderBytes, tc.bytesAfter[call]) << "call " << call;
        // Counts the 16-bit values of one file, not the sum over the three, so twice the number is
        // each file's data size.
        EXPECT_EQ(run.processor.valuesWritten * 2, tc.bytesAfter[call]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FileBytes,
                         ::testing::Values(BytesCase{1, kSmall, {3, 0, 2}, {54, 54, 90}},
                                           BytesCase{3, kSmall, {2, 2, 5}, {0, 18, 54}},
                                           BytesCase{3, kFull, {7, 1, 1}, {192, 192, 288}},
                                           BytesCase{1, kFull, {1}, {96}}));

TEST(BlockProcessor, NothingIsWrittenWhileNotRecordingAndMissingFilesGiveEmptyBlocks) {
    ProcessingRun run;
    run.processor.state.recording = false;
    run.ProcessFrame(RawPairs(3));
    EXPECT_EQ(run.block.count, 1u) << "manual operation shows frames while not recording";
    EXPECT_EQ(run.files.temp.Length(), kRecordingHeaderBytes);
    EXPECT_EQ(run.processor.valuesWritten, 0u);

    ProcessingRun missing;
    // Just the raw file is taken away. The temporary file could be written, yet it has to stay at
    // its header and the block has to stay empty, so no frame exists in one file and not in the
    // others.
    missing.files.targets.rawFile = nullptr;
    missing.ProcessFrame(RawPairs(3));
    EXPECT_EQ(missing.block.count, 0u);
    EXPECT_EQ(missing.files.temp.Length(), kRecordingHeaderBytes);
}

TEST(BlockProcessor, AFailedWriteStopsTheRecordingAndKeepsWhatWasWritten) {
    struct Case {
        const char* failing;
        bool tempFails, rawFails, autoFails;
    };
    for (const Case& tc : {Case{"temp", true, false, false}, Case{"raw", false, true, false},
                           Case{"auto", false, false, true}}) {
        ProcessingRun run;
        // The second frame would need 36 bytes behind the header where 28 are left, so it fails
        // partway and not at a frame boundary.
        const uint64_t room = kRecordingHeaderBytes + 18 + 10;  // one frame fits, the second not
        if (tc.tempFails) run.files.temp.SetCapacity(room);
        if (tc.rawFails) run.files.raw.SetCapacity(room);
        if (tc.autoFails) run.files.autoData.SetCapacity(room);
        run.ProcessFrame(RawPairs(1));
        EXPECT_FALSE(run.outcome.stopRequested) << tc.failing;
        run.ProcessFrame(RawPairs(2));
        EXPECT_TRUE(run.outcome.stopRequested) << tc.failing;
        EXPECT_TRUE(run.outcome.writeFailed);
        EXPECT_FALSE(run.processor.state.recording);
        ASSERT_EQ(run.outcome.messages.size(), 1u);
        EXPECT_NE(run.outcome.messages[0].find("Запись сигнала остановлена"), std::string::npos);
        const std::vector<int16_t> first = MemoryRecording::Frames(run.files.raw);
        // At least one frame, because whether the second one reached the raw file is left open
        // here; the case decides which file fails.
        ASSERT_GE(first.size(), 9u);
        EXPECT_EQ(first[0], RawPairs(1)[0]) << "the first frame stays";
    }
}

TEST(BlockProcessor, StopsAtTheSizeLimitUnlessEndless) {
    ProcessingRun run;
    const uint64_t frameBytes = 18;
    // The three limits are the file size at which a recording stops, the position at which an
    // endless one wraps, and the unit in which clearing is counted. The fifth frame brings the
    // file exactly to the first limit, which is enough for the stop.
    run.processor.SetLimits({kRecordingHeaderBytes + 5 * frameBytes, UINT64_MAX, 1ull << 20});
    int calls = 0;
    // The bound of 20 calls lets the test fail instead of running on when no stop is requested.
    while (!run.outcome.stopRequested && calls < 20) {
        run.ProcessFrame(RawPairs(calls));
        ++calls;
    }
    EXPECT_EQ(calls, 5) << "the call that reaches the limit asks for Stop";
    EXPECT_EQ(run.files.temp.Length(), kRecordingHeaderBytes + 5 * frameBytes);
    EXPECT_FALSE(run.processor.state.recording);
}

TEST(BlockProcessor, EndlessRecordingWrapsAndClearsPlaneOneEveryTwoUnits) {
    ProcessingRun run;
    run.processor.state.endless = true;
    const uint64_t frameBytes = 18;
    const uint64_t unit = 27000;  // two units lie just beyond the header
    run.processor.SetLimits({UINT64_MAX, 10 * unit, unit});
    std::vector<uint64_t> clearedAt;
    uint64_t maxTemp = 0;
    // 2 x 270000 / 18 = 30000 frames of one call each, enough to pass the wrap and go well into
    // the second round.
    const int frames = 2 * (10 * unit / frameBytes);
    for (int i = 0; i < frames; ++i) {
        // The write position is needed, not the length: after the wrap the length stays the same
        // while the position starts again behind the header.
        const uint64_t before = run.files.temp.Position();
        // Repeating the input keeps it within 16 bits; 7 x 29999 would not fit.
        run.ProcessFrame(RawPairs(i % 200));
        ASSERT_FALSE(run.outcome.stopRequested);
        maxTemp = std::max(maxTemp, run.files.temp.Length());
        if (run.outcome.clearPlane1) clearedAt.push_back((before + frameBytes) / unit);
    }
    // Frames start behind the header, so the wrap position need not fall on a frame boundary. The
    // term rounds the data up to whole frames: a remainder of 6 adds 18 - 6 = 12 bytes, and the
    // outer modulo turns the 18 of a remainder of 0 into 0.
    const uint64_t wrapAt = 10 * unit + (frameBytes - (10 * unit - kRecordingHeaderBytes) % frameBytes) % frameBytes;
    EXPECT_EQ(maxTemp, wrapAt) << "the file never grows beyond the first position at or above the wrap";
    EXPECT_EQ(run.files.raw.Length(), run.files.temp.Length());
    EXPECT_GE(run.files.autoData.Length(), run.files.temp.Length()) << "the automatic file keeps its tail";
    // Five clearings fall into the first round, at units 2 to 10; the sixth shows that the marks
    // start again at 2 after the wrap.
    ASSERT_GE(clearedAt.size(), 6u);
    const std::vector<uint64_t> marks(clearedAt.begin(), clearedAt.begin() + 6);
    EXPECT_EQ(marks, (std::vector<uint64_t>{2, 4, 6, 8, 10, 2}));
    EXPECT_EQ(run.processor.ClearingMark() % 2, 0);
}

TEST(ReorderEndlessRecording, PutsTheOldestFramesFirst) {
    MemoryRecordingFile f;
    std::vector<uint8_t> content(kRecordingHeaderBytes, 0xEE);
    for (uint8_t b : {'N', 'E', 'W', 'o', 'l', 'd'}) content.push_back(b);
    f.Write(content.data(), content.size());
    // The last argument is where the next frame would have gone. What lies behind it is older than
    // what lies before it, so the two stretches change places while the header stays.
    ASSERT_TRUE(ReorderEndlessRecording(f, f.Length(), kRecordingHeaderBytes + 3));
    const std::string data(f.Bytes().begin() + kRecordingHeaderBytes, f.Bytes().end());
    EXPECT_EQ(data, "oldNEW");
    EXPECT_EQ(f.Bytes()[0], 0xEE);
    // Never wrapped (position at the end): unchanged.
    ASSERT_TRUE(ReorderEndlessRecording(f, f.Length(), f.Length()));
    EXPECT_EQ(std::string(f.Bytes().begin() + kRecordingHeaderBytes, f.Bytes().end()), "oldNEW");
}

// ----- automatic operation -----

TEST(BlockProcessor, AutomaticOperationRecordsOneTubeWithItsStartAndStopDelays) {
    FakeClock clock(10000);
    ProcessingRun run;
    run.processor.state = {true, true, false, false, false};  // running, automatic, waiting
    // The constructor has already reset the processor as a manual recording; it is reset again now
    // that the automatic state is set.
    run.processor.ResetForStart(GetTickCount());
    run.autoSave.AutoSaveUse = 1;
    run.autoSave.AutoSaveCompression = 1;
    run.processor.recordsPerPart = 1000000;
    const int16_t tubeY = 8000;   // gap 4.88 > 4: tube present
    const int16_t emptyY = 100;   // gap 0.06: no tube
    // The clock moves before the call, so all five frames of a tick are judged at the new time.
    // The additional Y is the last value of a frame and acts as the gap signal.
    auto tick = [&](int16_t addY, uint32_t ms) {
        clock.Advance(ms);
        FrameBuilder b(run.layout);
        for (int i = 0; i < 5; ++i) b.Add({10, 20, 30, 40, 0, addY});
        run.Process(b);
    };
    tick(emptyY, 10);
    EXPECT_EQ(run.block.count, 0u) << "no frames shown before a tube";
    EXPECT_FALSE(run.processor.TubePresent());
    EXPECT_FALSE(run.processor.state.recording);

    tick(tubeY, 10);
    EXPECT_TRUE(run.outcome.automaticStart);
    EXPECT_TRUE(run.processor.state.recording);
    EXPECT_EQ(run.block.count, 0u);
    // The clock has not moved since the call that saw the tube, so this is the tick from which the
    // start delay counts.
    const uint32_t detected = GetTickCount();

    tick(tubeY, 490);  // 490 ms after detection: start delay 500 still runs
    EXPECT_EQ(run.block.count, 0u);
    EXPECT_TRUE(run.files.autoSave.parts.empty());
    tick(tubeY, 20);  // 510 ms: recording
    EXPECT_EQ(run.block.count, 5u);
    ASSERT_EQ(run.files.autoSave.parts.size(), 1u);
    EXPECT_TRUE(run.files.autoSave.parts[0].automatic);
    EXPECT_TRUE(run.files.autoSave.parts[0].firstPart);
    EXPECT_EQ(GetTickCount() - detected, 510u);

    // More than 1000 frames must be written before the end of a tube counts.
    while (run.processor.valuesWritten / 9 <= 1000) tick(tubeY, 1);
    // Each tick adds five frames, so the loop ends with 1005 written. The stop delay runs from
    // this first call without a tube.
    tick(emptyY, 1);
    EXPECT_TRUE(run.processor.state.tubeEnd);
    const uint32_t endTick = run.processor.TubeEndTick();
    tick(tubeY, 300);  // a tube during the stop delay does not cancel it
    EXPECT_TRUE(run.processor.state.tubeEnd);
    EXPECT_FALSE(run.outcome.stopRequested);
    tick(emptyY, 200);  // exactly 500 ms: not yet
    EXPECT_EQ(GetTickCount() - endTick, 500u);
    EXPECT_FALSE(run.outcome.stopRequested);
    // 501 ms: the delay has to be exceeded, not just reached. Stopping also clears the mark for
    // the end of the tube, so the next tube starts afresh.
    tick(emptyY, 1);
    EXPECT_TRUE(run.outcome.stopRequested);
    EXPECT_FALSE(run.processor.state.recording);
    EXPECT_FALSE(run.processor.state.tubeEnd);
}

TEST(BlockProcessor, AnAutomaticPartThatCannotBeCreatedLeavesTheRecordingWithoutAutosave) {
    FakeClock clock(10000);
    ProcessingRun run;
    run.processor.state = {true, true, true, false, false};
    run.processor.ResetForStart(GetTickCount());
    run.autoSave.AutoSaveUse = 1;
    run.autoSave.AutoSaveCompression = 1;
    run.files.autoSave.failCreate = true;
    // Longer than the start delay of 500 ms, so the next frame is one to be recorded and the
    // attempt to create the part falls into that call.
    clock.Advance(600);
    run.ProcessFrame({1, 2, 3, 4, 0, 8000});
    EXPECT_EQ(run.block.count, 1u) << "acquisition goes on";
    EXPECT_TRUE(run.processor.AutoSaveDisabled());
    clock.Advance(10);
    run.ProcessFrame({1, 2, 3, 4, 0, 8000});
    EXPECT_EQ(run.block.count, 1u);
    EXPECT_TRUE(run.files.autoSave.parts.empty()) << "no second attempt in this recording";
}

TEST(FrameAccumulator, HandsOverOnceMoreThanTwoAveragesAreKept) {
    struct Case {
        int n;
        std::vector<uint32_t> ticks;
        std::vector<bool> ready;
    };
    for (const Case& tc : {Case{3, {2, 4, 1}, {false, false, true}}, Case{1, {1, 1, 1}, {false, false, true}},
                           Case{3, {7}, {true}}}) {
        // Frames are handed over once there are more than 2 x n. For n = 3, six frames are not
        // enough and the seventh tips it; for n = 1 it is the third. Asking does not take any
        // frames out, which the total at the end confirms.
        FrameAccumulator acc;
        std::vector<int16_t> frame(6, 1);
        uint32_t total = 0;
        for (size_t i = 0; i < tc.ticks.size(); ++i) {
            for (uint32_t k = 0; k < tc.ticks[i]; ++k) acc.Append(frame.data(), 1, 6);
            total += tc.ticks[i];
            EXPECT_EQ(acc.Ready(tc.n), tc.ready[i]) << "n " << tc.n << " tick " << i;
        }
        EXPECT_EQ(acc.Frames(), total) << "every frame is kept";
    }
}

}  // namespace
}  // namespace vz::test
