/*
 * Checks how colour schemes are stored as .cip bytes, how a gradient turns a position into a
 * colour, and how the lookup table is filled from it. Most file tests build the expected bytes by
 * hand with Le32 and FloatWord, then compare them with the serializer or feed them to the parser,
 * so a mistake shared by reader and writer still shows. The table tests sample a gradient through
 * FillCScanTable or MakeEntries, and the GradientKit tests ask ColourAt directly. Tests that touch
 * the disk share one scratch folder under the test home and use a different file name each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "displays/colorscheme.h"
#include "platform/paths.h"
#include "tests/support/testhome.h"

namespace {

// A COLORREF holds red in its lowest byte and blue in its third, so 0x0000FF is red and 0xFF0000
// is blue.
constexpr COLORREF kRed = 0x0000FF, kYellow = 0x00FFFF, kBlue = 0xFF0000;

// Shifting puts the low byte first whatever the host's byte order: 0x123456 becomes 56 34 12 00.
// Negative fields are passed as their two's complement word, so -1 is 0xFFFFFFFF.
std::vector<uint8_t> Le32(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return out;
}

// Copies the bit pattern, where a cast would convert the value: 0.5f gives 0x3F000000. This also
// lets a test store a NaN exactly.
uint32_t FloatWord(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Creates the schemes folder but not the named entry, so a test can use a name that does not exist
// yet.
std::filesystem::path Scratch(const std::string& name) {
  auto dir = std::filesystem::path(vz::test::TestHome()) / "schemes";
  std::filesystem::create_directories(dir);
  return dir / name;
}

TEST(ColorSchemeFile, NewSchemeIsTwentyEightBytesOfDefaults) {
  const auto bytes = vz::SerializeScheme(CGradient{});
  // Seven words make the 28 bytes. The last three are the quantisation (-1), the interpolation
  // method (1) and the peg count (0); the third is the white end colour.
  EXPECT_EQ(bytes, Le32({0, 0, 0xFFFFFF, 0, 0xFFFFFFFF, 1, 0}));
}

TEST(ColorSchemeFile, PegIsColourThenFloatPosition) {
  CGradient g;
  g.AddPeg(0x123456, 0.5f);
  const auto bytes = vz::SerializeScheme(g);
  ASSERT_EQ(bytes.size(), 36u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 28, bytes.end()),
            (std::vector<uint8_t>{0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x3F}));
}

TEST(ColorSchemeFile, DefaultThresholdSchemeHasThePagesPegs) {
  // Pegs stand at 0.5 plus and minus mV / 10000: 125 gives 0.4875 and 0.5125, 250 gives 0.475 and
  // 0.525. Method 1 holds a peg's colour up to the next peg, so the yellow at 0.475 fills the band
  // up to the blue at 0.4875.
  const CGradient g = vz::MakeThresholdScheme(125, 250);
  EXPECT_EQ(g.StartPegColour(), 0u);
  EXPECT_EQ(g.EndPegColour(), 0u);
  EXPECT_EQ(g.UseBackground(), 0u);
  EXPECT_EQ(g.Interpolation(), 1u);
  EXPECT_EQ(g.Quantization(), -1);
  const std::vector<std::pair<COLORREF, double>> want = {
      {kRed, 0.0}, {kYellow, 0.475}, {kBlue, 0.4875}, {kYellow, 0.5125}, {kRed, 0.525}, {kRed, 1.0}};
  ASSERT_EQ(g.PegCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(g.Peg(i).colour, want[i].first) << i;
    // The expected value is narrowed to float first, because 0.475 as a double differs from the
    // stored float and an exact comparison would fail.
    EXPECT_EQ(g.Peg(i).position, static_cast<float>(want[i].second)) << i;
  }
  // With a second threshold of 0 the red zone goes, and yellow reaches both ends of the scale with
  // four pegs.
  const CGradient noT2 = vz::MakeThresholdScheme(125, 0);
  ASSERT_EQ(noT2.PegCount(), 4);
  EXPECT_EQ(noT2.Peg(0).colour, kYellow);
  EXPECT_EQ(noT2.Peg(3).position, 1.0f);
}

TEST(ColorSchemeFile, WrittenFileReadsBackAsTheSameScheme) {
  CGradient g = vz::MakeThresholdScheme(125, 250);
  // These settings differ from what MakeThresholdScheme gives, so a field lost on the way to disk
  // or back makes the final comparison fail.
  g.SetBackgroundColour(0x445566);
  g.SetUseBackground(1);
  g.SetQuantization(8);
  g.SetInterpolation(CGradient::HslShortest);
  const auto path = Scratch("roundtrip.cip");
  std::string error;
  ASSERT_TRUE(vz::WriteSchemeFile(path, g, &error)) << error;
  EXPECT_EQ(std::filesystem::file_size(path), 28u + 6 * 8);
  CGradient back;
  ASSERT_TRUE(vz::ReadSchemeFile(path, back, &error)) << error;
  EXPECT_TRUE(back == g);
}

TEST(ColorSchemeFile, FilesThatDoNotFitAreRefusedAndTheSchemeStays) {
  const auto header = [](uint32_t method, int32_t count) {
    return Le32({1, 2, 3, 0, 0xFFFFFFFF, method, static_cast<uint32_t>(count)});
  };
  // Appends exactly one peg whatever count the header claims, so the two can disagree: count 2
  // needs 44 bytes, but the result has 36.
  auto withPeg = [&](uint32_t method, int32_t count, float pos) {
    auto b = header(method, count);
    auto p = Le32({0xFF, FloatWord(pos)});
    b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // The byte count has to equal 28 + 8 x pegs exactly, so both a short and a long file are
  // refused. The huge count guards the size arithmetic: in 32 bits, 28 + 8 x 0x7FFFFFFF would wrap
  // to 20, which a 28-byte file seems to satisfy.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"27 bytes", std::vector<uint8_t>(27, 0)},
      {"negative count", header(1, -1)},
      {"count beyond the bytes", header(1, 1)},
      {"huge count", header(1, 0x7FFFFFFF)},
      {"one peg too few", withPeg(1, 2, 0.5f)},
      {"bytes after the pegs", [&] { auto b = withPeg(1, 1, 0.5f); b.push_back(0); return b; }()},
  };
  for (const Case& c : cases) {
    // Starts from a scheme with pegs, so a parser that cleared or half filled its target before
    // refusing would be noticed.
    CGradient kept = vz::MakeThresholdScheme(125, 250);
    const CGradient before = kept;
    std::string error;
    EXPECT_FALSE(vz::ParseScheme(c.bytes.data(), c.bytes.size(), kept, &error)) << c.name;
    EXPECT_TRUE(kept == before) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;

    const auto path = Scratch("bad.cip");
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the read below. Truncation matters because the cases reuse one file, and a longer
    // earlier case would leave its tail behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    EXPECT_FALSE(vz::ReadSchemeFile(path, kept, &error)) << c.name;
    EXPECT_TRUE(kept == before) << c.name;
  }
  // The largest sensible file is accepted.
  auto ok = withPeg(9, 1, 1.0f);
  CGradient g;
  EXPECT_TRUE(vz::ParseScheme(ok.data(), ok.size(), g));
  EXPECT_EQ(g.Interpolation(), 9u);
}

// Values the format can hold but the editor never writes are taken as
// stored: the scheme writes back byte for byte, and its colours come from
// the nearer end of the scale (an unknown method blends linearly).
TEST(ColorSchemeFile, UnusualValuesThatFitAreKeptAsStored) {
  struct Case {
    const char* name;
    uint32_t method;
    float position;
    double at;
    COLORREF want;
  };
  // start black, end white, one red peg
  const Case cases[] = {
      {"method 10 blends linearly", 10, 0.5f, 0.25, 0x00007F},
      {"position above 1 stands at the end", 0, 1.5f, 0.5, 0x00007F},
      {"negative position stands at the start", 0, -2.0f, 0.5, 0x7F7FFF},
      {"position not a number stands at the start", 0, std::nanf(""), 0.5, 0x7F7FFF},
  };
  for (const Case& c : cases) {
    auto bytes = Le32({0, 0, 0xFFFFFF, 0, 0xFFFFFFFF, c.method, 1, 0x0000FF, FloatWord(c.position)});
    CGradient g;
    std::string error;
    ASSERT_TRUE(vz::ParseScheme(bytes.data(), bytes.size(), g, &error)) << c.name << ": " << error;
    EXPECT_EQ(g.Interpolation(), c.method) << c.name;
    EXPECT_EQ(vz::SerializeScheme(g), bytes) << c.name;
    // A NaN is unequal to itself, so a plain float comparison of peg positions would make this
    // scheme differ from itself.
    EXPECT_TRUE(g == g) << c.name;
    const COLORREF got = g.ColourAt(c.at);
    // one step of rounding either way
    for (int shift : {0, 8, 16})
      EXPECT_LE(std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((c.want >> shift) & 0xFF)), 1)
          << c.name << " got " << std::hex << got;
    std::vector<COLORREF> table(vz::kCScanEntries);
    vz::FillCScanTable(g, table.data());  // every entry computed, no fault
    // Entry 32768 is the middle of the scale, position 0.5, where a measured value of 0 falls.
    EXPECT_EQ(table[32768], g.ColourAt(0.5)) << c.name;
  }
}

// Pegs stored out of order: the scheme keeps their order, so that it writes
// back byte for byte, and draws them by position.
TEST(ColorSchemeFile, PegsInAnyOrderWriteBackAsStoredAndDrawByPosition) {
  // start black, end white; pegs red at 0.8, green at 0.2, blue at 0.5
  const auto stored = Le32({0, 0, 0xFFFFFF, 0, 0xFFFFFFFF, CGradient::Linear, 3, 0x0000FF, FloatWord(0.8f),
                            0x00FF00, FloatWord(0.2f), 0xFF0000, FloatWord(0.5f)});
  CGradient g;
  std::string error;
  ASSERT_TRUE(vz::ParseScheme(stored.data(), stored.size(), g, &error)) << error;
  ASSERT_EQ(g.PegCount(), 3);
  EXPECT_EQ(g.Peg(0).colour, 0x0000FFu);
  EXPECT_EQ(g.Peg(1).colour, 0x00FF00u);
  EXPECT_EQ(g.Peg(2).colour, 0xFF0000u);
  EXPECT_EQ(vz::SerializeScheme(g), stored);

  // Takes the same pegs through AddPeg, which inserts by position, so they are held as green,
  // blue, red. Equal colours from both schemes show that drawing does not depend on the stored
  // order.
  CGradient sorted;
  sorted.SetInterpolation(CGradient::Linear);
  sorted.AddPeg(0x0000FF, 0.8f);
  sorted.AddPeg(0x00FF00, 0.2f);
  sorted.AddPeg(0xFF0000, 0.5f);
  for (double at : {0.0, 0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.9, 1.0}) EXPECT_EQ(g.ColourAt(at), sorted.ColourAt(at)) << at;
  EXPECT_EQ(g.ColourAt(0.2), 0x00FF00u);
  EXPECT_EQ(g.ColourAt(0.5), 0xFF0000u);
  std::vector<COLORREF> a(vz::kCScanEntries), b(vz::kCScanEntries);
  vz::FillCScanTable(g, a.data());
  vz::FillCScanTable(sorted, b.data());
  EXPECT_EQ(a, b);
  // A peg added later goes after the pegs at or below its position.
  EXPECT_EQ(g.AddPeg(0x123456, 0.9f), 3);
  // 0.9f is slightly below 0.9, but the blend towards white over that gap is far too small to
  // change a colour byte.
  EXPECT_EQ(g.ColourAt(0.9), 0x123456u);
}

TEST(ColorSchemeFile, FailedWriteReportsAndLeavesTheOldFile) {
  std::string error;
  // Scratch does not create missing-folder, so the file has no parent directory and the write must
  // fail with a message.
  EXPECT_FALSE(vz::WriteSchemeFile(Scratch("missing-folder") / "x.cip", CGradient{}, &error));
  EXPECT_NE(error.find("Невозможно записать"), std::string::npos);

  const auto path = Scratch("old.cip");
  ASSERT_TRUE(vz::WriteSchemeFile(path, vz::MakeThresholdScheme(125, 250)));
  CGradient missing;
  EXPECT_FALSE(vz::ReadSchemeFile(Scratch("nothing.cip"), missing, &error));
  EXPECT_TRUE(missing == CGradient{});
  CGradient back;
  ASSERT_TRUE(vz::ReadSchemeFile(path, back));
  EXPECT_EQ(back.PegCount(), 6);
}

TEST(ColorSchemeFile, SystemSchemeLiesInTheStartupDirectory) {
  EXPECT_EQ(vz::SystemSchemePath("/opt/verlun"), std::filesystem::path("/opt/verlun/inicolscheme.cip"));
  // The two spellings differ in the drive letter's case and must still map to the same path.
  EXPECT_EQ(vz::SystemSchemePath("C:\\Verlun"), vz::MapPath("c:\\Verlun\\inicolscheme.cip"));
  EXPECT_EQ(vz::SystemSchemePath(""), std::filesystem::current_path() / "inicolscheme.cip");
}

TEST(ColorSchemeTable, DefaultThresholdSchemeColoursTheZones) {
  std::vector<COLORREF> table(vz::kCScanEntries);
  vz::FillCScanTable(vz::MakeThresholdScheme(125, 250), table.data());
  // Thresholds 125 mV and 250 mV are 819.2 and 1638.4 counts; the table
  // index is 32768 + the value.
  struct Case {
    int value;
    COLORREF colour;
  };
  // Values sit on both sides of each threshold, since 819.2 and 1638.4 fall between entries. The
  // extremes use entries 0 and 65536, so the table needs at least 65537 entries.
  const Case cases[] = {{0, kBlue},       {800, kBlue},     {-800, kBlue},  {830, kYellow},
                        {-830, kYellow},  {1620, kYellow},  {1650, kRed},   {-1650, kRed},
                        {-32768, kRed},   {32768, kRed},    {20000, kRed}};
  for (const Case& c : cases) EXPECT_EQ(table[32768 + c.value], c.colour) << c.value;
}

TEST(ColorSchemeTable, BackgroundFlagTakesEntryZero) {
  CGradient g;
  g.SetBackgroundColour(0x010203);
  g.SetUseBackground(1);
  std::vector<COLORREF> table(5);
  // With the flag set, entry 0 gives way to the background colour while the last entry keeps the
  // end colour.
  g.MakeEntries(table.data(), 5);
  EXPECT_EQ(table[0], 0x010203u);
  EXPECT_EQ(table[4], 0xFFFFFFu);
}

TEST(GradientKit, InterpolationMethods) {
  auto grey = [](int v) { return static_cast<COLORREF>(v | (v << 8) | (v << 16)); };
  struct Case {
    uint32_t method;
    COLORREF start, end;
    double pos;
    COLORREF want;
  };
  // Results round to the nearest step: linear at 0.25 is 63.75, so 64; cosine is 255 x (1 - cos
  // 45°) / 2 = 37.3, so 37; reverse is 191.25, so 191. Red has hue 0 and blue 240: the arc through
  // green spans 240 degrees, the one through magenta 120, which decides shortest and longest.
  const Case cases[] = {
      {CGradient::Linear, 0, 0xFFFFFF, 0.25, grey(64)},
      {CGradient::FlatStart, 0, 0xFFFFFF, 0.75, grey(0)},
      {CGradient::FlatMid, 0, 0xFFFFFF, 0.25, grey(0)},
      {CGradient::FlatMid, 0, 0xFFFFFF, 0.75, grey(255)},
      {CGradient::FlatEnd, 0, 0xFFFFFF, 0.25, grey(255)},
      {CGradient::Cosine, 0, 0xFFFFFF, 0.25, grey(37)},
      {CGradient::Reverse, 0, 0xFFFFFF, 0.25, grey(191)},
      {CGradient::HslClockwise, kRed, kBlue, 0.5, 0x00FF00},     // red -> green -> blue
      {CGradient::HslAnticlockwise, kRed, kBlue, 0.5, 0xFF00FF}, // red -> magenta -> blue
      {CGradient::HslShortest, kRed, kBlue, 0.5, 0xFF00FF},
      {CGradient::HslLongest, kRed, kBlue, 0.5, 0x00FF00},
      {CGradient::Linear, 0, 0xFFFFFF, 1.0, grey(255)},
      {CGradient::Linear, 0, 0xFFFFFF, -3.0, grey(0)},
  };
  for (const Case& c : cases) {
    CGradient g;
    g.SetInterpolation(c.method);
    g.SetStartPegColour(c.start);
    g.SetEndPegColour(c.end);
    EXPECT_EQ(g.ColourAt(c.pos), c.want) << CGradient::MethodName(c.method) << " at " << c.pos;
  }
}

TEST(GradientKit, PegsSortAndClampAndQuantisationMakesBands) {
  CGradient g;
  g.SetInterpolation(CGradient::Linear);
  // AddPeg returns the index where the peg lands after clamping to 0..1: 0.2 goes before 0.7, 7.0
  // becomes 1.0 and goes last, -1.0 becomes 0 and goes first. Indices returned earlier can
  // therefore shift.
  EXPECT_EQ(g.AddPeg(1, 0.7f), 0);
  EXPECT_EQ(g.AddPeg(2, 0.2f), 0);
  EXPECT_EQ(g.AddPeg(3, 7.0f), 2);
  EXPECT_EQ(g.AddPeg(4, -1.0f), 0);
  EXPECT_EQ(g.Peg(0).position, 0.0f);
  EXPECT_EQ(g.Peg(3).position, 1.0f);
  EXPECT_NE(g.Peg(0).id, g.Peg(1).id);
  EXPECT_TRUE(g.RemovePeg(3));
  EXPECT_FALSE(g.RemovePeg(3));

  CGradient q;
  q.SetInterpolation(CGradient::Linear);
  // Two bands each take the colour at their middle: 0.25 gives 63.75, rounded to 0x40, and 0.75
  // gives 191.25, rounded to 0xBF.
  q.SetQuantization(2);
  EXPECT_EQ(q.ColourAt(0.1), q.ColourAt(0.4));
  EXPECT_EQ(q.ColourAt(0.1), 0x404040u);
  EXPECT_EQ(q.ColourAt(0.9), 0xBFBFBFu);
}

}  // namespace
