// Opening recordings, the parts without windows: the checks of a chosen file,
// the protocol texts, the frames of compressed point frames and the
// gathering of a compressed series from its folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/cvrnheader.h"
#include "acquisition/vrnheader.h"
#include "app/recordingopen.h"
#include "platform/cp1251.h"
#include "tests/acquisition/fakehost.h"
#include "tests/support/testhome.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes DataFile(const HardwareRecord& hardware, const SysConfiguration& config, size_t dataBytes) {
  auto header = std::make_unique<VrnHeader>();
  header->SetHardware(hardware);
  header->SetConfig(config);
  Bytes b(header->bytes, header->bytes + sizeof header->bytes);
  for (size_t i = 0; i < dataBytes; ++i) b.push_back(static_cast<uint8_t>(i * 7));
  return b;
}

// A compressed part whose point frames of M channels hold (part, frame, channel, x|y).
Bytes CvrnPart(const HardwareRecord& hardware, const SysConfiguration& config, int first, int last,
               int part, int pointFrames, int M = 2) {
  const CvrnHeader h = MakeCvrnHeader(hardware, config, PlanRecord{}, 1, first, last);
  Bytes b(reinterpret_cast<const uint8_t*>(&h), reinterpret_cast<const uint8_t*>(&h) + sizeof h);
  for (int i = 0; i < pointFrames; ++i) {
    for (int m = 0; m < M; ++m) {
      for (int xy = 0; xy < 2; ++xy) {
        const int16_t v = static_cast<int16_t>(part * 1000 + i * 10 + m * 2 + xy);
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(&v), reinterpret_cast<const uint8_t*>(&v) + 2);
      }
    }
  }
  return b;
}

void Write(const fs::path& p, const Bytes& b) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class RecordingOpen : public ::testing::Test {
 protected:
  FakeHost host;
  HardwareRecord hw = host.hardware;  // 15 channel pairs and the additional channel: C 16, M 2
};

TEST_F(RecordingOpen, ChecksOfTheChosenFile) {
  HardwareRecord noData = hw;  // one ADC input, no additional channel: no data channel
  noData.AdcChannels = 1;
  noData.DopChan = 0;
  HardwareRecord badGain = hw;
  badGain.GeneralUsil = 3;
  SysConfiguration badConfig = host.config;
  badConfig.CompressV = 0;
  const Bytes good = DataFile(hw, host.config, 96 * 4);
  struct Case {
    const char* name;
    Bytes bytes;
    bool protocol;
    bool ok;
  } cases[] = {
      {"a recording", good, false, true},
      {"a header alone", DataFile(hw, host.config, 0), false, true},
      {"empty", {}, false, false},
      {"one byte short of a header", Bytes(good.begin(), good.begin() + kVrnHeaderSize - 1), false, false},
      {"protocol without its texts", good, true, false},
      {"protocol with texts", DataFile(hw, host.config, 2600), true, true},
      {"hardware out of range", DataFile(badGain, host.config, 96), false, false},
      {"configuration out of range", DataFile(hw, badConfig, 96), false, false},
      {"no data channel", DataFile(noData, host.config, 96), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vz::CheckDataFileBytes(c.bytes.data(), c.bytes.size(), c.protocol).empty(), c.ok) << c.name;
  }

  const Bytes part = CvrnPart(hw, host.config, 1, 1, 0, 3);
  Bytes version = part;
  version[4] = 2;
  Bytes noMagic = part;
  noMagic[0] = 'C';
  struct CvrnCase {
    const char* name;
    Bytes bytes;
    bool ok;
  } parts[] = {
      {"a part", part, true},
      {"a header alone", Bytes(part.begin(), part.begin() + 4921), true},
      {"one byte short of a header", Bytes(part.begin(), part.begin() + 4920), false},
      {"the magic alone", Bytes(part.begin(), part.begin() + 4), false},
      {"another version", version, false},
      {"no magic", noMagic, false},
      {"hardware out of range", CvrnPart(badGain, host.config, 1, 1, 0, 3), false},
      {"no main channel", CvrnPart(noData, host.config, 1, 1, 0, 3), false},
  };
  for (const CvrnCase& c : parts) {
    EXPECT_EQ(vz::CheckCvrnPartBytes(c.bytes.data(), c.bytes.size(), host.config).empty(), c.ok) << c.name;
  }
  EXPECT_TRUE(vz::HasCvrnMagic(part.data(), part.size()));
  EXPECT_FALSE(vz::HasCvrnMagic(good.data(), good.size()));
  EXPECT_FALSE(vz::HasCvrnMagic("cvr", 3));
  EXPECT_EQ(vz::CvrnPartMainChannels(part.data(), part.size()), 2);
}

