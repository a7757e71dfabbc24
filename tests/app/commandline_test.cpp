/*
 * Checks that the joined command line is searched for the lower-case text "-metr" at any position,
 * even inside a longer word, and that joining puts one blank between words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commandline.h"

namespace {

struct MetrCase {
  std::vector<std::string> arguments;
  bool metrology;
};

TEST(MetrologySwitch, PlainSubstringOfTheCommandLine) {
  const std::vector<MetrCase> cases = {
      {{}, false},
      {{"-metr"}, true},
      {{"-metrology"}, true},         // a word that merely contains it
      {{"x-metry"}, true},
      {{"/a", "b", "-metr"}, true},
      {{"-METR"}, false},             // capitals do not count
      {{"-Metr"}, false},
      {{"-met", "r"}, false},         // split over two words
      {{"metr"}, false},
      {{"--metr"}, true},
  };
  for (const MetrCase& c : cases) {
    // The words are joined before the search, so {"-met", "r"} becomes "-met r" and the blank
    // keeps it from matching.
    const std::string line = vz::JoinCommandLine(c.arguments);
    EXPECT_EQ(vz::HasMetrologySwitch(line), c.metrology) << "command line: '" << line << "'";
  }
}

TEST(MetrologySwitch, CommandLineJoinsWordsWithBlanks) {
  EXPECT_EQ(vz::JoinCommandLine({}), "");
  EXPECT_EQ(vz::JoinCommandLine({"a", "-metr"}), "a -metr");
}

}  // namespace
