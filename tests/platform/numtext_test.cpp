/*
 * Checks the writing and reading of numbers with a decimal comma, whatever the C locale says.
 * Formatting writes a comma; the three parsers differ in strictness, from one that takes the
 * leading number and ignores the rest to one that accepts just digits and a comma.
 */
#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace vz {
namespace {

// Runs the checks under a locale whose decimal separator is not the point,
// when the machine has one; the number texts must not follow it.
class NumTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // setlocale returns null for a locale the machine lacks, so the first one present is taken.
    // The last has a decimal point and serves as the fallback.
    for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
      if (std::setlocale(LC_ALL, name)) break;
    }
  }
  // The locale belongs to the whole process and would otherwise carry over into later tests.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// The exact halves go to the even digit: 0.125 gives "0,12" and -1.25 gives "-1,2". A negative
// value that rounds to zero keeps its sign.
TEST_F(NumTextTest, FormatsWithTheDecimalComma) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  } cases[] = {
      {0.5, 3, "0,500"},   {-1.25, 1, "-1,2"},   {2.0, 0, "2"},        {1234567.891, 2, "1234567,89"},
      {0.04, 2, "0,04"},   {-0.0001, 2, "-0,00"}, {40, 0, "40"},        {0.125, 2, "0,12"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.expected) << c.value;
  EXPECT_EQ(FormatProfileDouble(1.5), "1,500000");
  EXPECT_EQ(FormatProfileDouble(-0.000123), "-0,000123");
}

// Spaces around the number are allowed, inside it not. A second separator, trailing letters and a
// value too large for a double give no result.
TEST_F(NumTextTest, ParsesCommaOrPoint) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"0,5", 0.5},      {"0.5", 0.5},      {" 12,25 ", 12.25}, {"-3,5", -3.5},   {"+2", 2.0},
      {",5", 0.5},       {"5,", 5.0},       {"1e3", 1000.0},    {"40", 40.0},
      {"", std::nullopt}, {" ", std::nullopt}, {",", std::nullopt}, {"1,2,3", std::nullopt},
      {"1,2.3", std::nullopt}, {"12abc", std::nullopt}, {"abc", std::nullopt}, {"1 2", std::nullopt},
      {"inf", std::nullopt}, {"nan", std::nullopt}, {"1e999", std::nullopt}, {"-", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.expected) << '"' << c.text << '"';
}

// Here there is no way to report failure: text without a number gives 0, and so does 1e999,
// instead of infinity.
TEST_F(NumTextTest, ParsesTheLeadingNumberLikeAtof) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"1,500000", 1.5}, {"1.5abc", 1.5}, {"  -2,25;", -2.25}, {"abc", 0.0}, {"", 0.0},
      {"7,", 7.0},       {"3,1,4", 3.1},  {"1e999", 0.0},      {"2e2x", 200.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseDecimalPrefix(c.text), c.expected) << c.text;
}

TEST_F(NumTextTest, FormattedTextReadsBack) {
  for (double v : {0.0, 1.0 / 3, -12.5, 149.999999, 1e-6}) {
    // Six decimals are written, so rounding may shift a value by up to half of 1e-6: 1/3 comes
    // back as 0.333333.
    EXPECT_NEAR(ParseDecimal(FormatProfileDouble(v)).value(), v, 5e-7) << v;
  }
}

// Stricter than ParseDecimal: a sign, a point or a leading space, which that one accepts, is
// refused here.
TEST_F(NumTextTest, TypedNumberRule) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"12", 12.0},   {"0,25", 0.25},  {",5", 0.5},     {"3,", 3.0},
      {"", std::nullopt},   {",", std::nullopt},    {"-5", std::nullopt},   {"1.5", std::nullopt},
      {" 5", std::nullopt}, {"5a", std::nullopt},   {"1,2,", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseTypedNumber(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace vz
