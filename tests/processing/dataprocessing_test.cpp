// Processing of recordings for analysis: the per-frame transform with and
// without the gain correction by the gap, the record processing into the
// processed display file, the defect list and the series event count.
#include "processing/dataprocessing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/message.h"
#include "processing/decimation.h"
#include "processing/frametransform.h"
#include "processing/signalhelpers.h"

namespace {

using vz::DefectCounts;
using vz::MessageRecorder;
using vz::RecordingLayout;

// Two main channels, spare positions, the additional channel last.
const RecordingLayout kLayout16{16, 2, true};

// A configuration that changes nothing: every gain 1, angles, centre points and offsets 0. The gap
// settings are a nominal gap of 4 with slopes of 0.5 below and 4 above it, and stay without effect
// until a test sets DopVklKorr. The thresholds are in mV, at 6.5536 counts each: 125 is 819 counts
// and 250 is 1638.
SysConfiguration BaseConfig() {
  // The braces above set all fields to zero, which for a gain does not mean neutral, so every
  // entry of every table has to get its 1000.
  SysConfiguration cfg{};
  for (auto& table : cfg.Calibration) {
    for (auto& e : table) e.koef = 1000;
  }
  cfg.DopChan.DopKoef = 1000;
  cfg.DopChan.NomZazor = 4000;
  cfg.DopChan.ParamKorr1 = 500;
  cfg.DopChan.ParamKorr2 = 4000;
  cfg.Porogi.PrPorogY = 125;
  cfg.Porogi.PrPorogY2 = 250;
  cfg.Porogi.PrPorogVkl = 1;
  return cfg;
}

// Every channel calibrated at random, gains and offsets to beyond what the
// 16-bit range holds, the gap correction on and `detect` as given.
SysConfiguration WideConfig(unsigned seed, bool detect) {
  std::mt19937 rng(seed);
  // The values depend on the seed and on the order of the draws, so the same seed gives the same
  // configuration; a draw put in between would change all those after it.
  auto in = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  SysConfiguration cfg = BaseConfig();
  for (int c = 0; c < 16; ++c) {
    // The third field is the gain in thousandths and the fourth the angle in degrees. Entry 15 is
    // also the common gain and angle of the main channels, so products reach from far below the
    // lower clamp of 0.01 to far above the upper one of 30.
    cfg.Calibration[0][c] = {0, 0, in(5, 40000), in(-180, 180)};
    cfg.Centre[c] = {in(-3000, 3000), in(-3000, 3000)};
    cfg.Smesh[c] = {in(-3000, 3000), in(-3000, 3000)};
  }
  cfg.DopChan.DopCentreX = in(-500, 500);
  cfg.DopChan.DopCentreY = in(-500, 500);
  cfg.DopChan.DopSdvig = in(-180, 180);
  cfg.DopChan.DopKoef = in(100, 5000);
  cfg.DopChan.DopVklKorr = 1;
  cfg.DopChan.NomZazor = in(1000, 9000);
  cfg.DopChan.ParamKorr1 = in(-5000, 5000);
  cfg.DopChan.ParamKorr2 = in(-5000, 5000);
  cfg.Filter.DetectVkl = detect ? 1 : 0;
  return cfg;
}

// A calibration that moves every part of the transform.
SysConfiguration CalibratedConfig(bool gapCorrection) {
  // Common and channel settings are both non-trivial, so leaving one out shows: channel 0 gets a
  // gain of 1.5 x 0.8 = 1.2 and an angle of 30 + 20 = 50 degrees, channel 1 gets 1.5 x 2.5 = 3.75
  // and 30 - 75 = -45 degrees.
  SysConfiguration cfg = BaseConfig();
  cfg.Calibration[0][15].koef = 1500;
  cfg.Calibration[0][15].sdvig = 30;
  cfg.Calibration[0][0] = {0, 0, 800, 20};
  cfg.Calibration[0][1] = {0, 0, 2500, -75};
  cfg.Centre[0] = {12, -7};
  cfg.Centre[1] = {-40, 3};
  cfg.Smesh[0] = {5, 9};
  cfg.Smesh[1] = {-2, 0};
  cfg.DopChan.DopCentreX = 100;
  cfg.DopChan.DopCentreY = -50;
  cfg.DopChan.DopSdvig = 45;
  cfg.DopChan.DopKoef = 2000;
  cfg.DopChan.DopVklKorr = gapCorrection ? 1 : 0;
  return cfg;
}

// The same arguments give the same frames, on which the tests rely when they build one recording
// twice and compare the results. Spare positions are filled as well, so their zeros in the output
// have to come from the processing.
std::vector<int16_t> RandomFrames(size_t frames, const RecordingLayout& layout, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(-20000, 20000);
  std::vector<int16_t> v(frames * layout.FrameValues());
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < layout.channels; ++c) {
      int16_t* s = &v[(f * layout.channels + c) * 3];
      s[0] = static_cast<int16_t>(value(rng));
      s[1] = static_cast<int16_t>(value(rng));
      // Passes 32767 after frame 4681 and wraps in longer recordings. That does no harm, since the
      // processing just has to carry the stamp through.
      s[2] = static_cast<int16_t>(f * 7);  // time stamp, equal for the frame
    }
  }
  return v;
}

// ---------------------------------------------------------------------------
// The transform of a recording against the per-sample transform.

