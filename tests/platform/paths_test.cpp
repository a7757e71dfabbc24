#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "tests/support/testhome.h"

namespace fs = std::filesystem;

namespace vz {
namespace {

// Sets or unsets environment variables for one test and puts them back.
class EnvScope {
 public:
  void Set(const char* name, const char* value) {
    Remember(name);
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~EnvScope() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  void Remember(const char* name) {
    const char* v = std::getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Paths, DriveLettersMapUnderTheDriveRoot) {
  const fs::path root = fs::path(test::TestHome()) / "drives";
  EXPECT_EQ(DriveRoot(), root);
  struct Case {
    const char* windows;
    fs::path expected;
  } cases[] = {
      {"c:\\verluntemp.tmp", root / "c" / "verluntemp.tmp"},
      {"C:\\datavrn.vrn", root / "c" / "datavrn.vrn"},
      {"d:\\AutoSave\\", root / "d" / "AutoSave" / ""},
      {"D:\\AutoSave\\Series 1\\a.vrn", root / "d" / "AutoSave" / "Series 1" / "a.vrn"},
      {"e:/mixed\\slashes", root / "e" / "mixed" / "slashes"},
      {"z:", root / "z"},
      {"/tmp/native\\name", fs::path("/tmp/native\\name")},   // no drive letter: native, "\" kept
      {"relative.vrn", fs::path("relative.vrn")},
      {"1:\\x", fs::path("1:\\x")},
      // "\" without a drive letter: the current drive, drive C's folder, never "/".
      {"\\C261226_120401.cvrn", root / "c" / "C261226_120401.cvrn"},
      {"\\AutoSave\\a.cvrn", root / "c" / "AutoSave" / "a.cvrn"},
      {"\\", root / "c" / ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MapPath(c.windows), c.expected) << c.windows;
  EXPECT_FALSE(fs::exists(root / "q"));
  (void)MapPath("q:\\x\\y.tmp");
  EXPECT_FALSE(fs::exists(root / "q")) << "mapping alone creates nothing";
}

// ".." and "." are resolved as Windows resolves them on the drive: ".."
// never climbs above the drive's root.
TEST(Paths, DotDotStaysOnItsDrive) {
  const fs::path root = DriveRoot();
  struct Case {
    const char* windows;
    fs::path expected;
  } cases[] = {
      {"C:\\..\\x", root / "c" / "x"},
      {"C:\\..\\..\\..\\escape", root / "c" / "escape"},
      {"c:..\\..\\x.cvrn", root / "c" / "x.cvrn"},
      {"d:\\AutoSave\\..\\x.vrn", root / "d" / "x.vrn"},
      {"d:\\AutoSave\\..\\..\\..\\etc\\passwd", root / "d" / "etc" / "passwd"},
      {"d:\\AutoSave\\../../x/./y.prt", root / "d" / "x" / "y.prt"},
      {"e:\\a\\.\\b\\", root / "e" / "a" / "b" / ""},
      {"e:\\a\\b\\..\\..\\..\\", root / "e" / ""},
      {"\\..\\..\\x", root / "c" / "x"},
      {"z:..", root / "z"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapPath(c.windows), c.expected) << c.windows;
}

// A path composed from a setting or a stored file is taken only when it
// lies inside a drive folder.
TEST(Paths, ComposedPathsMustLieInsideADriveFolder) {
  const fs::path root = DriveRoot();
  const fs::path home = test::TestHome();
  struct Case {
    std::string path;
    std::optional<fs::path> expected;
  } cases[] = {
      {"C:\\Verlun_RZB_data", root / "c" / "Verlun_RZB_data"},
      {"C:\\..\\..\\..\\escape", root / "c" / "escape"},
      {"d:\\", root / "d" / ""},
      {(root / "e" / "parts").string(), root / "e" / "parts"},        // native, inside drive e
      {(root / "e" / ".." / "f" / "x").string(), root / "f" / "x"},
      {(home / "outside").string(), std::nullopt},
      {(root / "e" / ".." / ".." / "outside").string(), std::nullopt},
      {root.string(), std::nullopt},                                 // the root of all drives is no drive
      {(root / "cc" / "x").string(), std::nullopt},                  // no drive letter
      {"/tmp/elsewhere", std::nullopt},
      {"relative-folder", std::nullopt},
      {"..\\..\\escape", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(MapPathInsideDrives(c.path), c.expected) << c.path;
  const std::string text = OutsideDrivesText("AutoSaveDir", "/tmp/elsewhere");
  EXPECT_NE(text.find("AutoSaveDir"), std::string::npos) << text;
  EXPECT_NE(text.find("/tmp/elsewhere"), std::string::npos) << text;
  EXPECT_NE(text.find(root.string()), std::string::npos) << text;
}

// Names typed into a file dialog: a drive letter or a leading "\" maps
// onto the drive folders as the fixed paths do; other backslashes separate
// folders below the dialog's folder, within its drive when it lies on one.
TEST(Paths, TypedFileNamesMapAsTheFixedPathsDo) {
  const fs::path root = DriveRoot();
  const fs::path outside = fs::path(test::TestHome()) / "work";
  struct Case {
    const char* typed;
    fs::path folder;
    fs::path expected;
  } cases[] = {
      {"d:\\typed.cfg", outside, root / "d" / "typed.cfg"},
      {"D:\\Sets\\..\\..\\a.cfg", outside, root / "d" / "a.cfg"},
      {"\\top.cfg", outside, root / "c" / "top.cfg"},
      {"\\top.cfg", root / "e" / "deep", root / "e" / "top.cfg"},    // the dialog's own drive
      {"sub\\a.cfg", outside, outside / "sub" / "a.cfg"},
      {"..\\..\\..\\..\\a.cfg", root / "e" / "deep", root / "e" / "a.cfg"},
      {"plain.cfg", outside, outside / "plain.cfg"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapTypedFileName(c.typed, c.folder), c.expected) << c.typed;
  EXPECT_TRUE(NeedsDriveMapping("d:\\typed.cfg"));
  EXPECT_TRUE(NeedsDriveMapping("sub\\a.cfg"));
  EXPECT_TRUE(NeedsDriveMapping("x:"));
  EXPECT_FALSE(NeedsDriveMapping("plain.cfg"));
  EXPECT_FALSE(NeedsDriveMapping("ab:c.cfg"));  // a colon elsewhere is part of a Linux name
  EXPECT_FALSE(NeedsDriveMapping("1:x.cfg"));
}

TEST(Paths, WritingCreatesPrivateParentFolders) {
  const fs::path p = MapPathForWriting("F:\\Deep\\Er\\file.vrn");
  EXPECT_EQ(p, DriveRoot() / "f" / "Deep" / "Er" / "file.vrn");
  for (const fs::path& d : {DriveRoot() / "f", DriveRoot() / "f" / "Deep", DriveRoot() / "f" / "Deep" / "Er"}) {
    struct stat st {};
    ASSERT_EQ(::stat(d.c_str(), &st), 0) << d;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
  }
  EXPECT_FALSE(fs::exists(p));
  const fs::path dir = MapPathForWriting("g:\\AutoSave\\");
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(MakePrivateDirs(DriveRoot() / "f"));   // an existing folder is fine
}

TEST(Paths, FileLocationsFollowTheEnvironment) {
  const std::string home = test::TestHome();
  EXPECT_EQ(ProfilePath(), fs::path(home) / "VerlunRZ.ini");
  EXPECT_EQ(WinIniPath(), fs::path(home) / "win.ini");
  {
    EnvScope env;
    env.Set("VERLUNRZ_HOME", nullptr);
    env.Set("HOME", "/home/op");
    env.Set("XDG_CONFIG_HOME", nullptr);
    env.Set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(ProfilePath(), fs::path("/home/op/.config/VerlunRZ/VerlunRZ.ini"));
    EXPECT_EQ(WinIniPath(), fs::path("/home/op/.config/VerlunRZ/win.ini"));
    EXPECT_EQ(MapPath("c:\\a.tmp"), fs::path("/home/op/.local/share/VerlunRZ/drives/c/a.tmp"));
    env.Set("XDG_CONFIG_HOME", "/cfg");
    env.Set("XDG_DATA_HOME", "/data");
    EXPECT_EQ(ConfigDir(), fs::path("/cfg/VerlunRZ"));
    EXPECT_EQ(DriveRoot(), fs::path("/data/VerlunRZ/drives"));
    env.Set("XDG_DATA_HOME", "relative");   // not absolute: ignored
    EXPECT_EQ(DriveRoot(), fs::path("/home/op/.local/share/VerlunRZ/drives"));
    env.Set("VERLUNRZ_HOME", "");           // empty counts as unset
    EXPECT_EQ(ConfigDir(), fs::path("/cfg/VerlunRZ"));
  }
  EXPECT_EQ(ConfigDir(), fs::path(home));
}

TEST(Paths, ProgramFolderIsTheRunningBinarysFolder) {
  EXPECT_EQ(ProgramPath().filename(), "test_platform");
  EXPECT_EQ(ProgramDir(), ProgramPath().parent_path());
  EXPECT_TRUE(fs::is_directory(ProgramDir()));
}

}  // namespace
}  // namespace vz
