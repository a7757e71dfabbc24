#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp1251.h"
#include "platform/message.h"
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

// Lines keep the ends they were read with; added lines take the end most
// lines of the file have, CR LF in a new file.
TEST_F(ProfileTest, LinesKeepTheEndsTheyWereReadWith) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"LF", "[S]\nK=old\n\n[T]\nx=1\n", "[S]\nK=new\nAdded=1\n\n[T]\nx=1\n[New]\nN=2\n"},
      {"CR LF", "[S]\r\nK=old\r\n\r\n[T]\r\nx=1\r\n",
       "[S]\r\nK=new\r\nAdded=1\r\n\r\n[T]\r\nx=1\r\n[New]\r\nN=2\r\n"},
      {"mixed, mostly LF", "[S]\r\nK=old\n\n[T]\nx=1\n", "[S]\r\nK=new\nAdded=1\n\n[T]\nx=1\n[New]\nN=2\n"},
      {"mixed, mostly CR LF", "[S]\r\nK=old\r\n\n[T]\r\nx=1\n",
       "[S]\r\nK=new\r\nAdded=1\r\n\n[T]\r\nx=1\n[New]\r\nN=2\r\n"},
      {"no end on the last line", "[S]\nK=old", "[S]\nK=new\nAdded=1\n[New]\nN=2\n"},
      {"empty", "", "[S]\r\nK=new\r\nAdded=1\r\n[New]\r\nN=2\r\n"},
  };
  for (const auto& c : cases) {
    WriteRaw(c.before);
    ProfileFile p(path_);
    {
      ProfileBatch batch(p);
      p.WriteString("S", "K", "new");
      p.WriteInt("S", "Added", 1);
    }
    ASSERT_TRUE(p.WriteInt("New", "N", 2)) << c.name;
    EXPECT_EQ(ReadRaw(), c.after) << c.name;
    ProfileFile fresh(path_);
    EXPECT_EQ(fresh.GetString("s", "k"), "new") << c.name;
    EXPECT_EQ(fresh.GetInt("new", "n", 0), 2) << c.name;
  }
}

// The first key or section of a name is the one read; removing it brings
// the next of that name to light.
TEST_F(ProfileTest, RemovingTheFirstOfANameShowsTheNext) {
  WriteRaw("[S]\nK=1\nk=2\n[s]\nK=3\nJ=4\n[S]\nJ=5\n");
  ProfileFile p(path_);
  EXPECT_EQ(p.GetInt("S", "K", 0), 1);
  ASSERT_TRUE(p.Remove("S", "K"));
  EXPECT_EQ(p.GetInt("S", "K", 0), 2);
  ASSERT_TRUE(p.Remove("S", "K"));
  EXPECT_EQ(p.GetInt("S", "K", 0), 0);
  EXPECT_FALSE(p.HasKey("S", "J"));
  ASSERT_TRUE(p.Remove("S"));
  EXPECT_EQ(p.GetInt("S", "K", 0), 3);
  EXPECT_EQ(p.GetInt("S", "J", 0), 4);
  ASSERT_TRUE(p.WriteInt("S", "K", 6));
  ASSERT_TRUE(p.Remove("S"));
  EXPECT_EQ(p.GetInt("S", "J", 0), 5);
  ASSERT_TRUE(p.Remove("S"));
  EXPECT_FALSE(p.HasKey("S", "J"));
  ASSERT_TRUE(p.WriteInt("S", "K", 7));
  EXPECT_EQ(ReadRaw(), "[S]\nK=7\n");
}

// A profile under the bound stays readable: a write that would take it past
// the bound leaves out the lines the program has neither read nor written,
// and says so once.
TEST_F(ProfileTest, AWriteNeverTakesTheFilePastTheBound) {
  MessageRecorder messages;
  std::string text = "; notes\n[MainFrame]\nWinState=2\nUnread=3\n[Journal]\n";
  while (text.size() < kMaxProfileBytes - 16) text += "ab\n";
  text += "[Plan]\nTube=7\n";
  WriteRaw(text);
  ProfileFile p(path_);
  EXPECT_EQ(p.GetInt("MainFrame", "WinState", 0), 2);
  EXPECT_EQ(p.GetInt("Plan", "Tube", 0), 7);
  ASSERT_TRUE(p.WriteString("MainFrame", "Rectangle", "10,20,610,420,"));
  EXPECT_EQ(ReadRaw(), "[MainFrame]\nWinState=2\nRectangle=10,20,610,420,\n[Plan]\nTube=7\n");
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find(path_.string()), std::string::npos) << messages.Texts()[0];
  ASSERT_TRUE(p.WriteInt("Plan", "Tube", 8));
  EXPECT_EQ(messages.Texts().size(), 1u);
  ProfileFile fresh(path_);
  EXPECT_EQ(fresh.GetString("MainFrame", "Rectangle"), "10,20,610,420,");
  EXPECT_EQ(fresh.GetInt("Plan", "Tube", 0), 8);
  EXPECT_FALSE(fresh.HasKey("MainFrame", "Unread"));

  // Under the bound every line stays.
  WriteRaw(text);
  ProfileFile again(path_);
  ASSERT_TRUE(again.WriteInt("Plan", "Tube", 9));
  EXPECT_EQ(fs::file_size(path_), text.size());
  EXPECT_TRUE(again.HasKey("MainFrame", "Unread"));
  EXPECT_EQ(messages.Texts().size(), 1u);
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