struct TransformCase {
  const char* name;
  RecordingLayout layout;
  bool gapCorrection;
  int wideSeed = 0;  // WideConfig with detection instead of CalibratedConfig;
                     // below 0 one without centre points and offsets
};

// Computes each frame a second time, sample by sample with TransformSample, and demands identical
// values. The layouts vary what the frame loop has to tell apart: main channels, spare positions
// and whether the last position is an additional channel.
TEST(ProcessData, EverySampleIsTransformedAsTheSingleSampleTransformDoes) {
  const TransformCase cases[] = {
      {"16 channels, gap correction off", kLayout16, false},
      {"16 channels, gap correction on", kLayout16, true},
      {"4 channels, 3 main, gap correction on", {4, 3, true}, true},
      {"3 channels, no additional channel", {3, 2, false}, true},
      {"16 channels, 15 main, every one calibrated, detection", {16, 15, true}, true, 4},
      {"16 channels, 14 main, no additional channel, detection", {16, 14, false}, true, 5},
      {"16 channels, 15 main, no centre points or offsets", {16, 15, true}, true, -1},
  };
  for (const TransformCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A seed of 0 takes the hand-made calibration and a positive one a random one with detection.
    // For a negative seed this choice is replaced just below.
    SysConfiguration cfg = c.wideSeed > 0 ? WideConfig(c.wideSeed, true) : CalibratedConfig(c.gapCorrection);
    if (c.wideSeed < 0) {
      cfg = WideConfig(6, false);
      // Clears the main channels' centre points and offsets; the additional channel keeps its own
      // centre point.
      for (int ch = 0; ch < 16; ++ch) cfg.Centre[ch] = cfg.Smesh[ch] = {0, 0};
    }
    const int d = c.layout.channels;
    const int m = c.layout.mainChannels;
    const std::vector<int16_t> input = RandomFrames(50, c.layout, 3);
    std::vector<int16_t> frames = input;
    // A value that the call has to overwrite: ProcessData sets the count to 0 and does not count
    // defects itself.
    int32_t defects = 77;
    ASSERT_TRUE(vz::ProcessData(frames.data(), 50, c.layout, cfg, cfg, &defects, {}, false));
    EXPECT_EQ(defects, 0);

    for (size_t f = 0; f < 50; ++f) {
      const int16_t* in = &input[f * 3 * d];
      const int16_t* out = &frames[f * 3 * d];
      // The factor belongs to one frame, so it is put into a copy made anew for each frame; 1000
      // stands for a factor of 1. It stays there when the correction is off and when the layout
      // has no additional channel, even if the configuration turns the correction on.
      SysConfiguration frameCfg = cfg;
      frameCfg.DopChan.GapKorrKoef = 1000;
      if (c.layout.additional) {
        // The additional channel has to come first, because the factor is taken from its
        // transformed Y, not from the recorded one. It is transformed with the plain
        // configuration, as the factor applies to the main channels.
        const vz::SignalPoint add =
            vz::TransformSample(in[3 * (d - 1)], in[3 * (d - 1) + 1], d - 1, cfg, d, m);
        ASSERT_EQ(out[3 * (d - 1)], add.x) << "frame " << f;
        ASSERT_EQ(out[3 * (d - 1) + 1], add.y) << "frame " << f;
        if (c.gapCorrection) frameCfg.DopChan.GapKorrKoef = vz::GapCorrection(add.y, cfg);
      }
      for (int ch = 0; ch < m; ++ch) {
        const vz::SignalPoint p = vz::TransformSample(in[3 * ch], in[3 * ch + 1], ch, frameCfg, d, m);
        ASSERT_EQ(out[3 * ch], p.x) << "frame " << f << " channel " << ch;
        ASSERT_EQ(out[3 * ch + 1], p.y) << "frame " << f << " channel " << ch;
      }
      // With an additional channel the last position is not spare. In the layout {3, 2, false} the
      // spare range is position 2 alone; in {4, 3, true} it is empty.
      const int spareEnd = c.layout.additional ? d - 1 : d;
      for (int ch = m; ch < spareEnd; ++ch) {
        ASSERT_EQ(out[3 * ch], 0);
        ASSERT_EQ(out[3 * ch + 1], 0);
      }
      for (int ch = 0; ch < d; ++ch) ASSERT_EQ(out[3 * ch + 2], in[3 * ch + 2]) << "time stamp";
    }
  }
}