TEST_F(RecordingOpen, ProtocolTextsEndAtTheirFirstZeroOrTheSlotsEnd) {
  std::vector<uint8_t> tail(2600, 0);
  const std::string first = vz::Utf8ToCp1251("Предприятие");
  std::memcpy(tail.data(), first.data(), first.size());
  std::memset(tail.data() + 100, 'x', 100);  // a full slot without a zero
  tail[250] = 'a';
  tail[252] = 'b';  // after the first zero: not part of the text
  const std::vector<std::string> texts = vz::ProtocolTexts(tail.data());
  ASSERT_EQ(texts.size(), 26u);
  EXPECT_EQ(texts[0], "Предприятие");
  EXPECT_EQ(texts[1], std::string(100, 'x'));
  EXPECT_EQ(texts[2], "");
  EXPECT_EQ(texts[25], "");
}

TEST_F(RecordingOpen, PointFramesGoToTheMainChannelsOfEachFrame) {
  const int16_t points[] = {1, 2, 3, 4, 5, 6, 7, 8};  // two point frames of two channels
  struct Case {
    int M, C;
    std::vector<int16_t> frames;
  } cases[] = {
      {2, 3, {1, 2, 0, 3, 4, 0, 0, 0, 0, 5, 6, 0, 7, 8, 0, 0, 0, 0}},
      {2, 2, {1, 2, 0, 3, 4, 0, 5, 6, 0, 7, 8, 0}},
      {1, 2, {1, 2, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0}},  // four point frames of one channel: two shown
      {4, 1, {1, 2, 0}},                             // one point frame of four channels, one data channel
  };
  for (const Case& c : cases) {
    const size_t count = 8 / (2 * static_cast<size_t>(c.M));
    std::vector<int16_t> frames = vz::PointFramesToFrames(points, count, c.M, c.C);
    if (c.M == 1) frames.resize(12);
    EXPECT_EQ(frames, c.frames) << c.M << " main, " << c.C << " data channels";
  }
  EXPECT_TRUE(vz::PointFramesToFrames(points, 2, 2, 0).empty());
}

