// Making the program's files: exclusively, never through a link, whole or
// not at all, with the mode of the file replaced; and which names are the
// temporaries its writers leave behind.
#include "platform/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/testhome.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

std::string Text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 07777;
  return st.st_mode & 0777;
}

size_t Entries(const fs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(test::TestHome()) / "safefile" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    victim = dir / "victim";
    { std::ofstream(victim) << "victim"; }
  }
  fs::path dir, victim;
};

TEST_F(SafeFileTest, AFreshFileReplacesWhateverHasItsName) {
  // A planted link, a dangling link, an old file: each goes, and the new
  // file is private and empty.
  fs::create_symlink(victim, dir / "link");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  { std::ofstream(dir / "old") << "old contents"; }
  ::chmod((dir / "old").c_str(), 0644);
  for (const char* name : {"link", "dangling", "old", "new"}) {
    const int fd = CreateFreshFile(dir / name);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
    EXPECT_EQ(Text(dir / name), "x") << name;
    EXPECT_EQ(ModeOf(dir / name), 0600u) << name;
  }
  EXPECT_EQ(Text(victim), "victim");
  EXPECT_FALSE(fs::exists(dir / "nowhere")) << "a dangling link does not create its target";
  // A folder of that name is not removed.
  fs::create_directory(dir / "folder");
  EXPECT_LT(CreateFreshFile(dir / "folder"), 0);
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST_F(SafeFileTest, AReplacementIsWholeOrNothing) {
  const fs::path target = dir / "data.cfg";
  { std::ofstream(target) << "old"; }
  ::chmod(target.c_str(), 0640);
  {
    ReplacementFile file(target);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.Write("half", 4));
    EXPECT_EQ(Entries(dir), 3u) << "the temporary lies beside the target";
  }  // not committed
  EXPECT_EQ(Text(target), "old");
  EXPECT_EQ(Entries(dir), 2u) << "an uncommitted temporary is removed";
  {
    ReplacementFile file(target);
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(Text(target), "new");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(Entries(dir), 2u);
  // Two temporaries for one target never share a name.
  fs::path a, b;
  const int fa = CreateTemporaryBeside(target, a);
  const int fb = CreateTemporaryBeside(target, b);
  ASSERT_GE(fa, 0);
  ASSERT_GE(fb, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), dir);
  EXPECT_TRUE(IsLeftoverName(a.filename().string(), false)) << a;
  EXPECT_EQ(ModeOf(a), 0600u);
  ::close(fa);
  ::close(fb);
  // A name too long to embed whole keeps its extension, so that a leftover
  // of it is still known.
  fs::path longTemporary;
  const int fl = CreateTemporaryBeside(dir / (std::string(240, 'r') + ".vrn"), longTemporary);
  ASSERT_GE(fl, 0);
  EXPECT_LE(longTemporary.filename().string().size(), 255u);
  EXPECT_TRUE(IsLeftoverName(longTemporary.filename().string(), false)) << longTemporary;
  ::close(fl);
  // A folder that cannot take files: the error, no file.
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(dir / "missing" / "x.clp", "x", 1, error));
  EXPECT_NE(error.find("x.clp"), std::string::npos) << error;
}

TEST(LeftoverNames, OnlyTheWritersOwnPatterns) {
  struct Case {
    const char* name;
    bool besideProfile;
    bool leftover;
  } cases[] = {
      {"rec1.vrn.~5444_1", false, true},
      {"rec1.vrn.~5444_12", false, true},
      {".set1.cfg.uuSgkB", false, true},
      {".SET1.CFG.uuSgkB", false, true},
      {".C240501_101010.cvrn.abcdef", false, true},
      {".tube 12.prt.Qw12Er", false, true},
      {".layout.wpc.000000", false, true},
      {".views.cgr.aaaaaa", false, true},
      {".hw.clb.aaaaaa", false, true},
      {".sys.clp.aaaaaa", false, true},
      {".curve.cso.aaaaaa", false, true},
      {".plan.pln.aaaaaa", false, true},
      {".inicolscheme.cip.aaaaaa", false, true},
      {".reestfile.rsf.aaaaaa", false, true},
      {".rec1.pdf.aaaaaa", false, true},
      {".results-database.pwd.AbC123", true, true},
      {".verluntemp.tmp.a1B2c3", false, true},
      {"VerlunRZ.ini.64OxrQ", true, true},
      {"win.ini.Zz09aa", true, true},
      {"inicolscheme.cip.tmp-812", false, true},
      {"views.cgr.tmp~", false, true},
      {"curve.cso.tmp", false, true},
      {"verluntemp.tmp.new", false, true},
      {"datavrn.vrn.new", false, true},
      {"autodata.vrn.new", false, true},
      {"results-database.pwd.new", true, true},
      // The program's own files and the operator's stay.
      {"VerlunRZ.ini.64OxrQ", false, false},
      {"VerlunRZ.ini", true, false},
      {"VerlunRZ.lock", true, false},
      {"verluntemp.tmp", false, false},
      {"verlundfil.tmp", false, false},
      {"C261226_120401.cvrn", false, false},
      {"rec1.vrn", false, false},
      {"rec1.vrn.~", false, false},
      {"rec1.vrn.~54a4_1", false, false},
      {"rec1.vrn.~5444_", false, false},
      {".set1.cfg.uuSgk", false, false},      // five letters: no temporary's suffix
      {".set1.cfg.uuSg-B", false, false},
      {"..uuSgkB", false, false},             // no name inside
      {"..vrn.uuSgkB", false, false},
      // The operator's own hidden files of the same shape.
      {".notes.backup", false, false},
      {".report.draft1", false, false},
      {".notes.backup", true, false},
      {".list.txt.Ab12Cd", false, false},
      {".vrn.abcdef", false, false},
      {".results-database.pwd.AbC123", false, false},
      {".hidden", false, false},
      {"notes.txt.new", false, false},
      {"results-database.pwd.new", false, false},
      {"scheme.tmp-", false, false},
      {"data.tmp", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLeftoverName(c.name, c.besideProfile), c.leftover) << c.name;
}

}  // namespace
}  // namespace vz
