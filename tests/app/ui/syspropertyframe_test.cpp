// The settings frame "Программные настройки" as the start-up restores it in
// the main frame on the simulated board: the whole remembered rectangle, the
// message for one that cannot be a place, and the default extension of a
// *.clp saved into a folder whose name has a dot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "settings/settingshooks.h"
#include "settings/ui/syspropertyframe.h"
#include "tests/support/testhome.h"

namespace {

constexpr const char* kCannotRestore = "Невозможно восстановить позицию окна Программные настройки";

class SettingsFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
  }
  void TearDown() override {
    theApp.DeleteMainFrame();
    vz::Hooks().askSaveFileName = nullptr;
  }
  vz::MessageRecorder messages;
};

TEST_F(SettingsFrameTest, StartUpRestoresTheWholeRectangle) {
  struct Case {
    const char* name;
    const char* rectangle;
    bool message;
  };
  const Case cases[] = {
      {"larger than the sheet", "50,40,750,700,", false},
      {"smaller than the sheet", "50,60,70,80,", false},
      {"larger than the client area", "50,60,100050,100060,", false},
      {"without area", "50,60,50,60,", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ASSERT_TRUE(vz::AppProfile().WriteString("SysPropertyFrame", "Rectangle", c.rectangle));
    ASSERT_TRUE(theApp.InitInstance({}));
    CSysPropertyFrame* frame = theApp.m_pMainFrame->m_pSysPropertyFrame;
    ASSERT_NE(frame, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    const std::vector<std::string> texts = messages.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), kCannotRestore), c.message ? 1 : 0);
    const QSize client = theApp.m_pMainFrame->MdiArea()->viewport()->size();
    if (std::string(c.name) == "larger than the client area") {
      // Brought within the main window's client area, as far as the sheet allows.
      EXPECT_EQ(frame->pos(), QPoint(0, 0));
      EXPECT_EQ(frame->size(), client.expandedTo(frame->sizeHint()));
    } else if (!c.message) {
      const bool larger = std::string(c.name) == "larger than the sheet";
      const QPoint at = larger ? QPoint(50, 40) : QPoint(50, 60);
      if (larger) {
        ASSERT_TRUE(QRect(QPoint(0, 0), client).contains(QRect(at, QSize(700, 660)))) << "the case fits the area";
      }
      EXPECT_EQ(frame->pos(), at);
      // The stored size where it is large enough; never smaller than the
      // sheet and its buttons need.
      const QSize stored = larger ? QSize(700, 660) : QSize(20, 20);
      EXPECT_EQ(frame->size(), stored.expandedTo(frame->sizeHint()));
      EXPECT_GE(frame->widget()->width(), frame->widget()->sizeHint().width());
    } else {
      EXPECT_NE(frame->pos(), QPoint(50, 60));
      EXPECT_GT(frame->width(), 0);
    }
    messages.Clear();
    theApp.DeleteMainFrame();
  }
}

TEST_F(SettingsFrameTest, SavedSettingsFileGetsItsExtensionInAFolderWithADot) {
  const std::filesystem::path folder = std::filesystem::path(vz::test::TestHome()) / "settings.d";
  std::filesystem::create_directories(folder);
  struct Case {
    std::string typed;
    std::filesystem::path written;
  };
  const Case cases[] = {
      {(folder / "shift").string(), folder / "shift.clp"},
      {(folder / "shift.old").string(), folder / "shift.old"},
  };
  ASSERT_TRUE(theApp.InitInstance({}));
  CSysPropertyFrame* frame = theApp.m_pMainFrame->m_pSysPropertyFrame;
  ASSERT_NE(frame, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    vz::Hooks().askSaveFileName = [&](const std::string&, const std::string&, const std::string&) { return c.typed; };
    frame->findChild<QPushButton*>("SysParamsSave")->click();
    EXPECT_TRUE(std::filesystem::exists(c.written));
    EXPECT_EQ(std::filesystem::file_size(c.written), 49424u);
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "shift"));
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

}  // namespace
