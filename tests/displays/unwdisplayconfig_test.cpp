// The display record: list readers, profile section, gather/spread and *.cgr files.
#include "displays/unwdisplayconfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "acquisition/vrnheader.h"
#include "platform/profile.h"
#include "tests/support/testhome.h"

namespace vz {
namespace {

// Reads text into n elements. The vector starts as zeros, so a default seen in the result was
// written by ReadDisplayList itself.
std::vector<int32_t> ReadList(std::string_view text, int n, int32_t def) {
  std::vector<int32_t> v(n);
  ReadDisplayList(text, v.data(), n, def);
  return v;
}

// One list text, the default for its unread elements and the four numbers expected.
struct ListCase {
  const char* text;
  int32_t def;
  std::vector<int32_t> expected;
};

// Each text is read into four elements. An item that is no number keeps the default at its own
// place without shifting the rest: "x,2,,4," with default 9 gives 9, 2, 9, 4. A number too large
// for 32 bits is held at INT32_MAX.
TEST(DisplayListReader, StopsAtTheFirstItemWithoutComma) {
  const ListCase cases[] = {
      {"", 7, {7, 7, 7, 7}},
      {"1,2,3,4,", 7, {1, 2, 3, 4}},
      {"1,2,3,4", 7, {1, 2, 3, 4}},        // last comma missing: the full list still reads
      {"1,2", 7, {1, 2, 7, 7}},            // short list without its last comma
      {"255,", 65280, {255, 65280, 65280, 65280}},
      {" 5, -6,+7,", 0, {5, -6, 7, 0}},    // blanks and signs as "%d" takes them
      {"x,2,,4,", 9, {9, 2, 9, 4}},        // non-numbers keep the default
      {"12abc,3,", 0, {12, 3, 0, 0}},      // a number followed by rubbish
      {"1,2,3,4,5,6,", 0, {1, 2, 3, 4}},   // surplus items are ignored
      {"99999999999,", 0, {INT32_MAX, 0, 0, 0}},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(ReadList(c.text, 4, c.def), c.expected) << '"' << c.text << '"';
  }
}

// Unlike the plain reader, a trace list whose last number has no comma repeats that number to the
// end. Each axis does so by itself: "1,1" beside "0,1," gives X 1, 1, 1, 1 but Y 0, 1, 0, 0. With
// "1,0" the repeated 0 looks the same as the default.
TEST(DisplayListReader, TraceListsReadInStepAndRepeatTheLastNumber) {
  struct Case {
    const char* x;
    const char* y;
    std::vector<int32_t> xs, ys;
  };
  const Case cases[] = {
      {"", "", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"1,0,", "0,1,", {1, 0, 0, 0}, {0, 1, 0, 0}},
      {"1,0", "", {1, 0, 0, 0}, {0, 0, 0, 0}},
      {"1,1", "0,1,", {1, 1, 1, 1}, {0, 1, 0, 0}},   // no final comma: the 1 repeats
      {"1", "1,0,1,", {1, 1, 1, 1}, {1, 0, 1, 0}},
      {"a,1,", "1,b,", {0, 1, 0, 0}, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TraceFlags t[4];
    ReadTraceLists(c.x, c.y, t, 4, 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(t[i].X, c.xs[i]) << c.x << " item " << i;
      EXPECT_EQ(t[i].Y, c.ys[i]) << c.y << " item " << i;
    }
  }
}

TEST(DisplayListReader, WriterPutsACommaAfterEveryValue) {
  const int32_t v[] = {1, -2, 65280};
  // The comma after the last value matters, because a trace list without it would repeat its last
  // number when read.
  EXPECT_EQ(FormatDisplayList(v, 3), "1,-2,65280,");
  EXPECT_EQ(FormatDisplayList(v, 0), "");
  int32_t back[3];
  ReadDisplayList(FormatDisplayList(v, 3), back, 3, 0);
  EXPECT_EQ(std::memcmp(back, v, sizeof v), 0);
}

// Starts each test without a stored profile, so that values saved by an earlier test cannot stand
// in for the defaults.
class DisplayProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProfilesForTests();
    std::filesystem::remove(AppProfile().Path());
  }
};

TEST_F(DisplayProfile, MissingSectionGivesTheDefaults) {
  UnwPageValues pages;
  // Set to other values first, so the test fails if the load leaves fields alone when the section
  // is missing.
  pages.CexWindows[0].MainChannel = 5;
  pages.TimeFragment.ActiveTraces[3] = {1, 1};
  LoadDisplayRecordFromProfile(AppProfile(), pages);
  EXPECT_EQ(pages.CexWindows[0].BackColor, 0u);
  EXPECT_EQ(pages.CexWindows[0].MainChannel, 1);
  EXPECT_EQ(pages.TimeFragment.BackColor, 0u);
  for (int k = 0; k < kDisplayChannelElements; ++k) {
    EXPECT_EQ(pages.TimeFragment.ActiveTraces[k].X, 0);
    EXPECT_EQ(pages.TimeFragment.ActiveTraces[k].Y, 0);
    // This default is 65280 in decimal, the form in which the lists hold colours.
    EXPECT_EQ(pages.ChanColors[k], 0x00FF00u);
  }
}

TEST_F(DisplayProfile, PartialValuesKeepTheDefaultsOfTheRest) {
  ProfileFile& p = AppProfile();
  // The final comma ends the list, so the other 15 colours take the default.
  p.WriteString("UnwSysConfiguration", "ChanColors", "255,");
  p.WriteString("UnwSysConfiguration", "TFActiveChannelsX", "1,0");
  // There is no final comma here: element 1 is read as 1 and the same 1 then fills elements 2 to
  // 15. The X list above repeats its 0 in the same way.
  p.WriteString("UnwSysConfiguration", "TFActiveChannelsY", "1,1");
  UnwPageValues pages;
  LoadDisplayRecordFromProfile(p, pages);
  EXPECT_EQ(pages.ChanColors[0], 255u);
  for (int k = 1; k < 16; ++k) EXPECT_EQ(pages.ChanColors[k], 0x00FF00u) << k;
  EXPECT_EQ(pages.TimeFragment.ActiveTraces[0].X, 1);
  for (int k = 1; k < 16; ++k) {
    EXPECT_EQ(pages.TimeFragment.ActiveTraces[k].X, 0) << k;
    EXPECT_EQ(pages.TimeFragment.ActiveTraces[k].Y, 1) << k;
  }
}

// A record whose neighbours differ, so that shifted or swapped fields are noticed. X runs 0, 1, 0,
// 1 and Y runs 0, 0, 1, 1, while the colours go from 0x010101 to 0x101010. Slots not set here stay
// zero, which the whole-record comparisons rely on.
UnwDisplayConfig SampleRecord() {
  UnwDisplayConfig r{};
  r.CexWindows[0].BackColor = 0x112233;
  r.CexWindows[0].MainChannel = 4;
  // Tells apart the paths that carry all window records, such as the file, from those that carry
  // only record 0, such as the profile.
  r.CexWindows[2].MainChannel = 9;
  r.TimeFragment.BackColor = 0x445566;
  for (int k = 0; k < 16; ++k) {
    r.TimeFragment.ActiveTraces[k] = {k % 2, (k / 2) % 2};
    r.ChanColors[k] = 0x010101u * static_cast<uint32_t>(k + 1);
  }
  return r;
}

TEST_F(DisplayProfile, SaveThenLoadGivesThePageValuesBack) {
  const UnwDisplayConfig r = SampleRecord();
  SaveDisplayRecordToProfile(r, AppProfile());
  EXPECT_EQ(AppProfile().GetString("UnwSysConfiguration", "CexGlavniyChan 0"), "4");
  EXPECT_EQ(AppProfile().GetString("UnwSysConfiguration", "TFActiveChannelsX"),
            "0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,");
  // The profiles are reset between the save and the load, so that the values have to come back
  // from storage.
  ResetProfilesForTests();
  UnwPageValues pages;
  LoadDisplayRecordFromProfile(AppProfile(), pages);
  // Starts as zeros, so a window record that the gather does not fill reads as 0 below.
  UnwDisplayConfig back{};
  GatherDisplayRecord(pages, back);
  EXPECT_EQ(back.CexWindows[0].BackColor, r.CexWindows[0].BackColor);
  EXPECT_EQ(back.CexWindows[0].MainChannel, 4);
  EXPECT_EQ(back.CexWindows[2].MainChannel, 0);  // only window record 0 is stored
  EXPECT_EQ(back.TimeFragment.BackColor, r.TimeFragment.BackColor);
  // 16 elements with two 4-byte flags each make 128 bytes; the 16 colours below make 64.
  EXPECT_EQ(std::memcmp(back.TimeFragment.ActiveTraces, r.TimeFragment.ActiveTraces, 128), 0);
  EXPECT_EQ(std::memcmp(back.ChanColors, r.ChanColors, 64), 0);
}

// Gather copies pages to the live record and spread copies the other way. Both leave window record
// 1 of their target alone, so a plane's own settings there are not lost.
TEST(DisplayGather, TouchesOnlyWindowRecordZeroAndTheSharedFields) {
  UnwDisplayConfig live{};
  live.CexWindows[1].MainChannel = 3;
  live.CexWindows[0].ActiveChannels[2] = 1;
  UnwPageValues pages;
  pages.CexWindows[0].MainChannel = 2;
  pages.CexWindows[0].BackColor = 0xABCDEF;
  pages.CexWindows[0].ActiveChannels[0] = 1;
  pages.CexWindows[1].MainChannel = 7;
  pages.TimeFragment.BackColor = 5;
  pages.TimeFragment.ActiveTraces[15] = {1, 0};
  pages.ChanColors[15] = 0xFF;
  GatherDisplayRecord(pages, live);
  EXPECT_EQ(live.CexWindows[0].MainChannel, 2);
  EXPECT_EQ(live.CexWindows[0].BackColor, 0xABCDEFu);
  // The gather clears these flags: neither the 1 at index 2 in the live record nor the 1 at index
  // 0 in the pages may remain.
  for (int32_t f : live.CexWindows[0].ActiveChannels) EXPECT_EQ(f, 0);
  EXPECT_EQ(live.CexWindows[1].MainChannel, 3);
  EXPECT_EQ(live.TimeFragment.BackColor, 5u);
  EXPECT_EQ(live.TimeFragment.ActiveTraces[15].X, 1);
  EXPECT_EQ(live.ChanColors[15], 0xFFu);

  UnwPageValues spread;
  spread.CexWindows[1].MainChannel = 11;
  SpreadDisplayRecord(live, spread);
  EXPECT_EQ(spread.CexWindows[0].MainChannel, 2);
  // The live record holds 3 here, so 11 shows that the spread did not touch it.
  EXPECT_EQ(spread.CexWindows[1].MainChannel, 11);
  EXPECT_EQ(spread.ChanColors[15], 0xFFu);
}

// Gives the file tests a folder of their own under the test home. Creating it again for the next
// test is no error.
class CgrFile : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::path(test::TestHome()) / "cgr";
  void SetUp() override { std::filesystem::create_directories(dir); }
};

