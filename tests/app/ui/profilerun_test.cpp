// The profile through a run of the program: each sequence of the operator
// ("Старт", "Стоп", a sheet's OK, the exit) writes it once; a large profile
// with LF lines keeps its lines and their ends and is read in full at the
// next start; a profile that cannot be written is reported once and the
// program goes on with what it holds in memory.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "acquisition/binaryfile.h"
#include "acquisition/vrnheader.h"
#include "acquisition/vxdtest.h"
#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "displays/ui/dlgbar.h"
#include "displays/ui/timeunwrapper.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "resources/resource.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/support/testhome.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Counts the times a new profile took the place of the old one (or the
// profile was written in place), watching the profile's folder.
class ProfileWrites {
 public:
  ProfileWrites() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(fd_, vz::ProfilePath().parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~ProfileWrites() { ::close(fd_); }
  ProfileWrites(const ProfileWrites&) = delete;
  ProfileWrites& operator=(const ProfileWrites&) = delete;
  bool Watching() const { return fd_ >= 0; }
  // The writes since the last call.
  int Take() {
    int writes = 0;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->len > 0 && std::string(e->name) == vz::ProfilePath().filename().string()) ++writes;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return writes;
  }

 private:
  int fd_;
};

class ProfileRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    fs::permissions(vz::ProfilePath(), fs::perms::owner_read | fs::perms::owner_write, ec);
    fs::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
  }
  void TearDown() override {
    theApp.DeleteMainFrame();
    std::error_code ec;
    fs::permissions(vz::ProfilePath(), fs::perms::owner_read | fs::perms::owner_write, ec);
    fs::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
  }
  CMainFrame* Start() {
    if (!theApp.InitInstance({})) return nullptr;
    QApplication::processEvents();
    return theApp.m_pMainFrame;
  }
  // "Старт" on the toolbar, and the events flowing until the first frame
  // is recorded.
  static bool PressStartAndRecord(CMainFrame* frame) {
    frame->CommandAction(vz::res::ID_START)->trigger();
    CAcquisition* acq = frame->m_pAcquisition;
    if (!frame->m_bAcquiring || !acq || !acq->m_pTempFile) return false;
    QElapsedTimer wait;
    wait.start();
    while (acq->m_pTempFile->Length() <= static_cast<int64_t>(kVrnHeaderSize) && wait.elapsed() < 60000)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    return acq->m_pTempFile->Length() > static_cast<int64_t>(kVrnHeaderSize);
  }
  static void PressStop(CMainFrame* frame) {
    frame->CommandAction(vz::res::ID_STOP)->trigger();
    QApplication::processEvents();
  }
  static void Exit(CMainFrame* frame) {
    frame->CommandAction(vz::res::ID_APP_EXIT_VERLUN)->trigger();
    theApp.DeleteMainFrame();
  }
  vz::MessageRecorder messages_;
};

TEST_F(ProfileRunTest, EachSequenceWritesTheProfileOnce) {
  ProfileWrites writes;
  ASSERT_TRUE(writes.Watching());
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  writes.Take();

  ASSERT_TRUE(PressStartAndRecord(frame));
  EXPECT_LE(writes.Take(), 1) << "Старт";
  PressStop(frame);
  EXPECT_EQ(writes.Take(), 1) << "Стоп numbers the next tube";

  // The program-settings sheet's OK: its pages, and the frame that hides.
  ASSERT_NE(frame->m_pSysPropertyFrame, nullptr);
  frame->m_pSysPropertyFrame->show();
  QApplication::processEvents();
  writes.Take();
  QPushButton* okButton = nullptr;
  for (QPushButton* b : frame->m_pSysPropertyFrame->Sheet()->findChildren<QPushButton*>()) {
    if (b->text() == "OK") okButton = b;
  }
  ASSERT_NE(okButton, nullptr);
  okButton->click();
  QApplication::processEvents();
  EXPECT_FALSE(frame->m_pSysPropertyFrame->isVisible());
  EXPECT_EQ(writes.Take(), 1) << "the sheet's OK";

  // The exit: the main window's state as it closes, then its windows' as
  // they are destroyed with it.
  Exit(frame);
  EXPECT_LE(writes.Take(), 2) << "the exit";
  EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
}

// 7 million lines of one letter ahead of the program's own sections: 14 MB
// with LF ends, under the bound of the profile.
std::string LargeLfProfile() {
  std::string text = "[Journal]\n";
  text.reserve(14'100'000);
  for (int i = 0; i < 7'000'000; ++i) {
    text += static_cast<char>('a' + i % 26);
    text += '\n';
  }
  text +=
      "[MainFrame]\n"
      "WinState=1\n"
      "Rectangle=30,40,830,840,\n"
      "MainDiapazon=4\n"
      "SysPropFrameOpened=1\n"
      "[TimeUnwrapper]\n"
      "CompressValue=37\n"
      "[PlanConfiguration]\n"
      "OborNomTrubi=41\n"
      "OborNomKontrola=K-7\n";
  return text;
}

