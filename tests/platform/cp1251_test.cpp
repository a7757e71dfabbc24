/*
 * Checks the conversion between UTF-8 and code page 1251 in both directions, with the system's
 * iconv as the independent reference for single bytes. The later tests cover what cannot be
 * converted: it becomes a question mark, can be looked up beforehand, and is cut to width when
 * text goes into fixed fields.
 */
#include "platform/cp1251.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

namespace vz {
namespace {

// Decodes through iconv. A failure gives a marker text instead, which no single byte decodes to,
// so the comparison in the test fails visibly.
std::string IconvToUtf8(const std::string& in) {
  iconv_t cd = ::iconv_open("UTF-8", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t rc = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  ::iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return "<unassigned>";
  // iconv lowers dstLeft by what it wrote, so the difference is the length of the result.
  out.resize(out.size() - dstLeft);
  return out;
}

TEST(Cp1251, EveryByteAgreesWithTheSystemCodecAndRoundTrips) {
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Cp1251ToUtf8(byte);
    // 0x98 is the one byte without a character in code page 1251. It is handled before the
    // comparisons because iconv refuses it and '?' would not convert back to it.
    if (b == 0x98) {
      EXPECT_EQ(utf8, "?");
      continue;
    }
    EXPECT_EQ(utf8, IconvToUtf8(byte)) << "byte " << b;
    EXPECT_EQ(Utf8ToCp1251(utf8), byte) << "byte " << b;
  }
}

// The euro case splits its literal because the digits of 100 would otherwise be read as part of
// the hex escape.
TEST(Cp1251, TextsBothWays) {
  struct Case {
    const char* utf8;
    std::string cp1251;
  } cases[] = {
      {"Дефект", "\xC4\xE5\xF4\xE5\xEA\xF2"},
      {"Ёжик ёлка", "\xA8\xE6\xE8\xEA \xB8\xEB\xEA\xE0"},
      {"№ 5 — «да»", "\xB9 5 \x97 \xAB\xE4\xE0\xBB"},
      {"Ў є ї Ґ", "\xA1 \xBA \xBF \xA5"},
      {"€100", "\x88" "100"},
      {"ASCII ~!", "ASCII ~!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251) << c.utf8;
    EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8) << c.utf8;
  }
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string cp1251;
  } cases[] = {
      {"Труба 日本", "\xD2\xF0\xF3\xE1\xE0 ??"},
      {"a\xF0\x9F\x98\x80" "b", "a?b"},     // a four-byte character is one '?'
      {"ä", "?"},                         // Latin-1 letters are not in code page 1251
      {"x\xFFy", "x?y"},                   // a broken sequence
      {"\xD0", "?"},                       // a truncated one at the end
      {"\xE2\x82", "??"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
  // The round trip keeps every character that the code page has.
  EXPECT_EQ(Cp1251ToUtf8(Utf8ToCp1251("Труба 日本")), "Труба ??");
}

// A '?' typed in the text is itself in the code page and must not be reported, so the result
// cannot be found by looking for '?' in the converted text.
TEST(Cp1251, TheFirstCharacterThatCannotBeStored) {
  struct Case {
    const char* utf8;
    const char* first;
  } cases[] = {
      {"Müller Ωμέγα 漢字", "ü"},
      {"Ωμέγα", "Ω"},
      {"Цех 漢字", "漢"},
      {"€ № «» ? a\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // a four-byte character whole
      {"Ёжик, № 5 — «да» ?", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstCharacterOutsideCp1251(c.utf8), c.first) << c.utf8;
}

TEST(Cp1251, FixedWidthFields) {
  struct Case {
    const char* utf8;
    size_t width;
    std::string expected;  // the whole field
  } cases[] = {
      {"Контроль", 6, std::string("\xCA\xEE\xED\xF2\xF0\0", 6)},  // width - 1 bytes of code page 1251
      {"ab", 6, std::string("ab\0\0\0\0", 6)},                     // the rest zeroed
      {"abc", 1, std::string("\0", 1)},
      {"", 3, std::string("\0\0\0", 3)},
      {"日本語", 3, std::string("??\0", 3)},
  };
  for (const auto& c : cases) {
    // Filled with 'Z' so that a byte CopyToField leaves untouched shows up in the comparison.
    std::string field(c.width, 'Z');
    CopyToField(field.data(), c.width, c.utf8);
    EXPECT_EQ(field, c.expected) << c.utf8 << " width " << c.width;
  }
  char fixed[8];
  std::memset(fixed, 'Z', sizeof fixed);
  // The width comes from the array: 8 bytes hold 7 characters and the closing zero, which cuts the
  // text after "Трубы и".
  CopyToField(fixed, "Трубы и т.д.");
  EXPECT_EQ(FieldToUtf8(fixed), "Трубы и");
  // A full field without a zero is read to its width.
  const char full[4] = {'\xC4', '\xE0', '\xED', '\xE0'};
  EXPECT_EQ(FieldToUtf8(full), "Дана");
  // Reading stops at the first zero, so the three letters behind it are ignored although the width
  // covers them.
  EXPECT_EQ(FieldToUtf8("\xC4\xE0\0\xED\xE5\xF2", 7), "Да");
}

}  // namespace
}  // namespace vz
