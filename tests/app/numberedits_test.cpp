#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/numberedits.h"
#include "platform/cp1251.h"

namespace {

struct TubeCase {
  const char* text;
  int32_t current;
  int32_t expected;
};

TEST(TubeNumberEdit, TextToTubeNumber) {
  const TubeCase cases[] = {
      {"", 57, 1},             // removed text: 1 at once
      {"12", 1, 12},
      {"0", 5, 0},             // zero is taken
      {"-3", 5, 5},            // negative: unchanged
      {"-", 5, 0},             // not a number reads as 0
      {"abc", 5, 0},
      {"12abc", 5, 12},        // leading digits
      {"  42", 5, 42},         // leading blanks
      {"+7", 5, 7},
      {"-0", 5, 0},
      {"2147483647", 1, 2147483647},
      {"99999999999", 1, 2147483647},  // beyond 32 bits: clamped, not wrapped
      {"-99999999999", 9, 9},
  };
  for (const TubeCase& c : cases)
    EXPECT_EQ(vz::TubeNumberFromText(c.text, c.current), c.expected) << "text '" << c.text << "'";
}

TEST(ControlNumberEdit, EmptyTextIsOne) {
  EXPECT_EQ(vz::ControlNumberFromText(""), "1");
  EXPECT_EQ(vz::ControlNumberFromText("A-17"), "A-17");
  EXPECT_EQ(vz::ControlNumberFromText(" 5 "), " 5 ");
}

// The plan record's control-number field keeps 99 bytes of code page 1251,
// whatever the UTF-8 length of the text.
TEST(ControlNumberEdit, PlanFieldCutAt99Cp1251Bytes) {
  struct Case {
    std::string text;
    std::string kept;
  };
  std::string cyr120;
  for (int i = 0; i < 120; ++i) cyr120 += "Ж";  // 2 bytes of UTF-8, 1 of code page 1251
  std::string cyr99;
  for (int i = 0; i < 99; ++i) cyr99 += "Ж";
  const Case cases[] = {
      {std::string(99, '7'), std::string(99, '7')},
      {std::string(100, '7'), std::string(99, '7')},
      {std::string(150, '7'), std::string(99, '7')},
      {cyr120, cyr99},
      {cyr99, cyr99},
      {"№12", "№12"},
  };
  for (const Case& c : cases) {
    char field[vz::kControlNumberFieldWidth];
    std::memset(field, 'x', sizeof field);
    vz::CopyToField(field, vz::ControlNumberFromText(c.text));
    EXPECT_EQ(field[sizeof field - 1], '\0');
    EXPECT_EQ(vz::FieldToUtf8(field), c.kept) << "text of " << c.text.size() << " bytes";
  }
}

}  // namespace