TEST_F(ProfileRunTest, ALargeLfProfileSurvivesARunAndTheNextStart) {
  const std::string before = LargeLfProfile();
  ASSERT_LT(before.size(), vz::kMaxProfileBytes);
  WriteAll(vz::ProfilePath(), before);
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->m_pDiapazonCombo->currentIndex(), 4);
  ASSERT_TRUE(PressStartAndRecord(frame));
  PressStop(frame);
  Exit(frame);

  const std::string after = ReadAll(vz::ProfilePath());
  EXPECT_LE(after.size(), vz::kMaxProfileBytes);
  EXPECT_EQ(after.find('\r'), std::string::npos) << "LF lines stay LF";
  EXPECT_EQ(after.compare(0, 14'000'010, before, 0, 14'000'010), 0) << "the lines the program does not know stay";
  EXPECT_GE(std::count(after.begin(), after.end(), '\n'), 7'000'010);

  frame = Start();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->m_pDiapazonCombo->currentIndex(), 4);
  EXPECT_EQ(frame->geometry(), QRect(30, 40, 800, 800));
  EXPECT_EQ(frame->m_pTubeNumberEdit->text(), "42") << "Стоп numbered the next tube";
  EXPECT_EQ(frame->m_pControlNumberEdit->text(), "K-7");
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  EXPECT_EQ(frame->m_pTimeUnwrapper->DlgBar().m_nCompression, 37);
  EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
}

// A read-only profile stays as it is, whoever runs the program; the run goes
// on with the numbers in memory, and the failure is said once.
TEST_F(ProfileRunTest, AReadOnlyProfileIsKeptAndReportedOnce) {
  const std::string before = "[MainFrame]\nWinState=1\n[PlanConfiguration]\nOborNomTrubi=41\n";
  WriteAll(vz::ProfilePath(), before);
  ::chmod(vz::ProfilePath().c_str(), 0444);
  struct stat old {};
  ASSERT_EQ(::stat(vz::ProfilePath().c_str(), &old), 0);
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->m_pTubeNumberEdit->text(), "41");
  for (int tube = 42; tube <= 43; ++tube) {
    ASSERT_TRUE(PressStartAndRecord(frame));
    PressStop(frame);
    EXPECT_EQ(frame->m_pTubeNumberEdit->text(), QString::number(tube));
    EXPECT_EQ(vz::AppProfile().GetInt("PlanConfiguration", "OborNomTrubi", 0), tube);
  }
  Exit(frame);

  struct stat now {};
  ASSERT_EQ(::stat(vz::ProfilePath().c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, old.st_ino);
  EXPECT_EQ(now.st_mode & 07777, 0444u);
  EXPECT_EQ(ReadAll(vz::ProfilePath()), before);
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_NE(messages_.Texts()[0].find(vz::ProfilePath().string()), std::string::npos) << messages_.Texts()[0];
  EXPECT_NE(messages_.Texts()[0].find("только для чтения"), std::string::npos) << messages_.Texts()[0];
}

// The home folder goes while the program runs (a file takes its place, which
// no user can write into): the exit says once that the profile cannot be
// written, and why.
TEST_F(ProfileRunTest, AHomeThatCannotBeWrittenIsReportedAtTheExit) {
  const fs::path home = fs::path(vz::test::TestHome()) / "home-taken";
  const fs::path moved = fs::path(vz::test::TestHome()) / "home-moved";
  // The test's own home, given back whatever happens.
  struct OwnHome {
    fs::path home, moved;
    OwnHome(fs::path h, fs::path m) : home(std::move(h)), moved(std::move(m)) {
      Clear();
      fs::create_directories(home);
      ::setenv("VERLUNRZ_HOME", home.c_str(), 1);
      vz::ResetProfilesForTests();
    }
    ~OwnHome() {
      theApp.DeleteMainFrame();
      Clear();
      ::setenv("VERLUNRZ_HOME", vz::test::TestHome().c_str(), 1);
      vz::ResetProfilesForTests();
    }
    void Clear() {
      std::error_code ec;
      fs::remove_all(home, ec);
      fs::remove_all(moved, ec);
    }
  } own(home, moved);
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  const fs::path profile = vz::ProfilePath();
  fs::rename(home, moved);
  WriteAll(home, "not a folder");
  messages_.Clear();
  Exit(frame);
  size_t aboutProfile = 0;
  for (const std::string& text : messages_.Texts()) {
    if (text.find(profile.string()) == std::string::npos) continue;
    ++aboutProfile;
    EXPECT_NE(text.find("не является папкой"), std::string::npos) << text;
  }
  EXPECT_EQ(aboutProfile, 1u);
  EXPECT_EQ(ReadAll(home), "not a folder");
}

}  // namespace