TEST(ProcessData, GapCorrectionScalesTheMainChannelsByTheFramesOwnGap) {
  // With a nominal gap of 1000 and slopes of 1 the factor is the gap x 1000
  // itself: an additional Y of 3277 counts is a gap of 3.0 (factor x3), a Y
  // of 0 a gap of 1.0 (factor x1).
  SysConfiguration cfg = BaseConfig();
  // Equal slopes on both sides of the nominal gap make the factor one straight line, so the
  // expected numbers do not depend on which side a gap falls.
  cfg.DopChan.NomZazor = 1000;
  cfg.DopChan.ParamKorr1 = 1000;
  cfg.DopChan.ParamKorr2 = 1000;
  const RecordingLayout layout{3, 2, true};
  // Two frames with the same main values and different gaps. 3277 / 1638.4 + 1 = 3 triples the
  // first frame to 300, -600 and 90, 120; in the second, 0 + 1 = 1 leaves everything as it is. A
  // factor kept from one frame to the next would spoil the second.
  const std::vector<int16_t> input = {100, -200, 1, 30, 40, 1, 0, 3277, 1,
                                      100, -200, 2, 30, 40, 2, 0, 0, 2};
  struct Case {
    bool on;
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      {false, {100, -200, 1, 30, 40, 1, 0, 3277, 1, 100, -200, 2, 30, 40, 2, 0, 0, 2}},
      {true, {300, -600, 1, 90, 120, 1, 0, 3277, 1, 100, -200, 2, 30, 40, 2, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on ? "on" : "off");
    cfg.DopChan.DopVklKorr = c.on ? 1 : 0;
    std::vector<int16_t> frames = input;
    int32_t defects = 0;
    vz::ProcessData(frames.data(), 2, layout, cfg, cfg, &defects, {}, false);
    EXPECT_EQ(frames, c.expected);
  }
}

struct ProgressLog {
  std::vector<std::string> events;
  // The functions hold a pointer to this log, so the log must outlive the sink and must not be
  // moved while it is in use.
  vz::ProgressSink Sink() {
    return {[this](std::string_view caption, int range, int position) {
              events.push_back("show " + std::string(caption) + " " + std::to_string(range) +
                               " " + std::to_string(position));
            },
            [this](int) {
              // Successive position reports are merged into one event, so the expected lists do
              // not depend on how often the progress is updated.
              if (events.empty() || events.back() != "position") events.push_back("position");
            },
            [this] { events.push_back("end"); }};
  }
};

// Progress is shown if the caller passes no defect count and the operation is not automatic. The
// end is reported in all three cases, even where nothing was shown.
TEST(ProcessData, ProgressIsShownOnlyWithoutACountAndOutsideAutomaticOperation) {
  const SysConfiguration cfg = BaseConfig();
  struct Case {
    const char* name;
    bool withCount;
    bool automatic;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"interactive", false, false, {"show Обработка данных 12 0", "position", "end"}},
      {"count asked for", true, false, {"end"}},
      {"automatic operation", false, true, {"end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressLog log;
    std::vector<int16_t> frames = RandomFrames(10, kLayout16, 1);
    int32_t defects = 5;
    EXPECT_TRUE(vz::ProcessData(frames.data(), 10, kLayout16, cfg, cfg,
                                c.withCount ? &defects : nullptr, log.Sink(), c.automatic));
    EXPECT_EQ(log.events, c.events);
  }
}

// ---------------------------------------------------------------------------
// The record processing into the processed display file.

std::vector<uint8_t> Header() {
  std::vector<uint8_t> h(vz::kRecordingHeaderBytes);
  // A changing pattern instead of zeros, starting 7, 38, 69, so a header that is shifted, cut or
  // overwritten no longer compares equal.
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(i * 31 + 7);
  return h;
}

// Plays the part of the files around ProcessRecord: a temporary file filled with the given bytes,
// a processed file created on request, and counters and switches for the two callbacks. The
// callbacks and files.temp point into the object itself, so it must stay where it was made; a copy
// would still work on the first one's files.
struct RecordFixture {
  vz::MemoryRecordingFile temp;
  vz::MemoryRecordingFile processed;
  int created = 0;
  int reopened = 0;
  bool failCreate = false;
  bool failReopen = false;
  vz::ProcessRecordFiles files;

  explicit RecordFixture(const std::vector<uint8_t>& bytes) {
    temp.Write(bytes.data(), bytes.size());
    files.temp = &temp;
    files.createProcessed = [this]() -> vz::RecordingFile* {
      ++created;
      if (failCreate) return nullptr;
      // Creating the file empties it, as with a real one. The object is assigned to, not replaced,
      // so pointers to it stay good.
      processed = vz::MemoryRecordingFile();
      return &processed;
    };
    files.reopenProcessed = [this] {
      ++reopened;
      return !failReopen;
    };
  }
};

// Builds the image of a recording: header, whole frames, then tail bytes that stand for an
// incomplete last frame.
std::vector<uint8_t> Recording(const std::vector<int16_t>& frames, size_t tailBytes = 0) {
  std::vector<uint8_t> bytes = Header();
  const size_t at = bytes.size();
  bytes.resize(at + frames.size() * 2);
  // The data pointer of an empty vector may be null, which memcpy does not allow even for a length
  // of 0.
  if (!frames.empty()) std::memcpy(bytes.data() + at, frames.data(), frames.size() * 2);
  for (size_t i = 0; i < tailBytes; ++i) bytes.push_back(static_cast<uint8_t>(0xA0 + i));
  return bytes;
}

// The expected file is built from a single call of ProcessData over all frames, so the frames may
// not depend on where a piece ends. Its five tail bytes are the input's own: they do not make a
// frame and have to be copied unchanged.
TEST(ProcessRecord, WritesTheHeaderAndTheProcessedFramesPieceByPiece) {
  const SysConfiguration cfg = CalibratedConfig(true);
  const std::vector<int16_t> frames = RandomFrames(1000, kLayout16, 9);
  std::vector<int16_t> expected = frames;
  int32_t unused = 0;
  vz::ProcessData(expected.data(), 1000, kLayout16, cfg, cfg, &unused, {}, false);
  const std::vector<uint8_t> want = Recording(expected, 5);

  // Pieces of one frame, of a few frames that do not divide the recording,
  // and of the whole recording at once give the same file.
  for (size_t piece : {size_t{96}, size_t{96 * 7 + 50}, size_t{1} << 20}) {
    // A frame is 96 bytes. The second size, 722 bytes, has room for seven whole frames and a bit,
    // so a piece must not end inside a frame; 1000 frames are then 142 pieces of seven and one of
    // six.
    SCOPED_TRACE(piece);
    MessageRecorder messages;
    RecordFixture fx(Recording(frames, 5));
    EXPECT_TRUE(vz::ProcessRecord(fx.files, kLayout16, cfg, cfg, nullptr, {}, false, piece));
    EXPECT_EQ(fx.created, 1);
    EXPECT_EQ(fx.reopened, 1);
    EXPECT_TRUE(fx.processed.Bytes() == want);
    EXPECT_TRUE(messages.Texts().empty());
  }
}

// The result is false just for the temporary file that is not open. The later cases return true,
// even those where the processed file cannot be created, written or reopened; what went wrong has
// to be seen from the messages.
TEST(ProcessRecord, FilesThatCannotBeProcessed) {
  const SysConfiguration cfg = BaseConfig();
  const std::string notOpen = "Невозможно открыть временный файл";
  {
    SCOPED_TRACE("temporary file not open");
    MessageRecorder messages;
    vz::ProcessRecordFiles files;
    EXPECT_FALSE(vz::ProcessRecord(files, kLayout16, cfg, cfg, nullptr, {}, false));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{notOpen});
  }
  {
    SCOPED_TRACE("header only: nothing to process");
    MessageRecorder messages;
    // A recording without data is not an error: no file is created and nothing is reported.
    RecordFixture fx(Header());
    EXPECT_TRUE(vz::ProcessRecord(fx.files, kLayout16, cfg, cfg, nullptr, {}, false));
    EXPECT_EQ(fx.created, 0);
    EXPECT_TRUE(messages.Texts().empty());
  }
  {
    SCOPED_TRACE("less than a frame: carried over as it is");
    MessageRecorder messages;
    // Seven bytes are less than one frame, yet the processed file is still made, with the header
    // and these bytes.
    RecordFixture fx(Recording({}, 7));
    EXPECT_TRUE(vz::ProcessRecord(fx.files, kLayout16, cfg, cfg, nullptr, {}, false));
    EXPECT_TRUE(fx.processed.Bytes() == Recording({}, 7));
  }
  {
    SCOPED_TRACE("processed file cannot be created");
    MessageRecorder messages;
    RecordFixture fx(Recording(RandomFrames(10, kLayout16, 2)));
    fx.failCreate = true;
    EXPECT_TRUE(vz::ProcessRecord(fx.files, kLayout16, cfg, cfg, nullptr, {}, false));
    // A file that was not created must not be reopened.
    EXPECT_EQ(fx.reopened, 0);
  }
  {
    SCOPED_TRACE("disk full while writing: reported once");
    MessageRecorder messages;
    RecordFixture fx(Recording(RandomFrames(3000, kLayout16, 2)));
    // Replaces the fixture's callback, so created is not counted here. The recording has 288000
    // bytes of frames and the file takes 10000 of them; in pieces of 4096 the write fails early
    // with many pieces still to come, none of which may report again.
    fx.files.createProcessed = [&fx]() -> vz::RecordingFile* {
      fx.processed.SetCapacity(vz::kRecordingHeaderBytes + 10000);
      return &fx.processed;
    };
    EXPECT_TRUE(vz::ProcessRecord(fx.files, kLayout16, cfg, cfg, nullptr, {}, false, 4096));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Ошибка записи временного файла"});
  }
  {
    SCOPED_TRACE("reopening fails");
    MessageRecorder messages;
    RecordFixture fx(Recording(RandomFrames(10, kLayout16, 2)));
    fx.failReopen = true;
    EXPECT_TRUE(vz::ProcessRecord(fx.files, kLayout16, cfg, cfg, nullptr, {}, false));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{notOpen});
  }
}