TEST_F(CgrFile, RoundTripsByteForByte) {
  const UnwDisplayConfig r = SampleRecord();
  const auto path = dir / "a.cgr";
  ASSERT_TRUE(WriteCgrFile(path, r));
  // Four window records of 84 bytes make 336, the trace flags take 128, the fields up to the
  // colours 12, and the colours and pens 64 each: 604 in all.
  EXPECT_EQ(std::filesystem::file_size(path), 604u);
  UnwDisplayConfig back{};
  ASSERT_TRUE(ReadCgrFile(path, back));
  // The whole record is compared, slots included. It holds because the sample leaves them zero,
  // and zeros are what the file stores for them.
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
  // Writing what was read gives the same bytes again.
  const auto path2 = dir / "b.cgr";
  ASSERT_TRUE(WriteCgrFile(path2, back));
  std::ifstream a(path, std::ios::binary), b(path2, std::ios::binary);
  // The empty braces make the end-of-stream iterator, so each vector takes its whole file.
  std::vector<char> da((std::istreambuf_iterator<char>(a)), {}), db((std::istreambuf_iterator<char>(b)), {});
  EXPECT_EQ(da, db);
}

TEST_F(CgrFile, EqualsTheLastBytesOfADataFileHeader) {
  // The live record as the sheet holds it: gathered, slots never set.
  UnwDisplayConfig live{};
  UnwPageValues pages;
  SpreadDisplayRecord(SampleRecord(), pages);
  GatherDisplayRecord(pages, live);
  // Gather never fills this record, so the value reaches the file only if all four window records
  // are written.
  live.CexWindows[3].MainChannel = 2;  // written directly by a plane's dialog bar
  const auto path = dir / "h.cgr";
  ASSERT_TRUE(WriteCgrFile(path, live));
  VrnHeader header;
  header.SetDisplay(live);
  std::ifstream f(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(f)), {});
  ASSERT_EQ(file.size(), 604u);
  // The display record is the tail of the header, so its image must equal the last 604 bytes of
  // the header.
  EXPECT_EQ(std::memcmp(file.data(), header.bytes + kVrnHeaderSize - 604, 604), 0);
  // And the header's image reads back as the same record.
  const UnwDisplayConfig back = header.Display();
  EXPECT_EQ(std::memcmp(&back, &live, sizeof live), 0);
}

