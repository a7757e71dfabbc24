// Filtering a recording again gives what live filtering gave; thinning
// applies only under its conditions.
#include "processing/recordingfilter.h"

#include <gtest/gtest.h>

#include <random>

#include "processing/blockprocessor.h"
#include "tests/processing/blockprocessing_fixture.h"

namespace vz::test {
namespace {

// Runs recorded channel frames through the FIR filters a second time and checks the outcome
// against live processing, then checks when thinning applies and how it shortens a recording.
// Fixed seeds make the coefficients and samples repeatable, so one design can drive both the live
// run and the second pass. A frame holds x, y and a time stamp for each channel, and filtering
// rewrites the buffer in place. Results depend on the delay lines in the filter state: an equal
// result needs newly allocated lines and frame numbers that continue from one call to the next.
FilterDesign SmallDesign(int mainTaps, int mainD, int dopTaps, int dopD) {
    FilterDesign d{};
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coef(-0.3, 0.6);
    d.LowPassVkl = 1;
    d.ZazorPassVkl = 1;
    d.MainTaps = mainTaps;
    d.MainInterleave = mainD;
    d.DopTaps = dopTaps;
    d.DopInterleave = dopD;
    for (int k = 0; k < mainTaps; ++k) d.MainCoeffs[k] = coef(rng);
    for (int k = 0; k < dopTaps; ++k) d.DopCoeffs[k] = coef(rng);
    return d;
}

// A live recording of the default layout in uneven calls.
struct LiveRecording {
    SysConfiguration cfg = NeutralConfig(3);
    MemoryRecording files;
    // Feeds 60 calls of 1 to 40 random frames through one processor. The filter state is allocated
    // once, before the loop, so the delay lines carry their history from call to call as in one
    // continuous recording.
    explicit LiveRecording(const FilterDesign& design) {
        cfg.Filter = design;
        BlockProcessor p;
        p.state.running = p.state.recording = true;
        p.ResetForStart(0);
        FilterState filters;
        filters.Alloc(design);
        const ChannelLayout layout{32, 16, 2};
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> v(-3000, 3000);
        std::uniform_int_distribution<int> chunk(1, 40);
        ProcessedBlock block;
        BlockOutcome outcome;
        for (int call = 0; call < 60; ++call) {
            FrameBuilder b(layout);
            const int n = chunk(rng);
            for (int i = 0; i < n; ++i) {
                // 32 values are x and y for each of the 16 channels.
                std::vector<int16_t> xy(32);
                for (int16_t& s : xy) s = static_cast<int16_t>(v(rng));
                b.Add(xy);
            }
            p.Process(cfg, NoAutoSave(), layout, b.samples.data(), b.frames, filters, files.targets, block, outcome);
        }
    }
};

TEST(Refilter, GivesTheValuesOfLiveFiltering) {
    struct Case {
        int mainTaps, mainD, dopTaps, dopD;
    };
    // The interleaves cover a single line, small unequal counts, and 200 lines, where each line
    // sees only every 200th frame.
    for (const Case& tc : {Case{9, 1, 5, 1}, Case{13, 3, 7, 2}, Case{4, 200, 3, 7}}) {
        const FilterDesign design = SmallDesign(tc.mainTaps, tc.mainD, tc.dopTaps, tc.dopD);
        LiveRecording live(design);
        // Separate from the lines used live, which already hold samples; the second pass has to
        // start from the same empty history.
        FilterState fresh;
        fresh.Alloc(design);
        MemoryRecordingFile target;
        RecordingJob job;
        ASSERT_TRUE(RefilterRecording(live.files.raw, target, design, {false, true, true}, fresh, job));
        // Guards against a comparison of two empty or nearly empty recordings, which would pass
        // without proving anything.
        ASSERT_GT(live.files.temp.Length(), kRecordingHeaderBytes + 1000);
        EXPECT_EQ(MemoryRecording::Frames(target), MemoryRecording::Frames(live.files.temp))
            << "taps " << tc.mainTaps << " D " << tc.mainD << "/" << tc.dopD;
    }
}

TEST(Refilter, InPiecesEqualsWholeAndHistoryCarriesOver) {
    const FilterDesign design = SmallDesign(6, 3, 4, 2);
    LiveRecording live(design);
    std::vector<int16_t> frames = MemoryRecording::Frames(live.files.raw);
    // 16 channels of three values make 48 values a frame.
    const uint32_t count = static_cast<uint32_t>(frames.size() / 48);
    std::vector<int16_t> whole = frames, pieces = frames;
    FilterState a, b;
    a.Alloc(design);
    b.Alloc(design);
    RefilterFrames(whole.data(), count, 16, design, {false, true, true}, a);
    RefilterFrames(pieces.data(), 10, 16, design, {false, true, true}, b, 0);
    RefilterFrames(pieces.data() + 10 * 48, count - 10, 16, design, {false, true, true}, b, 10);
    EXPECT_EQ(whole, pieces);

    std::vector<int16_t> again = frames;
    RefilterFrames(again.data(), count, 16, design, {false, true, true}, a);  // lines not reallocated
    // The lines still hold the end of the first pass, so even the first frame comes out different
    // from a run on fresh lines.
    EXPECT_NE(std::vector<int16_t>(again.begin(), again.begin() + 48),
              std::vector<int16_t>(whole.begin(), whole.begin() + 48));
}

TEST(Refilter, SwitchesChooseTheFilterOfEachChannel) {
    const FilterDesign design = SmallDesign(1, 1, 1, 1);  // single taps: a plain gain
    struct Case {
        RefilterSwitches sw;
        int channels;
        bool mainScaled, channel15Scaled, lastScaledByMain;
    };
    for (const Case& tc : {Case{{false, false, false}, 16, false, false, false},
                           Case{{false, true, false}, 16, true, false, false},
                           Case{{false, false, true}, 16, false, true, false},
                           Case{{true, false, true}, 3, true, false, true}}) {
        std::vector<int16_t> frame(tc.channels * 3, 1000);
        FilterState s;
        s.Alloc(design);
        RefilterFrames(frame.data(), 1, tc.channels, design, tc.sw, s);
        // The cast truncates toward zero, as the filter step does. Coefficients between -0.3 and
        // 0.6 keep the product within -300 to 600, far from saturation.
        const int16_t main = static_cast<int16_t>(1000 * design.MainCoeffs[0]);
        const int16_t dop = static_cast<int16_t>(1000 * design.DopCoeffs[0]);
        EXPECT_EQ(frame[0], tc.mainScaled ? main : 1000);
        EXPECT_EQ(frame[2], 1000) << "time stamps stay";
        if (tc.channels == 16) {
            // Value 45 is 15 x 3, the x of channel 15.
            EXPECT_EQ(frame[45], tc.channel15Scaled ? dop : 1000);
        }
        if (tc.lastScaledByMain) {
            EXPECT_EQ(frame[(tc.channels - 1) * 3 + 1], main);
        }
    }
}

TEST(Thinning, AppliesOnlyWithDecimationAFactorATimeSweepAndEnoughFrames) {
    RecordingJob job;
    // Only the presence of the function matters here; its result is not used.
    job.thin = [](int16_t*, uint32_t n) { return n; };
    struct Case {
        bool decimVkl;
        int factor;
        bool sweep;
        uint64_t frames;
        bool applies;
    };
    // The first two cases fix the limit for factor 2: 2002 frames are enough, 2001 are not. Each
    // later case has plenty of frames and breaks one other condition.
    for (const Case& tc : {Case{true, 2, true, 2002, true}, Case{true, 2, true, 2001, false},
                           Case{false, 2, true, 50000, false}, Case{true, 0, true, 50000, false},
                           Case{true, 2, false, 50000, false}}) {
        RecordingJob j = job;
        j.decimVkl = tc.decimVkl;
        j.decimateV = tc.factor;
        // An empty function stands for a missing time sweep.
        if (!tc.sweep) j.thin = nullptr;
        EXPECT_EQ(ThinningApplies(j, tc.frames), tc.applies) << tc.factor << " " << tc.frames;
    }
}

TEST(Thinning, ThinsWholeGroupsAndKeepsTheHeader) {
    MemoryRecordingFile source, target;
    std::vector<uint8_t> header(kRecordingHeaderBytes, 0x5A);
    source.Write(header.data(), header.size());
    const int channels = 2;
    const uint32_t frames = 70001;  // spans two pieces, with a partial group at the end
    for (uint32_t f = 0; f < frames; ++f) {
        // The first value carries the frame number, so a kept frame can be traced to its source;
        // it wraps past 32767, but the check below reads only a small number.
        const int16_t v[6] = {static_cast<int16_t>(f), 0, 0, 0, 0, 0};
        source.Write(v, sizeof v);
    }
    source.Write("x", 1);  // a partial frame is ignored
    RecordingJob job;
    job.channels = channels;
    job.decimVkl = true;
    job.decimateV = 4;
    uint32_t calls = 0;
    job.thin = [&](int16_t* buf, uint32_t n) {  // keeps the first frame of every group of 8
        ++calls;
        // The pieces are 65536 frames, which is 8192 whole groups, and then 4465. No group is
        // therefore split between calls.
        EXPECT_TRUE(n % 8 == 0 || n == frames % 65536) << n;
        uint32_t kept = 0;
        for (uint32_t g = 0; g + 8 <= n; g += 8) std::copy(buf + g * 6, buf + g * 6 + 6, buf + (kept++) * 6);
        return kept;
    };
    ASSERT_TRUE(ThinRecording(source, target, job));
    EXPECT_EQ(calls, 2u);
    const std::vector<int16_t> out = MemoryRecording::Frames(target);
    // 70001 / 8 gives 8750 groups; the one frame left over is dropped.
    ASSERT_EQ(out.size(), (frames / 8) * 6);
    // Value 6 opens the second kept frame, which was source frame 8.
    EXPECT_EQ(out[6], 8);
    EXPECT_EQ(target.Bytes()[100], 0x5A);
}

}  // namespace
}  // namespace vz::test