// The processor's vector units and the plain arithmetic give the same frames,
// over calibrations that saturate and layouts with an odd number of main
// channels, and over frame counts that do not fill the last group of four.
TEST(FrameTransform, VectorUnitsGiveWhatThePlainArithmeticGives) {
  // Main channel counts of 15, 2, 4, 6 and 0 give groups of four with and without a rest. The last
  // layout has the additional channel and nothing else. The 203 frames used below are 50 groups of
  // four and three over.
  const RecordingLayout layouts[] = {{16, 15, true}, {16, 2, true}, {5, 4, true}, {6, 6, false}, {1, 0, true}};
  for (const RecordingLayout& layout : layouts) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::to_string(layout.channels) + " channels, " + std::to_string(layout.mainChannels) +
                   " main, seed " + std::to_string(seed));
      SysConfiguration cfg = WideConfig(seed, seed % 2 == 0);
      // Off for the seeds 3 and 6. Together with detection, which goes by even seeds, all four
      // combinations of the two occur.
      cfg.DopChan.DopVklKorr = seed % 3 == 0 ? 0 : 1;
      // Without centre points, without offsets, without both.
      for (int c = 0; c < 16; ++c) {
        // Seeds 1 and 5 run without centre points, 2 and 6 without offsets, 3 without both and 4
        // with both, so a shortcut for zero values has to agree with the full calculation.
        if (seed % 4 == 1 || seed % 4 == 3) cfg.Centre[c] = {0, 0};
        if (seed % 4 == 2 || seed % 4 == 3) cfg.Smesh[c] = {0, 0};
      }
      std::vector<int16_t> input = RandomFrames(203, layout, seed);
      // The extremes of the 16-bit range as well.
      for (size_t i = 0; i < input.size(); i += 7) input[i] = i % 2 ? 32767 : -32768;
      std::vector<int16_t> plain = input, vector = input;
      // The last argument chooses between plain arithmetic and vector units. Both work in place,
      // hence the two copies of the input.
      vz::FrameTransform(layout, cfg, cfg, false).Apply(plain.data(), 203);
      vz::FrameTransform(layout, cfg, cfg, true).Apply(vector.data(), 203);
      ASSERT_EQ(vector, plain);
    }
  }
}

