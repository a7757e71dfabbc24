// The composed file name and the file-name registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/cp1251.h"
#include "records/identification.h"
#include "tests/support/testhome.h"

namespace {

namespace fs = std::filesystem;
using vz::IdentFields;

// Checks how a base file name is composed from the date, three prefixes, party, tube and control
// number, and how the registry of used names yields the next ordinal. The registry is one text of
// names, each ended by "|", with the newest in front; it is trimmed when the day changes and kept
// on disk in code page 1251. Fields fixes the date and prefixes so that a case varies only the
// three numbers. The last test takes the file through its missing, empty, good and oversized
// states.
IdentFields Fields(std::string party, std::string tube, std::string control) {
  return {"201226", "П", "Т", "Н", std::move(party), std::move(tube), std::move(control), ""};
}

TEST(Identification, CompositionRules) {
  // Party and tube are read up to the first sign not allowed and the rest is dropped: "34x5" gives
  // 34, not 345. In the control number underscores are left out and reading goes on, so "1_2_"
  // gives 12, and one underscore is then put at the end.
  struct Case {
    const char* what;
    IdentFields fields;
    const char* base;
  } cases[] = {
      {"example", Fields("12", "345", "7"), "201226П12Т345Н7_"},
      {"control 7_a", Fields("12", "345", "7_a"), "201226П12Т345Н7a_"},
      {"underscore alone", Fields("12", "345", "_"), "201226П12Т345Н_"},
      {"several underscores", Fields("12", "345", "1_2_"), "201226П12Т345Н12_"},
      {"party with a blank", Fields("12 3", "345", "7"), "201226П12Т345Н7_"},
      {"party of allowed signs", Fields("а-1№", "345", "7"), "201226Па-1№Т345Н7_"},
      {"capital letters end the party", Fields("12Б", "345", "7"), "201226П12Т345Н7_"},
      {"tube digits only", Fields("12", "34x5", "7"), "201226П12Т34Н7_"},
      {"empty fields", Fields("", "", ""), "201226ПТН_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vz::ComposeBaseName(c.fields), c.base);
  }
  // Prefixes keep their leading capital letter only.
  EXPECT_EQ(vz::IdentPrefix("ПТ"), "П");
  EXPECT_EQ(vz::IdentPrefix("пТ"), "");
  EXPECT_EQ(vz::IdentPrefix("Q1"), "Q");
  IdentFields f = Fields("12", "345", "7");
  // Without a leading capital the prefix adds nothing, so the party follows the date directly.
  f.pref1 = "ab";
  EXPECT_EQ(vz::ComposeBaseName(f), "20122612Т345Н7_");

  // The example: a registry holding the base name twice gives ordinal 3.
  const std::string registry = "201226П12Т345Н7_|201226П1Т2Н3_|201226П12Т345Н7_|";
  EXPECT_EQ(vz::SequenceNumber(registry, "201226П12Т345Н7_"), 3);
  // Without its final underscore the name is only the beginning of two entries, which does not
  // count as a match.
  EXPECT_EQ(vz::SequenceNumber(registry, "201226П12Т345Н7"), 1);  // entries match whole
  EXPECT_EQ(vz::SequenceNumber("", "x"), 1);
}

TEST(Identification, DailyTrimKeepsTheNewestEntryOfAnEarlierDay) {
  const std::string registry = "251226П1Т2Н3_|251226П1Т2Н3_|251226П9Т9Н9_|";
  EXPECT_EQ(vz::TrimRegistryForDay(registry, "251226"), registry);
  // The first entry is the newest, because RegisterName puts new names in front. Its repetition
  // goes too, so an ordinal counted for that name would fall from 3 to 2.
  EXPECT_EQ(vz::TrimRegistryForDay(registry, "261226"), "251226П1Т2Н3_|");
  EXPECT_EQ(vz::TrimRegistryForDay("", "261226"), "");
  EXPECT_EQ(vz::RegisterName("a_|", "b_"), "b_|a_|");
  EXPECT_EQ(vz::RegisterName("", "b_"), "b_|");
}

TEST(Identification, RegistryFileReadWriteAndLimits) {
  const fs::path dir = fs::path(vz::test::TestHome()) / "registry";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / vz::kRegistryFileName;
  // A marker value: a read that gives no names must leave the caller's text alone.
  std::string text = "kept";
  EXPECT_EQ(vz::ReadRegistryFile(path, text), vz::RegistryRead::Missing);
  EXPECT_EQ(text, "kept");
  { std::ofstream(path, std::ios::binary); }
  EXPECT_EQ(vz::ReadRegistryFile(path, text), vz::RegistryRead::Empty);
  EXPECT_EQ(text, "kept");

  ASSERT_TRUE(vz::WriteRegistryFile(path, "261226П12Т345Н7_|"));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, vz::Utf8ToCp1251("261226П12Т345Н7_|"));  // code page 1251 on disk
  ASSERT_EQ(vz::ReadRegistryFile(path, text), vz::RegistryRead::Ok);
  EXPECT_EQ(text, "261226П12Т345Н7_|");

  // Written through a rename: a link planted in the registry's place is
  // replaced, not followed.
  const fs::path target = dir / "elsewhere.txt";
  { std::ofstream(target) << "untouched"; }
  // A symlink cannot be created where a file already exists.
  fs::remove(path);
  fs::create_symlink(target, path);
  ASSERT_TRUE(vz::WriteRegistryFile(path, "a_|"));
  EXPECT_FALSE(fs::is_symlink(path));
  std::ifstream t(target);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>()), "untouched");

  // Beyond 1 MiB a registry is refused; writing one drops the oldest entries.
  {
    std::ofstream big(path, std::ios::binary | std::ios::trunc);
    // One byte more than allowed, the smallest size that is refused.
    big << std::string(vz::kMaxRegistryBytes + 1, 'x');
  }
  text = "kept";
  EXPECT_EQ(vz::ReadRegistryFile(path, text), vz::RegistryRead::TooLarge);
  EXPECT_EQ(text, "kept");
  std::string many;
  // Each entry takes 10 to 14 bytes in code page 1251, about 1.1 million together, which is just
  // over the limit and forces a cut.
  for (int i = 0; i < 80000; ++i) many += "201226П" + std::to_string(i) + "_|";
  ASSERT_TRUE(vz::WriteRegistryFile(path, many));
  EXPECT_LE(fs::file_size(path), vz::kMaxRegistryBytes);
  ASSERT_EQ(vz::ReadRegistryFile(path, text), vz::RegistryRead::Ok);
  // Entry 0 stands in front and so counts as the newest; it must survive. In UTF-8 it is 11 bytes
  // long, since "П" takes two.
  EXPECT_EQ(text.substr(0, 11), "201226П0_|");
  // The cut falls between entries, never inside a name.
  EXPECT_EQ(text.back(), '|');

  // A registry that cannot be written is reported.
  EXPECT_FALSE(vz::WriteRegistryFile(dir / "missing" / "r.rsf", "a_|"));
}

}  // namespace