class CvrnSeriesTest : public RecordingOpen {
 protected:
  void SetUp() override {
    dir = fs::path(vz::test::TestHome()) / ("series_" + std::to_string(++counter));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  vz::CvrnSeries Gather(const std::string& name, bool expectOk = true) {
    const Bytes opened = ReadBack(dir / name);
    vz::CvrnSeries s;
    std::string error;
    EXPECT_EQ(vz::GatherCvrnSeries(dir / name, opened.data(), opened.size(), 2, s, error), expectOk) << error;
    return s;
  }
  static Bytes ReadBack(const fs::path& p) {
    Bytes b;
    EXPECT_TRUE(vz::ReadWholeFile(p, b)) << p;
    return b;
  }
  // The part number of each point frame gathered.
  static std::vector<int> PartsOf(const vz::CvrnSeries& s) {
    std::vector<int> out;
    for (size_t i = 0; i < s.pointFrames; ++i) {
      const int part = s.points[i * 4] / 1000;
      if (out.empty() || out.back() != part) out.push_back(part);
    }
    return out;
  }
  fs::path dir;
  static inline int counter = 0;
};

TEST_F(CvrnSeriesTest, ThreePartsOpenedFromTheMiddleComeInTheirOrder) {
  Write(dir / "C230101_100000.cvrn", CvrnPart(hw, host.config, 1, 0, 1, 5));
  Write(dir / "C230101_100200.cvrn", CvrnPart(hw, host.config, 0, 0, 2, 4));
  Write(dir / "C230101_100400.cvrn", CvrnPart(hw, host.config, 0, 1, 3, 3));
  Write(dir / "C230101_090000.cvrn", CvrnPart(hw, host.config, 0, 1, 9, 2));  // an earlier series
  Write(dir / "C230101_110000.cvrn", CvrnPart(hw, host.config, 1, 1, 8, 2));  // a later one
  const vz::CvrnSeries s = Gather("C230101_100200.cvrn");
  EXPECT_EQ(s.parts, 3);
  EXPECT_EQ(s.pointFrames, 12u);
  EXPECT_EQ(PartsOf(s), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(s.points[0], 1000);
  EXPECT_EQ(s.points[5 * 4 + 3], 2003) << "part 2 frame 0 channel 1 y";
  EXPECT_EQ(s.first, dir / "C230101_100000.cvrn");
  EXPECT_EQ(s.last, dir / "C230101_100400.cvrn");
}

TEST_F(CvrnSeriesTest, TheWalkEndsAtTheListsEndAndAtABadNeighbour) {
  // The first part is lost: the walk back stops at the first name.
  Write(dir / "A1.cvrn", CvrnPart(hw, host.config, 0, 0, 1, 2));
  Write(dir / "A2.cvrn", CvrnPart(hw, host.config, 0, 0, 2, 2));
  // A short neighbour ends the walk forwards; the part behind it is not taken.
  Bytes shortPart = CvrnPart(hw, host.config, 0, 0, 3, 2);
  shortPart.resize(4920);
  Write(dir / "A3.cvrn", shortPart);
  Write(dir / "A4.cvrn", CvrnPart(hw, host.config, 0, 1, 4, 2));
  vz::CvrnSeries s = Gather("A2.cvrn");
  EXPECT_EQ(PartsOf(s), (std::vector<int>{1, 2}));
  EXPECT_EQ(s.parts, 2);

  // Without the magic, with another layout, or a folder of that name: the same.
  Bytes noMagic = CvrnPart(hw, host.config, 0, 0, 3, 2);
  noMagic[1] = 'x';
  Write(dir / "A3.cvrn", noMagic);
  EXPECT_EQ(PartsOf(Gather("A2.cvrn")), (std::vector<int>{1, 2}));
  HardwareRecord one = hw;
  one.AdcChannels = 3;  // one main channel
  Write(dir / "A3.cvrn", CvrnPart(one, host.config, 0, 0, 3, 2, 1));
  EXPECT_EQ(PartsOf(Gather("A2.cvrn")), (std::vector<int>{1, 2}));
  fs::remove(dir / "A3.cvrn");
  fs::create_directory(dir / "A3.cvrn");
  EXPECT_EQ(PartsOf(Gather("A2.cvrn")), (std::vector<int>{1, 2}));
  fs::remove(dir / "A3.cvrn");
  // Other names are not parts: "A35.CVRN" is not listed, so A4 follows.
  Write(dir / "A35.CVRN", CvrnPart(hw, host.config, 0, 0, 5, 2));
  EXPECT_EQ(PartsOf(Gather("A2.cvrn")), (std::vector<int>{1, 2, 4}));
  // A part at the end of a list that is not its series' last part.
  EXPECT_EQ(PartsOf(Gather("A4.cvrn")), (std::vector<int>{1, 2, 4}));
}

TEST_F(CvrnSeriesTest, APartialPointFrameAtAPartsEndIsDropped) {
  Bytes a = CvrnPart(hw, host.config, 1, 0, 1, 3);
  a.resize(a.size() - 5);  // two whole point frames and 3 bytes
  Write(dir / "B1.cvrn", a);
  Write(dir / "B2.cvrn", CvrnPart(hw, host.config, 0, 1, 2, 2));
  const vz::CvrnSeries s = Gather("B2.cvrn");
  EXPECT_EQ(s.pointFrames, 4u);
  EXPECT_EQ(s.points[2 * 4], 2000) << "the second part starts on a point frame";
}

TEST_F(CvrnSeriesTest, AFolderThatCannotBeListedIsReported) {
  const Bytes part = CvrnPart(hw, host.config, 0, 0, 1, 2);
  vz::CvrnSeries s;
  std::string error;
  EXPECT_FALSE(vz::GatherCvrnSeries(dir / "missing" / "X.cvrn", part.data(), part.size(), 2, s, error));
  EXPECT_EQ(error, "Невозможно создать список файлов текущей директории");
}

}  // namespace
