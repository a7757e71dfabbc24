// Min/max decimation of processed frames and the decimated display file.
#include "processing/decimation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "processing/dataprocessing.h"

namespace {

using vz::MessageRecorder;

// Frames of `channels` channels: X = frame number + 100 x channel, Y from the
// channel's row (rows repeat when there are fewer), time stamp = frame + 1000.
std::vector<int16_t> Frames(int channels, const std::vector<std::vector<int16_t>>& ysPerChannel) {
  const size_t n = ysPerChannel[0].size();
  std::vector<int16_t> v(n * 3 * channels);
  for (size_t f = 0; f < n; ++f) {
    for (int c = 0; c < channels; ++c) {
      int16_t* s = &v[(f * channels + c) * 3];
      s[0] = static_cast<int16_t>(f + 100 * c);
      s[1] = ysPerChannel[c % ysPerChannel.size()][f];
      s[2] = static_cast<int16_t>(f + 1000);
    }
  }
  return v;
}

// The frame numbers (X of channel c, less 100 c) left in a decimated buffer.
std::vector<int> Sources(const std::vector<int16_t>& v, size_t frames, int channels, int c) {
  std::vector<int> out;
  for (size_t f = 0; f < frames; ++f) out.push_back(v[(f * channels + c) * 3] - 100 * c);
  return out;
}

TEST(FitCompression, FitsTheRecordingIntoThePlotWidth) {
  struct Case {
    uint64_t frames;
    int width;
    int compression;
  };
  const Case cases[] = {
      {1000000, 770, 500},  // 1,000,000 / 701 + 1 = 1427, capped
      {7010, 770, 11},      // 7010 / 701 + 1
      {700, 770, 1},
      {0, 770, 1},
      {100, 70, 101},       // a plot one pixel wide
      {100, 30, 101},       // narrower than the margins: one pixel
      {100, -5, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames, width " + std::to_string(c.width));
    EXPECT_EQ(vz::FitCompression(c.frames, c.width), c.compression);
  }
}

TEST(DecimateMinMax, GroupsBecomeTheirExtremesInTimeOrder) {
  struct Case {
    const char* name;
    int compression;
    std::vector<int16_t> ys;
    std::vector<int> sources;  // frames left, in order
  };
  const Case cases[] = {
      {"compression 1 leaves the frames", 1, {5, 1, 9}, {0, 1, 2}},
      {"fewer than 2c frames leave none", 2, {5, 1, 9}, {}},
      {"compression 1 with a single frame leaves none", 1, {5}, {}},
      {"minimum before maximum", 2, {3, -8, 0, 7}, {1, 3}},
      {"maximum before minimum", 2, {9, 2, -1, 4}, {0, 2}},
      {"constant group: its first frame twice", 2, {4, 4, 4, 4}, {0, 0}},
      {"earliest of equal extremes", 2, {1, 6, 6, -3, -3, 0, 0, 0}, {1, 3, 4, 5}},
      {"incomplete last group dropped", 2, {0, 1, 2, 3, 9, 9, -9}, {0, 3}},
      {"two groups", 3, {0, 5, 1, 1, -5, 2, 7, 7, 7, 7, 7, -7}, {1, 4, 6, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> v = Frames(1, {c.ys});
    const size_t left = vz::DecimateMinMax(v.data(), c.ys.size(), 1, c.compression);
    ASSERT_EQ(left, c.sources.size());
    EXPECT_EQ(Sources(v, left, 1, 0), c.sources);
    for (size_t f = 0; f < left; ++f) {
      // Y and the time stamp ride with X from the same frame.
      EXPECT_EQ(v[f * 3 + 1], c.ys[c.sources[f]]);
      EXPECT_EQ(v[f * 3 + 2], c.sources[f] + 1000);
    }
  }
}

TEST(DecimateMinMax, ChannelsChooseTheirFramesIndependently) {
  std::vector<int16_t> v = Frames(2, {{0, 9, -9, 1}, {-4, 0, 0, 8}});
  ASSERT_EQ(vz::DecimateMinMax(v.data(), 4, 2, 2), 2u);
  EXPECT_EQ(Sources(v, 2, 2, 0), (std::vector<int>{1, 2}));
  EXPECT_EQ(Sources(v, 2, 2, 1), (std::vector<int>{0, 3}));
}

// The decimation worked out the plain way: per group of 2c frames and per
// channel, the first frame of the largest and of the smallest Y, in time
// order (the largest first when they are the same frame).
std::vector<int16_t> PlainDecimation(const std::vector<int16_t>& v, size_t frames, int channels, int c) {
  const size_t stride = 3 * static_cast<size_t>(channels);
  const size_t group = 2 * static_cast<size_t>(c);
  std::vector<int16_t> out;
  for (size_t g = 0; g + group <= frames; g += group) {
    std::vector<int16_t> first(stride), second(stride);
    for (int ch = 0; ch < channels; ++ch) {
      size_t hi = g, lo = g;
      for (size_t f = g; f < g + group; ++f) {
        if (v[f * stride + 3 * ch + 1] > v[hi * stride + 3 * ch + 1]) hi = f;
        if (v[f * stride + 3 * ch + 1] < v[lo * stride + 3 * ch + 1]) lo = f;
      }
      const size_t a = lo < hi ? lo : hi, b = lo < hi ? hi : lo;
      for (int k = 0; k < 3; ++k) {
        first[3 * ch + k] = v[a * stride + 3 * ch + k];
        second[3 * ch + k] = v[b * stride + 3 * ch + k];
      }
    }
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
  }
  return out;
}

// Any number of channels (those the vector units take 16 values at a time,
// those left over, and both), values with many ties, fed in pieces of any
// size.
TEST(MinMaxDecimator, EveryChannelCountGivesEachGroupsExtremes) {
  std::mt19937 rng(17);
  for (int channels : {1, 2, 5, 6, 8, 11, 16, 21, 32, 40}) {
    for (int c : {2, 3, 50}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, compression " + std::to_string(c));
      const size_t frames = 1237;
      std::uniform_int_distribution<int> value(-4, 4);  // ties everywhere
      std::vector<int16_t> v(frames * 3 * channels);
      for (auto& x : v) x = static_cast<int16_t>(value(rng) * 1000 + (value(rng) == 0 ? 32767 - 4000 : 0));
      for (size_t i = 0; i < v.size(); i += 3) v[i] = static_cast<int16_t>(i);  // X tells the frame
      vz::MinMaxDecimator decimator(channels, c);
      std::vector<int16_t> out;
      std::uniform_int_distribution<size_t> piece(1, 300);
      for (size_t f = 0; f < frames;) {
        const size_t n = std::min(piece(rng), frames - f);
        decimator.Feed(v.data() + f * 3 * channels, n, out);
        f += n;
      }
      ASSERT_EQ(out, PlainDecimation(v, frames, channels, c));
    }
  }
}

std::vector<uint8_t> Header() {
  std::vector<uint8_t> h(vz::kRecordingHeaderBytes);
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(i * 13 + 1);
  return h;
}

vz::MemoryRecordingFile FileOf(const std::vector<uint8_t>& header, const std::vector<int16_t>& data,
                               size_t extraBytes = 0) {
  vz::MemoryRecordingFile f;
  f.Write(header.data(), header.size());
  f.Write(data.data(), data.size() * 2);
  const std::vector<uint8_t> extra(extraBytes, 0x5A);
  f.Write(extra.data(), extra.size());
  return f;
}

std::vector<int16_t> RandomFrames(size_t frames, int channels, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> value(-32768, 32767);
  std::vector<int16_t> v(frames * 3 * channels);
  for (auto& x : v) x = static_cast<int16_t>(value(rng));
  return v;
}

TEST(CompressDisplayData, FileHoldsTheHeaderAndTheDecimatedFrames) {
  const int channels = 16;
  const std::vector<uint8_t> header = Header();
  const std::vector<int16_t> data = RandomFrames(10007, channels, 5);
  struct Case {
    int compression;
    size_t pieceBytes;
  };
  // Pieces that cut groups in the middle give the same file as one piece.
  const Case cases[] = {{1, 1 << 20}, {1, 96 * 5}, {3, 1 << 20}, {3, 96 * 5}, {7, 96 * 13 + 40},
                        {500, 96}, {500, 1 << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE("compression " + std::to_string(c.compression) + ", pieces of " +
                 std::to_string(c.pieceBytes));
    MessageRecorder messages;
    vz::MemoryRecordingFile processed = FileOf(header, data, 11);
    vz::MemoryRecordingFile display;
    EXPECT_TRUE(vz::CompressDisplayData(processed, display, channels, c.compression, false, {},
                                        c.pieceBytes));
    std::vector<int16_t> expected = data;
    const size_t left = vz::DecimateMinMax(expected.data(), 10007, channels, c.compression);
    EXPECT_EQ(left, vz::DecimatedFrames(10007, c.compression));
    expected.resize(left * 3 * channels);
    std::vector<uint8_t> want = header;
    const auto* bytes = reinterpret_cast<const uint8_t*>(expected.data());
    want.insert(want.end(), bytes, bytes + expected.size() * 2);
    EXPECT_EQ(display.Bytes().size(), vz::kRecordingHeaderBytes + left * 96);
    EXPECT_TRUE(display.Bytes() == want);
    EXPECT_TRUE(messages.Texts().empty());
  }
}

TEST(CompressDisplayData, ShortAndFailingFiles) {
  const std::vector<uint8_t> header = Header();
  {
    SCOPED_TRACE("shorter than its header: the header bytes and no frames");
    MessageRecorder messages;
    vz::MemoryRecordingFile processed;
    processed.Write(header.data(), 1000);
    vz::MemoryRecordingFile display;
    EXPECT_FALSE(vz::CompressDisplayData(processed, display, 16, 2, false, {}));
    EXPECT_TRUE(display.Bytes() == std::vector<uint8_t>(header.begin(), header.begin() + 1000));
    EXPECT_TRUE(messages.Texts().empty());
  }
  {
    SCOPED_TRACE("2c - 1 frames: no frames");
    vz::MemoryRecordingFile processed = FileOf(header, RandomFrames(9, 16, 1));
    vz::MemoryRecordingFile display;
    EXPECT_TRUE(vz::CompressDisplayData(processed, display, 16, 5, false, {}));
    EXPECT_EQ(display.Bytes().size(), vz::kRecordingHeaderBytes);
  }
  {
    SCOPED_TRACE("disk full: reported once");
    MessageRecorder messages;
    vz::MemoryRecordingFile processed = FileOf(header, RandomFrames(20000, 16, 1));
    vz::MemoryRecordingFile display;
    display.SetCapacity(vz::kRecordingHeaderBytes + 5000);
    EXPECT_FALSE(vz::CompressDisplayData(processed, display, 16, 1, false, {}, 4096));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Ошибка записи файла сжатых данных"});
  }
}

TEST(CompressDisplayData, ProgressShowsOnlyWhenAskedAndAlwaysEnds) {
  const std::vector<uint8_t> header = Header();
  for (bool show : {true, false}) {
    SCOPED_TRACE(show);
    std::vector<std::string> events;
    int last = -1;
    vz::ProgressSink sink{
        [&](std::string_view caption, int range, int position) {
          events.push_back(std::string(caption) + " " + std::to_string(range) + " " +
                           std::to_string(position));
        },
        [&](int position) { last = position; },
        [&] { events.push_back("end"); }};
    vz::MemoryRecordingFile processed = FileOf(header, RandomFrames(100, 16, 1));
    vz::MemoryRecordingFile display;
    EXPECT_TRUE(vz::CompressDisplayData(processed, display, 16, 5, show, sink));
    if (show) {
      EXPECT_EQ(events, (std::vector<std::string>{"Сжатие данных 103 0", "end"}));
    } else {
      EXPECT_EQ(events, std::vector<std::string>{"end"});
    }
    EXPECT_EQ(last, 20 + 2);  // the decimated count + 2
  }
}

// ---------------------------------------------------------------------------
// The analysis picture on the acquisition object's files: the temporary
// recording processed into "c:\verlundfil.tmp", then decimated into
// "C:\compdata.vrn".

std::vector<uint8_t> ReadWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class AnalysisFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentChannelLayout;
    CurrentChannelLayout = HardwareRecord{};
    CurrentChannelLayout.LayoutByte = 2;  // two main channels before a board set-up
    for (auto& table : cfg_.Calibration) {
      for (auto& e : table) e.koef = 1000;
    }
    cfg_.DopChan.DopKoef = 1000;
    cfg_.Calibration[0][0].sdvig = 90;  // channel 1 turned by a quarter
  }
  void TearDown() override { CurrentChannelLayout = saved_; }

  // A temporary recording of `frames` frames of 16 channels.
  std::vector<int16_t> Record(size_t frames) {
    EXPECT_TRUE(acq_.OpenTempFile());
    const std::vector<int16_t> data = RandomFrames(frames, 16, 8);
    const std::vector<uint8_t> header = Header();
    acq_.m_pTempFile->Write(header.data(), header.size());
    acq_.m_pTempFile->Write(data.data(), data.size() * 2);
    return data;
  }

  HardwareRecord hw_{0, 1, 31, 2, 1, 1, 150};
  SysConfiguration cfg_{};
  CAcquisition acq_;
  HardwareRecord saved_{};
};

TEST_F(AnalysisFiles, ProcessedAndDecimatedFilesHaveTheirSizesAndContents) {
  MessageRecorder messages;
  const std::vector<int16_t> data = Record(1001);
  const vz::RecordingLayout layout = vz::CurrentRecordingLayout(hw_);
  ASSERT_EQ(layout.channels, 16);
  ASSERT_EQ(layout.mainChannels, 2);

  // A stale, longer processed file is replaced, not overwritten in part.
  {
    std::ofstream stale(vz::MapPathForWriting("c:\\verlundfil.tmp"), std::ios::binary);
    const std::vector<char> junk(vz::kRecordingHeaderBytes + 500000, 'x');
    stale.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  ASSERT_TRUE(vz::ProcessRecord(acq_, layout, cfg_, cfg_, nullptr, {}, true));
  ASSERT_TRUE(acq_.m_pSecondTempFile && acq_.m_pSecondTempFile->IsOpen());
  std::vector<int16_t> processed = data;
  int32_t defects = 0;
  vz::ProcessData(processed.data(), 1001, layout, cfg_, cfg_, &defects, {}, true);
  std::vector<uint8_t> want = Header();
  const auto* bytes = reinterpret_cast<const uint8_t*>(processed.data());
  want.insert(want.end(), bytes, bytes + processed.size() * 2);
  EXPECT_TRUE(ReadWhole(vz::MapPath("c:\\verlundfil.tmp")) == want);

  // Compression 1: the decimated file's frames are the processed ones.
  ASSERT_TRUE(vz::CompressData(acq_, 1, false, {}));
  EXPECT_TRUE(ReadWhole(vz::MapPath("C:\\compdata.vrn")) == want);

  // Compression 4: 2 x (1001 / 8) frames; the file is made anew, so it is
  // shorter now.
  ASSERT_TRUE(vz::CompressData(acq_, 4, false, {}));
  EXPECT_EQ(std::filesystem::file_size(vz::MapPath("C:\\compdata.vrn")),
            vz::kRecordingHeaderBytes + 250 * 96);
  ASSERT_TRUE(acq_.m_pCompDataFile && acq_.m_pCompDataFile->IsOpen());
  EXPECT_TRUE(messages.Texts().empty());
}

// The display file made with the processing is kept by the rebuild at its
// compression, and is the one that rebuild would make; any other compression,
// other channels, a processed file changed since, or the end of the
// processing's scope make it anew from the processed file.
TEST_F(AnalysisFiles, TheDisplayFileMadeWithTheProcessingIsKeptOnlyWhileItFits) {
  MessageRecorder messages;
  Record(1001);
  const vz::RecordingLayout layout = vz::CurrentRecordingLayout(hw_);
  const std::filesystem::path compdata = vz::MapPath("C:\\compdata.vrn");
  // A rebuild from the processed file shows its progress window.
  int rebuilds = 0;
  vz::ProgressSink sink;
  sink.show = [&rebuilds](std::string_view, int, int) { ++rebuilds; };
  auto compress = [&](int compression) {
    EXPECT_TRUE(vz::CompressData(acq_, compression, true, sink));
    return ReadWhole(compdata);
  };
  {
    vz::DisplayDataAhead ahead(acq_, 4);
    ASSERT_TRUE(vz::ProcessRecord(acq_, layout, cfg_, cfg_, nullptr, {}, true));
    const std::vector<uint8_t> along = ReadWhole(compdata);
    EXPECT_EQ(along.size(), vz::kRecordingHeaderBytes + 250 * 96);
    EXPECT_TRUE(compress(4) == along);
    EXPECT_TRUE(compress(4) == along);
    EXPECT_EQ(rebuilds, 0) << "kept, not made again";

    // Another compression is made from the processed file; going back to 4
    // makes it again as well, with the same contents.
    EXPECT_EQ(compress(3).size(), vz::kRecordingHeaderBytes + 2 * (1001 / 6) * 96);
    EXPECT_TRUE(compress(4) == along);
    EXPECT_EQ(rebuilds, 2);

    // Processed again, then the processed file changes behind the display
    // file's back: 50 frames more.
    ASSERT_TRUE(vz::ProcessRecord(acq_, layout, cfg_, cfg_, nullptr, {}, true));
    EXPECT_TRUE(ReadWhole(compdata) == along);
    const std::vector<int16_t> more = RandomFrames(50, 16, 9);
    ASSERT_TRUE(acq_.m_pSecondTempFile->Seek(acq_.m_pSecondTempFile->Length()));
    ASSERT_TRUE(acq_.m_pSecondTempFile->Write(more.data(), more.size() * 2));
    EXPECT_EQ(compress(4).size(), vz::kRecordingHeaderBytes + 2 * (1051 / 8) * 96);
    EXPECT_EQ(rebuilds, 3);
  }
  // Without the scope the display file is always made from the processed file.
  EXPECT_EQ(compress(4).size(), vz::kRecordingHeaderBytes + 2 * (1051 / 8) * 96);
  EXPECT_EQ(rebuilds, 4);
  {
    // A layout whose channels are not those of the decimation: nothing is
    // made along.
    vz::DisplayDataAhead ahead(acq_, 4);
    const std::vector<uint8_t> before = ReadWhole(compdata);
    ASSERT_TRUE(vz::ProcessRecord(acq_, {8, 1, true}, cfg_, cfg_, nullptr, {}, true));
    EXPECT_TRUE(ReadWhole(compdata) == before);
    compress(4);
    EXPECT_EQ(rebuilds, 5);
  }
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(AnalysisFiles, WithoutTheirFilesNothingIsMade) {
  MessageRecorder messages;
  const vz::RecordingLayout layout = vz::CurrentRecordingLayout(hw_);
  EXPECT_FALSE(vz::CompressData(acq_, 2, false, {}));  // no processed display file
  EXPECT_FALSE(vz::ProcessRecord(acq_, layout, cfg_, cfg_, nullptr, {}, true));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Невозможно открыть временный файл"});

  // A processed file whose handle was closed is opened again by its name.
  Record(100);
  ASSERT_TRUE(vz::ProcessRecord(acq_, layout, cfg_, cfg_, nullptr, {}, true));
  acq_.CloseSecondTempFile(false);
  EXPECT_TRUE(vz::CompressData(acq_, 2, false, {}));
  EXPECT_EQ(std::filesystem::file_size(vz::MapPath("C:\\compdata.vrn")),
            vz::kRecordingHeaderBytes + 50 * 96);
}

}  // namespace
