#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp1251.h"
#include "tests/support/testhome.h"

namespace fs = std::filesystem;

namespace vz {
namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(test::TestHome()) /
           ("profile-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / "test.ini";
  }
  void WriteRaw(const std::string& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string ReadRaw() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
  fs::path path_;
};

// The file as stored: code page 1251, CR LF.
const std::string kFile =
    "; a comment line\r\n"
    "[MainFrame]\r\n"
    "WinState=2\r\n"
    "  Rectangle  =  10,20,610,420,  \r\n"
    "Quoted=\"  inner blanks  \"\r\n"
    "Single='x'\r\n"
    "HalfQuote=\"abc\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "Neg=-17abc\r\n"
    "Plus=+5\r\n"
    "Text=abc\r\n"
    "Spaced=  42  \r\n"
    "Big=99999999999\r\n"
    "\r\n"
    "[ Spaced Section ]\r\n"
    "key=v\r\n"
    "[" + Utf8ToCp1251("Раздел") + "]\r\n" +
    Utf8ToCp1251("Ключ") + "=" + Utf8ToCp1251("значение") + "\r\n"
    "[mainframe]\r\n"
    "WinState=9\r\n";

TEST_F(ProfileTest, ReadsStringsLikePrivateProfiles) {
  WriteRaw(kFile);
  ProfileFile p(path_);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"MainFrame", "WinState", "2"},                 // the first of two same-named sections wins
      {"MAINFRAME", "winstate", "2"},                 // names without regard to case
      {"  MainFrame ", " WinState ", "2"},            // the caller's names trimmed
      {"MainFrame", "Rectangle", "10,20,610,420,"},   // key and value trimmed
      {"MainFrame", "Quoted", "  inner blanks  "},    // surrounding quotes dropped, inside kept
      {"MainFrame", "Single", "x"},
      {"MainFrame", "HalfQuote", "\"abc"},            // one quote is not a pair
      {"MainFrame", "Empty", ""},
      {"MainFrame", "NoEquals", ""},
      {"MainFrame", "Missing", "<def>"},
      {"Nowhere", "WinState", "<def>"},
      {"Spaced Section", "KEY", "v"},
      {"раздел", "КЛЮЧ", "значение"},                 // Cyrillic names, any case; text back in UTF-8
      {"MainFrame", "; a comment line", "<def>"},     // comments are no keys
  };
  for (const auto& c : cases) {
    EXPECT_EQ(p.GetString(c.section, c.key, "<def>"), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_TRUE(p.HasKey("mainframe", "EMPTY"));
  EXPECT_FALSE(p.HasKey("MainFrame", "Missing"));
}

TEST_F(ProfileTest, ReadsIntegersLikeGetPrivateProfileInt) {
  WriteRaw(kFile);
  ProfileFile p(path_);
  struct Case {
    const char* key;
    int def;
    int expected;
  } cases[] = {
      {"WinState", 3, 2},  {"Neg", 3, -17},   {"Plus", 3, 5},       {"Text", 3, 0},
      {"Spaced", 3, 42},   {"Missing", 3, 3}, {"Empty", 7, 7},      {"Rectangle", 0, 10},
      {"Big", 0, 2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(p.GetInt("MainFrame", c.key, c.def), c.expected) << c.key;
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFileAndItsForm) {
  WriteRaw(kFile);
  ProfileFile p(path_);
  ASSERT_TRUE(p.WriteString("mainframe", "winstate", "3"));      // existing key: spelling kept
  ASSERT_TRUE(p.WriteInt("Spaced Section", "Added", -4));        // new key at its section's end
  ASSERT_TRUE(p.WriteString("Новый", "Имя", "Пётр №1"));         // new section at the end
  const std::string raw = ReadRaw();
  EXPECT_NE(raw.find("; a comment line\r\n[MainFrame]\r\nWinState=3\r\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("key=v\r\nAdded=-4\r\n["), std::string::npos) << raw;
  EXPECT_NE(raw.find("[" + Utf8ToCp1251("Новый") + "]\r\n" + Utf8ToCp1251("Имя") + "=" +
                     Utf8ToCp1251("Пётр №1") + "\r\n"),
            std::string::npos);
  // Every line ends with CR LF, no bare LF anywhere.
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n') {
      ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  EXPECT_EQ(p.GetString("MainFrame", "Rectangle"), "10,20,610,420,");
  EXPECT_EQ(p.GetString("новый", "имя"), "Пётр №1");
  EXPECT_EQ(p.GetInt("MAINFRAME", "WinState", 0), 3);
  // A value cannot break the file into lines.
  ASSERT_TRUE(p.WriteString("MainFrame", "Multi", "a\r\nb=c"));
  EXPECT_EQ(p.GetString("MainFrame", "Multi"), "a  b=c");
  EXPECT_FALSE(p.HasKey("MainFrame", "b"));
}

TEST_F(ProfileTest, RemovesKeysAndSections) {
  WriteRaw(kFile);
  ProfileFile p(path_);
  ASSERT_TRUE(p.Remove("MainFrame", "winstate"));
  EXPECT_EQ(p.GetInt("MainFrame", "WinState", -1), -1);  // the second [mainframe] is not read
  EXPECT_EQ(p.GetString("MainFrame", "Text"), "abc");
  ASSERT_TRUE(p.Remove("spaced section"));
  EXPECT_FALSE(p.HasKey("Spaced Section", "key"));
  EXPECT_EQ(p.GetString("Раздел", "Ключ"), "значение");
  EXPECT_TRUE(p.Remove("Nowhere", "x"));
}

TEST_F(ProfileTest, NewFileGoesIntoPrivateFolders) {
  ProfileFile p(dir_ / "a" / "b" / "new.ini");
  EXPECT_EQ(p.GetString("S", "K", "d"), "d");
  ASSERT_TRUE(p.WriteString("S", "K", "v"));
  for (const fs::path& d : {dir_ / "a", dir_ / "a" / "b"}) {
    struct stat st {};
    ASSERT_EQ(::stat(d.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
  }
  EXPECT_EQ(p.GetString("s", "k"), "v");
  // No temporary file is left behind.
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "a" / "b")) ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(ProfileTest, BatchWritesTheFileOnceAtItsEnd) {
  WriteRaw("[S]\r\nK=0\r\n");
  ProfileFile p(path_);
  {
    ProfileBatch outer(p);
    for (int i = 1; i <= 200; ++i) ASSERT_TRUE(p.WriteInt("Many", "Key " + std::to_string(i), i));
    {
      ProfileBatch inner(p);
      p.WriteString("S", "K", "1");
    }
    EXPECT_EQ(ReadRaw(), "[S]\r\nK=0\r\n") << "nothing on disk while the batch is open";
    EXPECT_EQ(p.GetInt("Many", "key 200", 0), 200) << "but the writes read back";
    p.Remove("S", "K");
  }
  ProfileFile fresh(path_);
  EXPECT_EQ(fresh.GetInt("Many", "Key 1", 0), 1);
  EXPECT_EQ(fresh.GetInt("Many", "Key 200", 0), 200);
  EXPECT_FALSE(fresh.HasKey("S", "K"));
  // A batch without writes leaves the file alone.
  WriteRaw("x=1\r\n");
  { ProfileBatch idle(p); }
  EXPECT_EQ(ReadRaw(), "x=1\r\n");
}

TEST_F(ProfileTest, SeesChangesMadeByAnotherWriter) {
  ProfileFile a(path_);
  ProfileFile b(path_);
  ASSERT_TRUE(a.WriteInt("S", "K", 1));
  EXPECT_EQ(b.GetInt("S", "K", 0), 1);
  ASSERT_TRUE(b.WriteInt("S", "K", 22));
  EXPECT_EQ(a.GetInt("S", "K", 0), 22);
  WriteRaw("[S]\r\nK=333\r\n");
  EXPECT_EQ(a.GetInt("S", "K", 0), 333);
}

TEST_F(ProfileTest, WriteIntoAnImpossiblePlaceFails) {
  WriteRaw("not a folder");
  ProfileFile p(path_ / "inner.ini");
  EXPECT_FALSE(p.WriteString("S", "K", "v"));
  EXPECT_EQ(p.GetString("S", "K", "d"), "d");
  EXPECT_EQ(ReadRaw(), "not a folder");
}

TEST_F(ProfileTest, WriteThatRunsOutOfSpaceLeavesTheOldFileWhole) {
  WriteRaw("[S]\r\nK=old\r\n");
  ProfileFile p(path_);
  // A file size limit stands in for a full disk: the write fails part way.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = p.WriteString("S", "K", std::string(500, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadRaw(), "[S]\r\nK=old\r\n");
  EXPECT_EQ(p.GetString("S", "K"), "old");
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 1u) << "the temporary file is removed";
}

TEST_F(ProfileTest, FailedWriteLeavesTheOldFileWhole) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WriteRaw("[S]\r\nK=old\r\n");
  ProfileFile p(path_);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  const bool written = p.WriteString("S", "K", "new");
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadRaw(), "[S]\r\nK=old\r\n");
  EXPECT_EQ(p.GetString("S", "K"), "old");
}

TEST(ProfileIntList, FormatsAndParsesPercentDCommaLists) {
  EXPECT_EQ(ProfileFile::FormatIntList({1, 0, -3, 65280}), "1,0,-3,65280,");
  EXPECT_EQ(ProfileFile::FormatIntList({}), "");
  struct Case {
    const char* text;
    size_t count;
    int def;
    std::vector<int> expected;
  } cases[] = {
      {"1,0,-3,65280,", 4, 9, {1, 0, -3, 65280}},
      {"1,2", 4, 9, {1, 2, 9, 9}},           // a list that ends early: the rest default
      {"", 3, 7, {7, 7, 7}},
      {"1,,3,", 3, 7, {1, 7, 3}},            // where no number stands, the default
      {" 4 , x5, 6", 3, 0, {4, 0, 6}},
      {"1,2,3,4,5,", 3, 0, {1, 2, 3}},       // extra items ignored
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProfileFile::ParseIntList(c.text, c.count, c.def), c.expected) << c.text;
  }
}

TEST(ProfileRect, RectangleStrings) {
  struct Case {
    const char* text;
    std::optional<Rect> expected;
  } cases[] = {
      {"10,20,610,420,", Rect{10, 20, 610, 420}},
      {"1,2,3,4", Rect{1, 2, 3, 4}},           // the final comma is optional
      {"1,2,3,4,", Rect{1, 2, 3, 4}},
      {" 1, 2 , 3,4", Rect{1, 2, 3, 4}},       // blanks before numbers skipped
      {"-5,-6,7,8,", Rect{-5, -6, 7, 8}},
      {"1,2,3,4,5,6,", Rect{1, 2, 3, 4}},      // only four are read
      {"1,2,3,", std::nullopt},                // three numbers and an empty rest
      {"1,2,3", std::nullopt},
      {"", std::nullopt},
      {"1,,3,4,", std::nullopt},               // a missing number
      {"a,1,2,3,4", std::nullopt},
      {"1;2;3;4", std::nullopt},               // one number, no comma
  };
  for (const auto& c : cases) EXPECT_EQ(ParseProfileRect(c.text), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(FormatProfileRect({10, 20, 610, 420}), "10,20,610,420,");
  EXPECT_EQ(FormatProfileRect({-1, 0, 2147483647, -2147483647 - 1}), "-1,0,2147483647,-2147483648,");
}

TEST(ProfileRect, WriteAndGetThroughTheApplicationProfile) {
  ResetProfilesForTests();
  EXPECT_EQ(AppProfile().Path(), fs::path(test::TestHome()) / "VerlunRZ.ini");
  EXPECT_EQ(WinIni().Path(), fs::path(test::TestHome()) / "win.ini");
  const Rect def{786, 0, 1130, 450};
  Rect r;
  GetProfileRect(r, "SysPropertyFrame", "Rectangle", def);
  EXPECT_EQ(r, def);
  WriteProfileRect({5, 6, 700, 800}, "SysPropertyFrame", "Rectangle");
  EXPECT_EQ(AppProfile().GetString("syspropertyframe", "rectangle"), "5,6,700,800,");
  GetProfileRect(r, "SysPropertyFrame", "Rectangle", def);
  EXPECT_EQ(r, (Rect{5, 6, 700, 800}));
  AppProfile().WriteString("SysPropertyFrame", "Rectangle", "5,6,700");
  GetProfileRect(r, "SysPropertyFrame", "Rectangle", def);
  EXPECT_EQ(r, def);
  ResetProfilesForTests();
}

}  // namespace
}  // namespace vz