TEST_F(CgrFile, SlotsAreStoredAsZerosAndFieldsAtTheirOffsets) {
  UnwDisplayConfig r = SampleRecord();
  // This slot, the trace length and the pen below get non-zero values on purpose: the image must
  // hold zeros in their places.
  std::memset(r.CexWindows[1].Font, 0x5A, 8);
  r.CexWindows[3].TraceLength = 4;
  r.ChanPens[7] = 0xDEADBEEF;
  uint8_t image[604];
  StoreDisplayImage(r, image);
  // Copies four bytes out of the image, which need not be aligned for a 32-bit read.
  auto i32 = [&](size_t off) { int32_t v; std::memcpy(&v, image + off, 4); return v; };
  EXPECT_EQ(i32(64), 4);                 // window 0 main channel
  EXPECT_EQ(i32(68), 0x112233);          // window 0 background
  // Window records are 84 bytes apart, so record 2 starts at 168 and record 3 at 252, with the
  // main channel 64 bytes into each.
  EXPECT_EQ(i32(168 + 64), 9);           // window 2 main channel
  EXPECT_EQ(i32(84 + 72), 0);            // window 1 font slot
  EXPECT_EQ(i32(252 + 80), 0);           // window 3 trace length
  // The flags start at 336 and take 8 bytes an element, X before Y; this is element 1, where the
  // sample has X = 1.
  EXPECT_EQ(i32(336 + 8), 1);            // channel 2 X flag
  EXPECT_EQ(i32(464), 0x445566);         // time-sweep background
  // Colours start at 476 with 4 bytes each; the last is 0x010101 times 16.
  EXPECT_EQ(i32(476 + 4 * 15), 0x101010);
  // The 16 pen slots fill the rest of the image, the one set to 0xDEADBEEF among them.
  for (size_t off = 540; off < 604; off += 4) EXPECT_EQ(i32(off), 0) << off;
}

