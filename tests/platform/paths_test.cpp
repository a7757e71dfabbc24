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