// ---------------------------------------------------------------------------
// The decimated display file made along with the processed file.

struct AlongCase {
  const char* name;
  RecordingLayout layout;
  size_t frames;
  int compression;
  size_t pieceBytes;
  size_t tailBytes;
};

// Checks two independent results against each other: the display file made piece by piece during
// the processing, and the one CompressDisplayData makes afterwards by reading the finished
// processed file. Piece sizes that cut the groups show that a group begun in one piece is
// completed in the next.
TEST(ProcessRecord, TheDisplayFileMadeAlongIsTheOneMadeFromTheProcessedFile) {
  const AlongCase cases[] = {
      {"compression 1", kLayout16, 1000, 1, size_t{1} << 18, 0},
      {"compression 2, frames a multiple of the group", kLayout16, 1000, 2, size_t{1} << 18, 0},
      {"compression 7, groups cut by pieces, a last group dropped", kLayout16, 1003, 7, 96 * 11 + 50, 3},
      {"compression 500, pieces of one frame", kLayout16, 10007, 500, 96, 0},
      {"compression 3, fewer frames than a group", kLayout16, 5, 3, size_t{1} << 18, 0},
      {"15 main channels, compression 11", {16, 15, true}, 5000, 11, size_t{1} << 16, 1},
      {"3 channels without the additional channel, compression 4", {3, 3, false}, 777, 4, 1000, 0},
  };
  for (const AlongCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SysConfiguration cfg = WideConfig(3, false);
    MessageRecorder messages;
    RecordFixture fx(Recording(RandomFrames(c.frames, c.layout, 11), c.tailBytes));
    vz::MemoryRecordingFile display;
    // Setting this callback is what asks for the display file. The second fixture below leaves it
    // unset and so gives the processed file on its own.
    fx.files.createDisplay = [&display]() -> vz::RecordingFile* { return &display; };
    fx.files.displayCompression = c.compression;
    EXPECT_TRUE(vz::ProcessRecord(fx.files, c.layout, cfg, cfg, nullptr, {}, false, c.pieceBytes));
    EXPECT_TRUE(fx.files.displayMade);

    // The processed file is the one made without the display file ...
    RecordFixture alone(Recording(RandomFrames(c.frames, c.layout, 11), c.tailBytes));
    EXPECT_TRUE(vz::ProcessRecord(alone.files, c.layout, cfg, cfg, nullptr, {}, false));
    EXPECT_TRUE(fx.processed.Bytes() == alone.processed.Bytes());
    // ... and the display file the one read back from it.
    vz::MemoryRecordingFile readBack;
    EXPECT_TRUE(vz::CompressDisplayData(alone.processed, readBack, c.layout.channels, c.compression, false, {}));
    // The header is kept, the tail bytes are not: the size is made up of the header and whole
    // decimated frames.
    EXPECT_EQ(display.Bytes().size(),
              vz::kRecordingHeaderBytes + vz::DecimatedFrames(c.frames, c.compression) * c.layout.FrameBytes());
    EXPECT_TRUE(display.Bytes() == readBack.Bytes());
    EXPECT_TRUE(messages.Texts().empty());
  }
}

