/*
 * Checks the version line of the About text and the values that can go into it: a parsed version
 * string, the program's own version and a file's last-write date. The date is optional, so a
 * missing file gives no value and the text then ends after "от ". Only the file-date test touches
 * the disk, inside the test home.
 */
#include <gtest/gtest.h>
#include <sys/time.h>

#include <ctime>
#include <fstream>
#include <string>

#include "app/aboutversion.h"
#include "tests/support/testhome.h"

namespace {

TEST(AboutVersion, TextWithAndWithoutDate) {
  std::tm date{};
  // std::tm counts years from 1900 and months from 0, so 126 and 2 are printed as 26 and 03.
  date.tm_year = 2026 - 1900;
  date.tm_mon = 2;  // March
  date.tm_mday = 5;
  const vz::FileVersion v{1, 2, 3, 4};
  EXPECT_EQ(vz::AboutVersionText(v, date), "Верлун РЗ. Версия 1.2.3.4-B от 05.03.26");
  EXPECT_EQ(vz::AboutVersionText(v, std::nullopt), "Верлун РЗ. Версия 1.2.3.4-B от ");
}

TEST(AboutVersion, VersionStringParts) {
  struct Case {
    const char* text;
    int major, minor, patch, build;
  };
  // Missing parts become 0, and a fifth part is dropped.
  const Case cases[] = {{"1.0.0", 1, 0, 0, 0},
                        {"2.13.7.9", 2, 13, 7, 9},
                        {"3", 3, 0, 0, 0},
                        {"", 0, 0, 0, 0},
                        {"1.2.3.4.5", 1, 2, 3, 4}};
  for (const Case& c : cases) {
    const vz::FileVersion v = vz::ParseVersionString(c.text);
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
    EXPECT_EQ(v.patch, c.patch) << c.text;
    EXPECT_EQ(v.build, c.build) << c.text;
  }
}

TEST(AboutVersion, ProgramVersionIsTheBuildsVersion) {
  const vz::FileVersion v = vz::ProgramVersion();
  const vz::FileVersion expected = vz::ParseVersionString(VZ_VERSION_STRING);
  EXPECT_EQ(v.major, expected.major);
  EXPECT_EQ(v.minor, expected.minor);
  EXPECT_EQ(v.patch, expected.patch);
}

TEST(AboutVersion, FileDateIsTheLastWriteDate) {
  const std::string path = vz::test::TestHome() + "/dated.bin";
  { std::ofstream(path) << "x"; }
  const std::time_t stamp = 1741170000;  // early March 2025
  // Sets access and modification time alike. The expected day goes through localtime_r, so the
  // time zone does not matter.
  const struct timeval times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
  std::tm expected{};
  localtime_r(&stamp, &expected);
  const auto date = vz::FileLastWriteDate(path);
  ASSERT_TRUE(date.has_value());
  EXPECT_EQ(date->tm_year, expected.tm_year);
  EXPECT_EQ(date->tm_mon, expected.tm_mon);
  EXPECT_EQ(date->tm_mday, expected.tm_mday);
  EXPECT_FALSE(vz::FileLastWriteDate(vz::test::TestHome() + "/missing").has_value());
}

}  // namespace