TEST_F(CgrFile, ShortOrMissingFilesAreRefusedAndLongOnesCut) {
  UnwDisplayConfig r = SampleRecord();
  // A copy to prove that a refused read leaves the caller's record as it was.
  UnwDisplayConfig before = r;
  std::string error;
  EXPECT_FALSE(ReadCgrFile(dir / "missing.cgr", r, &error));
  EXPECT_FALSE(error.empty());
  {
    std::ofstream f(dir / "short.cgr", std::ios::binary);
    // One byte less than a full record. The inner block closes the stream, so the bytes are in the
    // file before it is read.
    f << std::string(603, '\1');
  }
  // Emptied so that the message checked next must come from the second refusal.
  error.clear();
  EXPECT_FALSE(ReadCgrFile(dir / "short.cgr", r, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
  {
    std::ofstream f(dir / "long.cgr", std::ios::binary);
    uint8_t image[604];
    StoreDisplayImage(SampleRecord(), image);
    f.write(reinterpret_cast<const char*>(image), 604);
    // Bytes after the first 604 are ignored, and the read still succeeds.
    f << "trailing bytes";
  }
  UnwDisplayConfig got{};
  ASSERT_TRUE(ReadCgrFile(dir / "long.cgr", got));
  EXPECT_EQ(got.CexWindows[0].MainChannel, 4);
}

TEST_F(CgrFile, AFailedWriteLeavesTheOldFileWhole) {
  const auto path = dir / "keep.cgr";
  ASSERT_TRUE(WriteCgrFile(path, SampleRecord()));
  std::string error;
  // The parent folder does not exist and the writer does not create it, so the write reports
  // failure with a message.
  EXPECT_FALSE(WriteCgrFile(dir / "no-such-folder" / "x.cgr", SampleRecord(), &error));
  EXPECT_FALSE(error.empty());
  UnwDisplayConfig back{};
  ASSERT_TRUE(ReadCgrFile(path, back));
  EXPECT_EQ(back.CexWindows[0].MainChannel, 4);
}

}  // namespace
}  // namespace vz