// A write that fails leaves the old file whole; the program goes on with
// the change in memory, and the first failure of the file is reported once,
// naming the file and why.
TEST_F(ProfileTest, WriteIntoAnImpossiblePlaceFails) {
  MessageRecorder messages;
  WriteRaw("not a folder");
  ProfileFile p(path_ / "inner.ini");
  EXPECT_FALSE(p.WriteString("S", "K", "v"));
  EXPECT_FALSE(p.WriteString("S", "K2", "w"));
  EXPECT_EQ(p.GetString("S", "K", "d"), "v");
  EXPECT_EQ(p.GetString("S", "K2", "d"), "w");
  EXPECT_EQ(ReadRaw(), "not a folder");
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find((path_ / "inner.ini").string()), std::string::npos) << messages.Texts()[0];
  EXPECT_NE(messages.Texts()[0].find("не является папкой"), std::string::npos) << messages.Texts()[0];
}

TEST_F(ProfileTest, WriteThatRunsOutOfSpaceLeavesTheOldFileWhole) {
  MessageRecorder messages;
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
  EXPECT_EQ(p.GetString("S", "K"), std::string(500, 'x'));
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 1u) << "the temporary file is removed";
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find(path_.string()), std::string::npos) << messages.Texts()[0];
  // With room again the next write takes the change along.
  ASSERT_TRUE(p.WriteString("S", "J", "1"));
  EXPECT_EQ(ReadRaw(), "[S]\r\nK=" + std::string(500, 'x') + "\r\nJ=1\r\n");
}

// No file can be opened (the limit of open files holds for every user): the
// temporary file cannot be made.
TEST_F(ProfileTest, FailedWriteLeavesTheOldFileWhole) {
  MessageRecorder messages;
  WriteRaw("[S]\r\nK=old\r\n");
  ProfileFile p(path_);
  EXPECT_EQ(p.GetString("S", "K"), "old");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  const bool written = p.WriteString("S", "K", "new");
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadRaw(), "[S]\r\nK=old\r\n");
  EXPECT_EQ(p.GetString("S", "K"), "new");
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find(path_.string()), std::string::npos) << messages.Texts()[0];
}

// A read-only profile is the owner's choice: it is never replaced, whoever
// runs the program. The failure is said once; the program goes on with its
// changes in memory and saves them once the file may be written again.
TEST_F(ProfileTest, ReadOnlyProfileIsNeverReplaced) {
  MessageRecorder messages;
  WriteRaw("[S]\nK=old\n");
  ::chmod(path_.c_str(), 0444);
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  ProfileFile p(path_);
  EXPECT_FALSE(p.WriteString("S", "K", "new"));
  {
    ProfileBatch batch(p);
    p.WriteInt("S", "N", 5);
  }
  EXPECT_FALSE(p.WriteString("T", "X", "1"));
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0444u);
  EXPECT_EQ(ReadRaw(), "[S]\nK=old\n");
  EXPECT_EQ(p.GetString("S", "K"), "new");
  EXPECT_EQ(p.GetInt("S", "N", 0), 5);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find(path_.string()), std::string::npos) << messages.Texts()[0];
  EXPECT_NE(messages.Texts()[0].find("только для чтения"), std::string::npos) << messages.Texts()[0];
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 1u);

  ::chmod(path_.c_str(), 0644);
  ASSERT_TRUE(p.WriteString("S", "K", "newer"));
  EXPECT_EQ(ReadRaw(), "[S]\nK=newer\nN=5\n[T]\nX=1\n");
  EXPECT_EQ(messages.Texts().size(), 1u);
}

// A write outside a batch is on disk when it returns; a process killed in a
// batch loses that batch's changes only, and the file stays readable.
TEST_F(ProfileTest, KilledInABatchLosesOnlyThatBatch) {
  WriteRaw("[S]\nK=0\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ProfileFile p(path_);
    p.WriteInt("S", "K", 1);
    p.BeginBatch();
    p.WriteInt("S", "K", 2);
    p.WriteInt("S", "L", 3);
    ::raise(SIGKILL);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadRaw(), "[S]\nK=1\n");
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