// The display file is an extra. Its failure shows in displayMade alone, while the processed file
// has to come out byte for byte as without it and no message may appear.
TEST(ProcessRecord, ADisplayFileThatFailsLeavesTheProcessedFileAndIsNotReported) {
  const SysConfiguration cfg = BaseConfig();
  const std::vector<uint8_t> recording = Recording(RandomFrames(3000, kLayout16, 4));
  RecordFixture reference(recording);
  vz::ProcessRecord(reference.files, kLayout16, cfg, cfg, nullptr, {}, false);
  struct Case {
    const char* name;
    bool create;
    uint64_t capacity;
  };
  // The capacities place the failure at three moments: before the first byte, within the header,
  // and after some frames have been written.
  const Case cases[] = {
      {"cannot be created", false, UINT64_MAX},
      {"disk full in the header", true, 1000},
      {"disk full in the frames", true, vz::kRecordingHeaderBytes + 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRecorder messages;
    RecordFixture fx(recording);
    vz::MemoryRecordingFile display;
    display.SetCapacity(c.capacity);
    fx.files.createDisplay = [&]() -> vz::RecordingFile* { return c.create ? &display : nullptr; };
    fx.files.displayCompression = 1;
    // Small pieces, so that after the display file has failed there are still many pieces that
    // have to reach the processed file.
    EXPECT_TRUE(vz::ProcessRecord(fx.files, kLayout16, cfg, cfg, nullptr, {}, false, 4096));
    EXPECT_FALSE(fx.files.displayMade);
    EXPECT_TRUE(fx.processed.Bytes() == reference.processed.Bytes());
    EXPECT_TRUE(messages.Texts().empty());
  }
  {
    SCOPED_TRACE("the processed file fails: the display file is not whole");
    MessageRecorder messages;
    RecordFixture fx(recording);
    // The other way round: the display file has room enough, but the processed file stops after
    // 10000 bytes. A display file made from a part of the recording must not pass for a finished
    // one, and the single message comes from the processed file.
    fx.files.createProcessed = [&fx]() -> vz::RecordingFile* {
      fx.processed.SetCapacity(vz::kRecordingHeaderBytes + 10000);
      return &fx.processed;
    };
    vz::MemoryRecordingFile display;
    fx.files.createDisplay = [&display]() -> vz::RecordingFile* { return &display; };
    fx.files.displayCompression = 2;
    EXPECT_TRUE(vz::ProcessRecord(fx.files, kLayout16, cfg, cfg, nullptr, {}, false, 4096));
    EXPECT_FALSE(fx.files.displayMade);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Ошибка записи временного файла"});
  }
}

// ---------------------------------------------------------------------------
// The defect list.

constexpr int16_t kLow = 100;    // below threshold 1 (125 mV = 819 counts)
constexpr int16_t kHigh1 = 1000; // above threshold 1, below threshold 2 (1638 counts)
constexpr int16_t kHigh2 = 2000; // above threshold 2

// Frames of the 16-channel layout whose main channel 0 has the given Y; X
// is the frame number and the time stamp the frame number + 1000.
std::vector<int16_t> FramesWithY(const std::vector<int16_t>& ys) {
  std::vector<int16_t> v(ys.size() * kLayout16.FrameValues(), 0);
  for (size_t f = 0; f < ys.size(); ++f) {
    int16_t* frame = &v[f * kLayout16.FrameValues()];
    frame[0] = static_cast<int16_t>(f);
    frame[1] = ys[f];
    frame[2] = static_cast<int16_t>(f + 1000);
    frame[5] = static_cast<int16_t>(f + 1000);
    // Y of the last position, above both thresholds in every frame. If the additional channel were
    // looked at, every test on these frames would see a permanent level 2.
    frame[3 * 15 + 1] = 5000;  // the additional channel never decides
  }
  return v;
}

// n frames of level 0 with the given runs set to a value.
std::vector<int16_t> Pattern(size_t n, std::vector<std::tuple<size_t, size_t, int16_t>> runs) {
  std::vector<int16_t> ys(n, kLow);
  // Runs are given as first frame, length and value and are applied in order, so a later one
  // overwrites an earlier one. They have to end within n.
  for (auto [from, len, y] : runs) {
    for (size_t i = from; i < from + len; ++i) ys[i] = y;
  }
  return ys;
}

struct DefectCase {
  const char* name;
  std::vector<int16_t> ys;
  size_t frames;  // left in the buffer
  DefectCounts counts;
};

// Events are counted when the level rises, not for each frame above a threshold: ten frames at
// level 1 are one event. From 768 frames on the frames are first thinned to two per group and then
// counted, which changes both the number of frames left and what a direct jump to level 2 adds.
TEST(BuildDefectList, CountsAndThinsAroundThe768FrameLimit) {
  const SysConfiguration cfg = BaseConfig();
  // The frames left follow from groups of 2 x G frames giving two each. 768 frames with G = 2 are
  // 192 groups, so 384. 1001 frames are 250 groups and one frame, so 251 x 2 = 502. 1537 frames
  // with G = 3 are 256 groups of six and one frame, so 257 x 2 = 514.
  const DefectCase cases[] = {
      {"767 frames, one level-1 event", Pattern(767, {{100, 10, kHigh1}}), 767, {1, 0}},
      {"767 frames, a level-2 event adds nothing to level 1",
       Pattern(767, {{100, 10, kHigh2}}), 767, {0, 1}},
      {"767 frames, 1 then 2 within one event", Pattern(767, {{100, 10, kHigh1}, {110, 5, kHigh2}}),
       767, {1, 1}},
      {"767 frames, negative excursions count as well", Pattern(767, {{300, 3, -kHigh1}}), 767, {1, 0}},
      {"768 frames, one level-1 event", Pattern(768, {{100, 12, kHigh1}}), 384, {1, 0}},
      {"768 frames, a level-2 event adds 1 to both", Pattern(768, {{100, 12, kHigh2}}), 384, {1, 1}},
      {"768 frames, 1 then 2 within one event", Pattern(768, {{100, 12, kHigh1}, {112, 8, kHigh2}}),
       384, {1, 1}},
      // Groups of 4 frames: [96..99] high, [100..103] high but frame 102 low,
      // [104..107] high. The middle group gives (max, min) = high, low: one
      // low thinned frame inside the event, which stays one event.
      {"768 frames, an event split by one low frame",
       Pattern(768, {{96, 6, kHigh1}, {103, 5, kHigh1}}), 384, {1, 0}},
      // A whole low group between two high ones gives two low thinned frames:
      // two events.
      {"768 frames, an event split by a low group",
       Pattern(768, {{96, 4, kHigh1}, {104, 4, kHigh1}}), 384, {2, 0}},
      {"1001 frames: G = 2, last group of one frame", Pattern(1001, {{1000, 1, kHigh1}}), 502, {1, 0}},
      {"1537 frames: G = 3", Pattern(1537, {{0, 1, kHigh2}}), 514, {1, 1}},
  };
  for (const DefectCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> frames = FramesWithY(c.ys);
    const std::vector<int16_t> before = frames;
    // Starts from other numbers to show that the counts are set and not added to.
    DefectCounts counts{9, 9};
    const size_t left = vz::BuildDefectList(frames.data(), c.ys.size(), kLayout16, &cfg, counts);
    EXPECT_EQ(left, c.frames);
    EXPECT_EQ(counts, c.counts);
    // Below the limit the buffer is just read.
    if (c.ys.size() < 768) {
      EXPECT_EQ(frames, before);
    }
  }
}

TEST(BuildDefectList, ThinnedFramesAreEachGroupsExtremesInTimeOrder) {
  SysConfiguration cfg = BaseConfig();
  // 768 frames: G = 2, groups of 4 frames.
  std::vector<int16_t> ys(768, 0);
  ys[0] = 50;  ys[1] = -70; ys[2] = 10; ys[3] = 90;    // min 1, max 3: min first
  ys[4] = 300; ys[5] = 0;   ys[6] = -5; ys[7] = 300;   // max 4 (earliest), min 6: max first
  for (int i = 8; i < 12; ++i) ys[i] = 7;              // constant: frame 8 twice
  std::vector<int16_t> frames = FramesWithY(ys);
  // Main channel 1 has its own extremes in other frames.
  for (size_t f = 0; f < 768; ++f) {
    // X tells the frame a value was taken from. In each group of four, Y is highest in the third
    // frame and lowest in the other three, of which the first counts: group 0 gives frames 0 and
    // 2, group 1 gives 4 and 6.
    frames[f * 48 + 3] = static_cast<int16_t>(-static_cast<int>(f));
    frames[f * 48 + 4] = static_cast<int16_t>(f % 4 == 2 ? 500 : -500);
  }
  DefectCounts counts;
  // The thinned frames are written over the start of the same buffer, which is why the results are
  // read from frames below.
  ASSERT_EQ(vz::BuildDefectList(frames.data(), 768, kLayout16, &cfg, counts), 384u);

  // One thinned frame can combine different source frames: out 1 has channel 0 from frame 3 and
  // channel 1 from frame 2. The stamp checked here goes with channel 0.
  struct Expect {
    size_t out;
    int16_t x0, y0, t0;  // channel 0
    int16_t x1, y1;      // channel 1
  };
  const Expect expect[] = {
      {0, 1, -70, 1001, 0, -500},  {1, 3, 90, 1003, -2, 500},
      {2, 4, 300, 1004, -4, -500}, {3, 6, -5, 1006, -6, 500},
      {4, 8, 7, 1008, -8, -500},   {5, 8, 7, 1008, -10, 500},
  };
  for (const Expect& e : expect) {
    SCOPED_TRACE(e.out);
    const int16_t* fr = &frames[e.out * 48];
    EXPECT_EQ(fr[0], e.x0);
    EXPECT_EQ(fr[1], e.y0);
    EXPECT_EQ(fr[2], e.t0);
    EXPECT_EQ(fr[3], e.x1);
    EXPECT_EQ(fr[4], e.y1);
    // The other channel slots of a thinned frame are 0.
    for (int v = 6; v < 48; ++v) ASSERT_EQ(fr[v], 0) << "value " << v;
  }
}

TEST(BuildDefectList, AGroupAtTheLowestValueTakesItsFramesFromTheGroup) {
  // Every Y of the second group at -32768: its frames still come from that
  // group, not from the start of the recording.
  SysConfiguration cfg = BaseConfig();
  cfg.Porogi.PrPorogVkl = 0;
  std::vector<int16_t> ys(768, 0);
  for (int i = 4; i < 8; ++i) ys[i] = -32768;
  std::vector<int16_t> frames = FramesWithY(ys);
  DefectCounts counts;
  ASSERT_EQ(vz::BuildDefectList(frames.data(), 768, kLayout16, &cfg, counts), 384u);
  EXPECT_EQ(frames[2 * 48 + 0], 4);
  EXPECT_EQ(frames[2 * 48 + 1], -32768);
  EXPECT_EQ(frames[3 * 48 + 0], 4);
  EXPECT_EQ(counts, (DefectCounts{0, 0}));
}

TEST(BuildDefectList, WithoutSheetOrThresholdsNothingIsCounted) {
  // 800 frames, so above the limit for thinning, with an event that would count if counting were
  // on.
  const std::vector<int16_t> ys = Pattern(800, {{10, 50, kHigh2}});
  {
    SCOPED_TRACE("no settings sheet: nothing thinned");
    std::vector<int16_t> frames = FramesWithY(ys);
    const std::vector<int16_t> before = frames;
    DefectCounts counts{3, 3};
    EXPECT_EQ(vz::BuildDefectList(frames.data(), 800, kLayout16, nullptr, counts), 800u);
    EXPECT_EQ(counts, (DefectCounts{0, 0}));
    EXPECT_EQ(frames, before);
  }
  {
    SCOPED_TRACE("thresholds off: thinned, not counted");
    SysConfiguration cfg = BaseConfig();
    cfg.Porogi.PrPorogVkl = 0;
    std::vector<int16_t> frames = FramesWithY(ys);
    DefectCounts counts{3, 3};
    // Thinning depends on having the settings, not on the thresholds being on: 200 groups of four
    // give 400 frames.
    EXPECT_EQ(vz::BuildDefectList(frames.data(), 800, kLayout16, &cfg, counts), 400u);
    EXPECT_EQ(counts, (DefectCounts{0, 0}));
  }
  {
    SCOPED_TRACE("threshold 2 at 0: level 2 never reached");
    SysConfiguration cfg = BaseConfig();
    // A threshold of 0 means that there is none, not that every value passes it. The 2000 counts
    // then reach level 1 and no further.
    cfg.Porogi.PrPorogY2 = 0;
    std::vector<int16_t> frames = FramesWithY(Pattern(100, {{10, 5, kHigh2}}));
    DefectCounts counts;
    vz::BuildDefectList(frames.data(), 100, kLayout16, &cfg, counts);
    EXPECT_EQ(counts, (DefectCounts{1, 0}));
  }
}

TEST(BuildDefectList, FedInPiecesGivesTheSameList) {
  const SysConfiguration cfg = BaseConfig();
  std::vector<int16_t> ys(5000);
  std::mt19937 rng(4);
  std::uniform_int_distribution<int> y(-2500, 2500);
  for (auto& v : ys) v = static_cast<int16_t>(y(rng));
  std::vector<int16_t> whole = FramesWithY(ys);
  // Taken before the call below, which overwrites the frames with the thinned ones; the pieces
  // have to come from the original.
  const std::vector<int16_t> source = whole;
  DefectCounts wholeCounts;
  const size_t left = vz::BuildDefectList(whole.data(), 5000, kLayout16, &cfg, wholeCounts);

  // The total number of frames has to be known from the start, since the size of the groups
  // depends on it.
  vz::DefectListBuilder builder(5000, kLayout16, &cfg);
  // 5000 frames are 15 pieces of 333 and a last one of 5, hence the minimum. Groups have an even
  // number of frames and 333 is odd, so groups are cut between pieces.
  for (size_t f = 0; f < 5000; f += 333) {
    builder.Feed(&source[f * 48], std::min<size_t>(333, 5000 - f));
  }
  // Has to come before the results are read: the last group and the events are complete only then.
  builder.Finish();
  ASSERT_EQ(builder.ThinnedFrames(), left);
  EXPECT_EQ(builder.Counts(), wholeCounts);
  EXPECT_TRUE(std::equal(builder.Thinned().begin(), builder.Thinned().end(), whole.begin()));
}

// ---------------------------------------------------------------------------

TEST(CountSeriesDefects, CountsRisesOverThePointFramesOfOnePart) {
  // The level of a point frame is the highest over its channels, by the size of Y without its
  // sign. Over the seven frames it goes 0, 1, 2, 0, 2, 1, 2. The rises are one to level 1 and
  // three to level 2, so {1, 3}; the jump from 0 to 2 adds nothing to level 1, and the fall from 2
  // to 1 adds nothing at all.
  const SysConfiguration on = BaseConfig();
  SysConfiguration off = BaseConfig();
  off.Porogi.PrPorogVkl = 0;
  // Two main channels, (X, Y) each.
  const std::vector<int16_t> points = {
      0, kLow,    0, kLow,     // 0
      0, kHigh1,  0, kLow,     // 1: rise to 1
      0, kLow,    0, -kHigh2,  // 2: rise to 2 (channel 1)
      0, kLow,    0, kLow,     // 0
      0, kHigh2,  0, kHigh1,   // 2
      0, kHigh1,  0, kLow,     // 1
      0, kHigh2,  0, kLow,     // 2 again from 1
  };
  struct Case {
    const char* name;
    const SysConfiguration* cfg;
    DefectCounts counts;
  };
  const Case cases[] = {
      {"thresholds on", &on, {1, 3}},
      {"thresholds off", &off, {0, 0}},
      {"no settings sheet", nullptr, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vz::CountSeriesDefects(points.data(), 7, 2, c.cfg), c.counts);
  }
}

// An equal value does not replace the one held, so of several equal extremes the earliest frame
// stays. The thinning test above expects the same of two frames at 300. The return value tells
// whether the new value was taken.
TEST(SampleExtremum, TakesOnlyStrictlyGreaterOrLess) {
  SampleExtremum hi{10, 3};
  EXPECT_FALSE(vz::TakeIfGreater(hi, 10, 4));
  EXPECT_EQ(hi.frame, 3);
  EXPECT_TRUE(vz::TakeIfGreater(hi, 11, 5));
  EXPECT_EQ(hi.value, 11);
  EXPECT_EQ(hi.frame, 5);
  SampleExtremum lo{10, 3};
  EXPECT_FALSE(vz::TakeIfLess(lo, 10, 4));
  EXPECT_TRUE(vz::TakeIfLess(lo, -1, 6));
  EXPECT_EQ(lo.frame, 6);
}

}  // namespace
