// The program's file writers side by side: each file takes the mode of the
// file it replaces (0600 when new), a link planted at its name is replaced
// instead of written through, and no temporary is left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "displays/colorscheme.h"
#include "displays/unwdisplayconfig.h"
#include "platform/profile.h"
#include "records/identification.h"
#include "records/planrecord.h"
#include "settings/gradfit.h"
#include "settings/hardwareconfig.h"
#include "settings/recordfile.h"
#include "settings/sysconfigsheet.h"
#include "tests/support/testhome.h"

namespace vz {
namespace {

namespace fs = std::filesystem;

// Pairs a file name with a call that writes minimal content there and returns whether it
// succeeded, so one loop can put different writers through the same checks.
struct Writer {
  const char* name;  // the file's name, with the extension its writer gives
  std::function<bool(const fs::path&)> write;
};

// A new entry needs a name of its own, because the tests put the files side by side in one
// directory and compare the full listing. Its content must differ from the text "old", which the
// replacement test uses to tell that a write happened.
std::vector<Writer> Writers() {
  return {
      {"set.clp",
       [](const fs::path& p) {
         auto block = std::make_unique<SysConfiguration>();
         std::string error;
         return WriteClpFile(p, *block, error);
       }},
      {"board.clb",
       [](const fs::path& p) {
         std::string error;
         return WriteClbFile(p, HardwareRecord{}, error);
       }},
      {"plan.pln",
       [](const fs::path& p) {
         auto plan = std::make_unique<PlanRecord>();
         std::string error;
         return WritePlnFile(p, *plan, error);
       }},
      {"reestfile.rsf", [](const fs::path& p) { return WriteRegistryFile(p, "a|b|"); }},
      {"layout.wpc",
       [](const fs::path& p) {
         const char bytes[140] = {};
         std::string error;
         return WriteFileAtomically(p, bytes, sizeof bytes, error);
       }},
      {"views.cgr", [](const fs::path& p) { return WriteCgrFile(p, UnwDisplayConfig{}, nullptr); }},
      {"inicolscheme.cip",
       [](const fs::path& p) { return WriteSchemeFile(p, MakeThresholdScheme(10, 20), nullptr); }},
      {"VerlunRZ.ini", [](const fs::path& p) { return ProfileFile(p).WriteString("Section", "Key", "value"); }},
      {"curve.cso",
       [](const fs::path& p) {
         std::string error;
         return WriteCsoFile(p, "comment", {GradMeasurement{}}, error);
       }},
  };
}

// lstat looks at the link itself, where stat would report the mode of its target. On failure 07777
// comes back, which no result masked with 0777 can equal, so a missing file fails the comparison.
unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 07777;
  return st.st_mode & 0777;
}

// A file that cannot be opened reads as an empty string.
std::string Text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sorted because directory iteration has no fixed order. Names starting with a dot are listed too,
// so a hidden temporary would show.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class FileWriters : public ::testing::Test {
 protected:
  // Each test gets a directory named after itself, emptied first: leftovers of an earlier run
  // would upset the listing and make create_symlink fail.
  void SetUp() override {
    dir = fs::path(test::TestHome()) / "writers" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  fs::path dir;
};

TEST_F(FileWriters, ANewFileIsPrivate) {
  for (const Writer& w : Writers()) {
    const fs::path p = dir / w.name;
    ASSERT_TRUE(w.write(p)) << w.name;
    EXPECT_EQ(ModeOf(p), 0600u) << w.name;
  }
  std::vector<std::string> expected;
  for (const Writer& w : Writers()) expected.push_back(w.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir), expected) << "no temporary is left";
}

TEST_F(FileWriters, AReplacedFileKeepsItsMode) {
  // Each mode keeps owner read and write, so the next round can reopen the files left by the last
  // one. 0640 and 0604 differ from the 0600 of a new file, so a writer that ignored the old mode
  // is caught.
  for (const unsigned mode : {0640u, 0604u, 0600u}) {
    for (const Writer& w : Writers()) {
      const fs::path p = dir / w.name;
      { std::ofstream(p) << "old"; }
      // Set explicitly because the mode of a newly created file depends on the umask. The old
      // content's stream is already closed, so no late flush can follow the replacement.
      ASSERT_EQ(::chmod(p.c_str(), mode), 0);
      ASSERT_TRUE(w.write(p)) << w.name;
      EXPECT_NE(Text(p), "old") << w.name;
      EXPECT_EQ(ModeOf(p), mode) << w.name << " over a file of mode " << std::oct << mode;
    }
  }
}

TEST_F(FileWriters, APlantedLinkIsReplacedNotWrittenThrough) {
  const fs::path victim = dir / "victim";
  { std::ofstream(victim) << "victim"; }
  ::chmod(victim.c_str(), 0644);
  for (const Writer& w : Writers()) {
    const fs::path p = dir / w.name;
    fs::create_symlink(victim, p);
    ASSERT_TRUE(w.write(p)) << w.name;
    // Checked after each writer, so a failure names the one that followed the link.
    EXPECT_EQ(Text(victim), "victim") << w.name;
    EXPECT_FALSE(fs::is_symlink(p)) << w.name;
    EXPECT_EQ(ModeOf(p), 0600u) << w.name << ": a link is no file whose mode it could take";
  }
  // The victim's 0644 differs from the 0600 expected of the replacements, so taking the target's
  // mode or changing it would both show.
  EXPECT_EQ(ModeOf(victim), 0644u);
}

}  // namespace
}  // namespace vz
