// The eight layout commands and the *.wpc files, driven through the menu
// commands of the main frame as the program starts it on the simulated board.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "app/userrights.h"
#include "app/windowlayout.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/zazorunwrapper.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/timeunwrapper.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "resources/resource.h"
#include "settings/ui/syspropertyframe.h"
#include "tests/support/testhome.h"

namespace {

namespace fs = std::filesystem;
namespace r = vz::res;

// Takes edges, not a size: rr and b are the first column and row past the rectangle, as in a
// Windows RECT. Q(0, 10, 700, 110) is 700 wide and 100 high, and its QRect::right() is 699, which
// is why right edges are compared with R() - 1 further down.
QRect Q(int l, int t, int rr, int b) { return QRect(l, t, rr - l, b - t); }

// Starts the whole program on an empty profile for each test and answers its file dialogs from a
// member. Tests set answer before the command that asks for a file name and read the filters asked
// for from dialogs. A test that restarts the program must assign frame again, because
// DeleteMainFrame destroys the window it points to.
class WindowLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    // The file has to go and the profiles be reset before InitInstance, which restores windows
    // from the profile. Otherwise the places left by an earlier test would decide what is open
    // here.
    fs::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    ASSERT_TRUE(theApp.InitInstance({}));
    frame = theApp.m_pMainFrame;
    ASSERT_NE(frame, nullptr);
    // A fixed normal size makes R() and B() predictable and leaves the layouts room for their
    // fixed strips of 344, 450 and 510 pixels. The events are processed so that the resize has
    // reached the child widgets before a test measures them.
    frame->showNormal();
    frame->resize(1400, 1000);
    QApplication::processEvents();
    // Stands in for the modal dialog, which would wait for a user. It records the direction and
    // the filter, then returns answer as the chosen path; an empty answer counts as a cancelled
    // dialog.
    vz::DisplayHost::SetFileDialogHook([this](bool save, const std::string& filter) {
      dialogs.push_back(std::string(save ? "save " : "open ") + filter);
      return answer;
    });
  }
  void TearDown() override {
    // The hook captured this fixture, so it is removed before the fixture is destroyed.
    vz::DisplayHost::SetFileDialogHook(nullptr);
    theApp.DeleteMainFrame();
  }
  // Goes through the menu action as a user would, so a missing or disabled command fails here. A
  // failed ASSERT leaves only this function and the calling test runs on.
  void Run(int command) {
    // Brings the enabled states up to date first; the check below would otherwise see those from
    // before the last window was opened or closed.
    frame->UpdateCommandUI();
    QAction* action = frame->CommandAction(command);
    ASSERT_NE(action, nullptr) << command;
    ASSERT_TRUE(action->isEnabled()) << command;
    action->trigger();
    QApplication::processEvents();
  }
  // The client rectangle: the main window below its menu bar.
  int R() const { return frame->width(); }
  int B() const { return frame->height() - frame->menuBar()->height(); }

  CMainFrame* frame = nullptr;
  vz::MessageRecorder messages;
  std::vector<std::string> dialogs;
  std::string answer;
};

// The commands run as one chain, and several expectations depend on what the command before left
// open, so the order of the blocks matters.
TEST_F(WindowLayouts, EachCommandPlacesOpensAndClosesItsWindows) {
  // The fresh profile's start: settings frame, plane 1 and the time sweep.
  ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  ASSERT_TRUE(frame->m_pSysPropertyFrame->isVisible());
  // The cast drops the fraction: with B() at 975, 927.5 becomes 927. H / 2 is then 463, so the
  // upper row is 463 high and the lower one 464, with no gap between them.
  const int H = static_cast<int>(B() - 47.5);

  Run(r::ID_LAYOUT_FOUR_PLANES);
  // Checked for all four before any geometry is read, since a plane that did not open is a null
  // pointer.
  for (int n = 1; n <= 4; ++n) ASSERT_NE(frame->m_pCexUnwrapper[n], nullptr) << n;
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->geometry(), Q(0, 0, R() / 2, H / 2));
  EXPECT_EQ(frame->m_pCexUnwrapper[2]->geometry(), Q(R() / 2, 0, R(), H / 2));
  EXPECT_EQ(frame->m_pCexUnwrapper[3]->geometry(), Q(0, H / 2, R() / 2, H));
  EXPECT_EQ(frame->m_pCexUnwrapper[4]->geometry(), Q(R() / 2, H / 2, R(), H));
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(frame->m_pCexUnwrapper[n]->isVisible()) << n;
  // A closed window shows as a null pointer in the main frame, while the settings frame stays
  // allocated and is only hidden. The two are therefore tested differently throughout.
  EXPECT_EQ(frame->m_pTimeUnwrapper, nullptr);
  EXPECT_FALSE(frame->m_pSysPropertyFrame->isVisible()) << "hidden, not destroyed";

  Run(r::ID_LAYOUT_TWO_PLANES_AND_SETTINGS);
  EXPECT_TRUE(frame->m_pSysPropertyFrame->isVisible());
  // Only the top and right edges are fixed here. The frame may be wider than its 344 pixel column,
  // because it grows to what its pages need.
  EXPECT_EQ(frame->m_pSysPropertyFrame->geometry().top(), 0);
  EXPECT_EQ(frame->m_pSysPropertyFrame->geometry().right(), R() - 1);
  // The planes stop 344 pixels short of the right edge to leave the settings column: in a window
  // 1400 wide they are 1056 wide.
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->geometry(), Q(0, 0, R() - 344, H / 2));
  EXPECT_EQ(frame->m_pCexUnwrapper[2]->geometry(), Q(0, H / 2, R() - 344, H));
  EXPECT_EQ(frame->m_pCexUnwrapper[3], nullptr);
  EXPECT_EQ(frame->m_pCexUnwrapper[4], nullptr);

  Run(r::ID_LAYOUT_SWEEP_PLANE_SETTINGS);
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  EXPECT_TRUE(frame->m_pTimeUnwrapper->isVisible());
  EXPECT_EQ(frame->m_pTimeUnwrapper->geometry(), Q(0, 0, R() - 344, H / 2));
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->geometry(), Q(0, H / 2, R() - 344, H));
  // Plane 2 is still open from the previous command, and this layout leaves it alone. The next one
  // does close it.
  EXPECT_NE(frame->m_pCexUnwrapper[2], nullptr) << "only the fragment is closed";

  Run(r::ID_LAYOUT_PLANE_AND_SETTINGS);
  EXPECT_EQ(frame->m_pTimeUnwrapper, nullptr);
  EXPECT_EQ(frame->m_pCexUnwrapper[2], nullptr);
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->geometry(), Q(0, 0, R() - 344, H));

  Run(r::ID_LAYOUT_SWEEP_FRAGMENT_PLANE);
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  EXPECT_EQ(frame->m_pTimeUnwrapper->geometry(), Q(0, 0, R(), H / 2));
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->geometry(), Q(R() / 2, H / 2, R(), H));
  EXPECT_FALSE(frame->m_pSysPropertyFrame->isVisible());

  // The calibration layout works from B() - 83 and gives its lower strip 450 pixels. With B() at
  // 975, Hc is 892 and the sweep is 442 high.
  const int Hc = B() - 83;
  Run(r::ID_LAYOUT_CALIBRATION);
  EXPECT_TRUE(frame->m_pSysPropertyFrame->isVisible());
  // An upper bound, not an equality: the frame may start higher than the strip when its pages need
  // more than 450 pixels of height.
  EXPECT_LE(frame->m_pSysPropertyFrame->geometry().top(), Hc - 450) << "grown to what its pages need";
  EXPECT_EQ(frame->m_pSysPropertyFrame->geometry().right(), R() - 1);
  EXPECT_EQ(frame->m_pTimeUnwrapper->geometry(), Q(0, 0, R(), Hc - 450));
  // Plane 1 is 854 - 344 = 510 pixels wide and ends where the 344 pixel settings column begins.
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->geometry(), Q(R() - 854, Hc - 450, R() - 344, Hc));

  Run(r::ID_LAYOUT_CONTROL);
  EXPECT_EQ(frame->m_pTimeUnwrapper->geometry(), Q(0, 0, R(), B() - 80));
  EXPECT_EQ(frame->m_pCexUnwrapper[1], nullptr);
  EXPECT_FALSE(frame->m_pSysPropertyFrame->isVisible());

  // 32827 with the time sweep open only closes the others: it keeps its size.
  frame->ToggleComplexPlane(3);
  // Taken after plane 3 was toggled open, so that the command has a window to close and any change
  // to the sweep is its own doing.
  const QRect before = frame->m_pTimeUnwrapper->geometry();
  Run(r::ID_LAYOUT_TIME_SWEEP);
  EXPECT_EQ(frame->m_pTimeUnwrapper->geometry(), before);
  EXPECT_FALSE(frame->m_pTimeUnwrapper->isMaximized());
  EXPECT_EQ(frame->m_pCexUnwrapper[3], nullptr);
  // ... and opens it maximised when it is closed.
  Run(r::ID_LAYOUT_FOUR_PLANES);
  Run(r::ID_LAYOUT_TIME_SWEEP);
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  EXPECT_TRUE(frame->m_pTimeUnwrapper->isMaximized());
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(frame->m_pCexUnwrapper[n], nullptr) << n;
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

// The bar chart and the gap window open at "Выход" come back shown at the
// next start, as the window that was open.
TEST_F(WindowLayouts, TheBarChartAndTheGapWindowOpenAtExitComeBackShown) {
  frame->OnCommand(r::ID_BAR_CHART);
  frame->OnCommand(r::ID_GAP);
  QApplication::processEvents();
  ASSERT_NE(frame->m_pColumnUnwrapper, nullptr);
  ASSERT_NE(frame->m_pZazorUnwrapper, nullptr);
  ASSERT_TRUE(frame->m_pColumnUnwrapper->isVisible());
  ASSERT_TRUE(frame->m_pZazorUnwrapper->isVisible());
  // The exit command runs while the windows are still open, so their open state can be recorded.
  // Only then is the main frame deleted and the profile read afresh.
  frame->OnCommand(r::ID_APP_EXIT_VERLUN);
  theApp.DeleteMainFrame();
  vz::ResetProfilesForTests();
  vz::ProfileFile& p = vz::AppProfile();
  // The default of -1 differs from both states, so a key that was never written fails too instead
  // of passing for a stored value.
  EXPECT_EQ(p.GetInt("MainFrame", "ColumnUwOpened", -1), 1);
  EXPECT_EQ(p.GetInt("MainFrame", "ZazorUwOpened", -1), 1);
  EXPECT_EQ(p.GetInt("ColumnUnwrapper", "WinState", -1), 1);
  EXPECT_EQ(p.GetInt("ZazorUnwrapper", "WinState", -1), 1);

  ASSERT_TRUE(theApp.InitInstance({}));
  // The member still points to the frame deleted above, so it is set to the new one before use.
  frame = theApp.m_pMainFrame;
  ASSERT_NE(frame, nullptr);
  frame->showNormal();
  QApplication::processEvents();
  ASSERT_NE(frame->m_pColumnUnwrapper, nullptr);
  ASSERT_NE(frame->m_pZazorUnwrapper, nullptr);
  EXPECT_TRUE(frame->m_pColumnUnwrapper->isVisible());
  EXPECT_TRUE(frame->m_pZazorUnwrapper->isVisible());
  // One command closes each, as for any open window.
  frame->OnCommand(r::ID_BAR_CHART);
  frame->OnCommand(r::ID_GAP);
  EXPECT_EQ(frame->m_pColumnUnwrapper, nullptr);
  EXPECT_EQ(frame->m_pZazorUnwrapper, nullptr);
}

// "Калибровка" gives the settings frame at least the size its pages need,
// inside the main window: every tab and the OK and "Отмена" buttons can be
// reached. The other windows keep the places of the layout.
TEST_F(WindowLayouts, TheCalibrationLayoutLeavesTheSettingsFrameTheSizeItsPagesNeed) {
  const int Hc = B() - 83;
  Run(r::ID_LAYOUT_CALIBRATION);
  CSysPropertyFrame* settings = frame->m_pSysPropertyFrame;
  ASSERT_TRUE(settings->isVisible());
  const QSize need = settings->sizeHint();
  // Guards the test itself: if the pages fitted into 344 pixels, the checks below would pass
  // without the frame ever having grown.
  ASSERT_GT(need.width(), 344) << "the layout's own width is too small";
  EXPECT_GE(settings->width(), need.width());
  // The height is capped at Hc, as pages that need more than the layout's height cannot get it
  // inside the main window.
  EXPECT_GE(settings->height(), std::min(need.height(), Hc));
  const QRect area = frame->MdiArea()->viewport()->rect();
  EXPECT_TRUE(area.contains(settings->geometry()))
      << "inside the main window: " << settings->geometry().x() << "," << settings->geometry().y() << " "
      << settings->width() << "x" << settings->height() << " in " << area.width() << "x" << area.height();
  EXPECT_EQ(settings->geometry().right(), R() - 1) << "at the layout's right edge";
  std::vector<QWidget*> parts;
  for (QTabBar* tabs : settings->findChildren<QTabBar*>()) parts.push_back(tabs);
  // Buttons on tab pages that are not in front are not visible and are left out; only what can be
  // seen now has to lie within the frame.
  for (QPushButton* b : settings->findChildren<QPushButton*>())
    if (b->isVisible()) parts.push_back(b);
  ASSERT_FALSE(parts.empty());
  for (QWidget* part : parts) {
    SCOPED_TRACE(part->metaObject()->className() + (" " + part->objectName().toStdString()));
    // The parts are nested at different depths, so each position is converted to the frame's own
    // coordinates, where rect() starts at 0,0.
    const QRect inFrame(part->mapTo(settings, QPoint(0, 0)), part->size());
    EXPECT_TRUE(settings->rect().contains(inFrame));
  }
  // A tab bar can lie inside the frame and still have tabs scrolled out of it, so each tab is also
  // checked against its bar.
  for (QTabBar* tabs : settings->findChildren<QTabBar*>())
    for (int i = 0; i < tabs->count(); ++i)
      EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(i))) << tabs->tabText(i).toStdString();
  EXPECT_EQ(frame->m_pTimeUnwrapper->geometry(), Q(0, 0, R(), Hc - 450));
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->geometry(), Q(R() - 854, Hc - 450, R() - 344, Hc));
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// vector, which the caller's size check then reports.
std::vector<char> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Saves a layout, checks the record number by number, loads it over another arrangement, and then
// tries a hidden settings frame, a short file, a path that cannot be written and a cancelled
// dialog. Each step starts from the windows the previous one left.
TEST_F(WindowLayouts, ALayoutFileRoundTripsAndAShortOneIsRefused) {
  Run(r::ID_LAYOUT_SWEEP_PLANE_SETTINGS);
  // Places that no layout command produces, with eight different numbers, so that swapped fields
  // or windows would show up in the record.
  frame->m_pCexUnwrapper[1]->setGeometry(QRect(20, 30, 520, 300));
  frame->m_pTimeUnwrapper->setGeometry(QRect(5, 6, 700, 200));
  QApplication::processEvents();
  const QRect settings = frame->m_pSysPropertyFrame->geometry();
  answer = (fs::path(vz::test::TestHome()) / "layout.wpc").string();
  Run(r::ID_SAVE_LAYOUT);
  ASSERT_EQ(dialogs.back(), "save VERLUN Data Files (*.wpc)|*.wpc||");
  const std::vector<char> bytes = ReadAll(answer);
  // The record is 35 values of 4 bytes, which makes 140.
  ASSERT_EQ(bytes.size(), 140u);
  int32_t v[35];
  std::memcpy(v, bytes.data(), sizeof v);
  // Rectangles are stored as left, top, right, bottom with the last two exclusive: the sweep at
  // 5,6 sized 700 x 200 gives 5 + 700 = 705 and 6 + 200 = 206.
  EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{5, 6, 705, 206}));     // time sweep
  EXPECT_EQ(std::vector<int32_t>(v + 4, v + 8), (std::vector<int32_t>{20, 30, 540, 330}));  // plane 1
  EXPECT_EQ(std::vector<int32_t>(v + 8, v + 12), (std::vector<int32_t>{0, 0, 0, 0}));   // no fragment
  // Built from left plus width because QRect::right() is one less than the stored edge.
  EXPECT_EQ(std::vector<int32_t>(v + 12, v + 16),
            (std::vector<int32_t>{settings.left(), settings.top(), settings.left() + settings.width(),
                                  settings.top() + settings.height()}));
  // Twelve zeros up to index 27, then the states from index 28 in the order of the rectangles:
  // sweep 1, plane 1 1, fragment 0, settings frame 1.
  EXPECT_EQ(std::vector<int32_t>(v + 16, v + 35),
            (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0}));

  // Another arrangement, then the file brings the saved one back.
  Run(r::ID_LAYOUT_FOUR_PLANES);
  ASSERT_EQ(frame->m_pTimeUnwrapper, nullptr);
  // answer still names the file saved above, so this reads back the same record.
  Run(r::ID_LOAD_LAYOUT);
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  EXPECT_EQ(frame->m_pTimeUnwrapper->geometry(), QRect(5, 6, 700, 200));
  EXPECT_TRUE(frame->m_pTimeUnwrapper->isVisible());
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->geometry(), QRect(20, 30, 520, 300));
  EXPECT_TRUE(frame->m_pSysPropertyFrame->isVisible());
  EXPECT_EQ(frame->m_pSysPropertyFrame->geometry(), settings);
  EXPECT_NE(frame->m_pCexUnwrapper[2], nullptr) << "planes 2 to 4 are not part of a layout";

  // A record whose settings-frame state is 0 hides the frame but keeps it.
  WindowLayout hidden;
  std::memcpy(&hidden, bytes.data(), sizeof hidden);
  hidden.SettingsShow = 0;
  hidden.Cex1Show = 0;
  // Kept to show that hiding leaves the same object in place, whereas plane 1, also set to 0, is
  // closed and its pointer cleared.
  CSysPropertyFrame* settingsFrame = frame->m_pSysPropertyFrame;
  frame->ApplyWindowLayout(hidden);
  EXPECT_EQ(frame->m_pSysPropertyFrame, settingsFrame);
  EXPECT_FALSE(settingsFrame->isVisible());
  EXPECT_EQ(frame->m_pCexUnwrapper[1], nullptr);

  // A short file changes nothing and says why.
  {
    std::ofstream out(answer, std::ios::binary | std::ios::trunc);
    // One byte less than a whole record.
    out.write(bytes.data(), 139);
  }
  const QRect sweep = frame->m_pTimeUnwrapper->geometry();
  Run(r::ID_LOAD_LAYOUT);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("139 байт вместо 140"), std::string::npos) << messages.Texts()[0];
  EXPECT_EQ(frame->m_pTimeUnwrapper->geometry(), sweep);
  // Plane 1 was closed by the step before, and the shortened file still holds its state of 1. Its
  // staying closed shows that no part of the record was applied.
  EXPECT_EQ(frame->m_pCexUnwrapper[1], nullptr);

  // Saving where no file can be made keeps the old file and says so.
  messages.Clear();
  const fs::path blocker = fs::path(vz::test::TestHome()) / "blocker";
  // The temporary stream closes at the end of the statement, leaving an ordinary file. A path
  // below it cannot be created, whatever the user's permissions.
  std::ofstream(blocker) << "a file where the folder would be";
  answer = (blocker / "layout.wpc").string();
  Run(r::ID_SAVE_LAYOUT);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Невозможно сохранить данные в файл."}));
  // A cancelled dialog does nothing.
  messages.Clear();
  answer.clear();
  Run(r::ID_LOAD_LAYOUT);
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_NE(frame->m_pTimeUnwrapper, nullptr);
}

}  // namespace

namespace {

// The rectangles of the six windows of a layout record: huge ones and ones
// that lie entirely off the client area.
WindowLayout FarLayout() {
  // The numbers also strain the arithmetic. The gap rectangle runs from the smallest to the
  // largest int32_t, so its height of 4294967295 does not fit into 32 bits; the smallest value is
  // written as -2147483647 - 1 because 2147483648 is not an int literal.
  WindowLayout l;
  auto set = [](int32_t (&r)[4], int32_t a, int32_t b, int32_t c, int32_t d) { r[0] = a, r[1] = b, r[2] = c, r[3] = d; };
  set(l.TimeSweepRect, 0, 0, 100000, 100000);
  set(l.Cex1Rect, 50000, 60000, 50600, 60400);
  set(l.FragmentRect, -100000, 20, 0, 100000);
  set(l.SettingsRect, -90000, -90000, -89300, -89400);
  set(l.BarChartRect, 2000000000, 2000000000, 2147483647, 2147483647);
  set(l.GapRect, 10, -2147483647 - 1, 160, 2147483647);
  // All six are marked as shown, since the check that follows needs every window open.
  l.TimeSweepShow = l.Cex1Show = l.FragmentShow = l.SettingsShow = l.BarChartShow = l.GapShow = 1;
  return l;
}

// A stored rectangle of 100000 x 100000, or one off the client area, from a
// *.wpc, a *.cfg or the profile at start-up, is brought within the main
// window's client area, and each window draws its picture there.
TEST_F(WindowLayouts, StoredRectanglesAreBroughtWithinTheClientArea) {
  // Captures the fixture and not the frame, so after the restart further down it looks at the new
  // main frame. A failed ASSERT inside leaves only the lambda.
  auto expectWithin = [this](const char* from) {
    SCOPED_TRACE(from);
    const QRect client(QPoint(0, 0), frame->MdiArea()->viewport()->size());
    ASSERT_FALSE(client.isEmpty());
    const std::pair<QWidget*, const char*> windows[] = {
        {frame->m_pTimeUnwrapper, "time sweep"},  {frame->m_pCexUnwrapper[1], "complex plane 1"},
        {frame->m_pFragmentUnwrapper, "fragment"}, {frame->m_pSysPropertyFrame, "settings frame"},
        {frame->m_pColumnUnwrapper, "bar chart"}, {frame->m_pZazorUnwrapper, "gap display"}};
    for (const auto& [w, name] : windows) {
      ASSERT_NE(w, nullptr) << name;
      EXPECT_TRUE(w->isVisible()) << name;
      const QRect g = w->geometry();
      EXPECT_TRUE(client.contains(g)) << name << " at " << g.x() << "," << g.y() << " " << g.width() << "x"
                                      << g.height() << " in " << client.width() << "x" << client.height();
    }
    QApplication::processEvents();
    EXPECT_FALSE(frame->m_pTimeUnwrapper->Canvas().isNull());
    // The picture must have been drawn for the size after the correction, not for the stored one.
    EXPECT_EQ(frame->m_pTimeUnwrapper->Canvas().size(), frame->m_pTimeUnwrapper->Client()->size());
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  };

  // A *.wpc file.
  const WindowLayout far = FarLayout();
  answer = (fs::path(vz::test::TestHome()) / "far.wpc").string();
  // The record is written as raw bytes, and the temporary stream closes the file before the
  // command below opens it.
  std::ofstream(answer, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(&far), sizeof far);
  Run(r::ID_LOAD_LAYOUT);
  expectWithin("*.wpc");

  // A *.cfg file: one saved here, its layout record replaced; loading
  // settings is an administrator's.
  frame->SetUserRights(vz::JoinGroupList({"dk904-admins"}));
  // Closes the fragment and moves the sweep, plane 1 and the settings frame, so the next check
  // cannot pass on places left over from the *.wpc.
  Run(r::ID_LAYOUT_SWEEP_PLANE_SETTINGS);
  answer = (fs::path(vz::test::TestHome()) / "far.cfg").string();
  Run(r::ID_SAVE_SETTINGS);
  {
    // Opened for reading and writing without truncation, so that everything except the layout
    // record stays as the program saved it.
    std::fstream cfg(answer, std::ios::binary | std::ios::in | std::ios::out);
    cfg.seekp(53584);
    cfg.write(reinterpret_cast<const char*>(&far), sizeof far);
  }
  // 53584 + 140 = 53724: the layout is the last record of the file, and the patch has replaced it
  // without making the file longer.
  ASSERT_EQ(fs::file_size(answer), 53724u);
  Run(r::ID_LOAD_SETTINGS);
  expectWithin("*.cfg");

  // The profile at start-up.
  theApp.DeleteMainFrame();
  std::error_code ec;
  // Done after the old main frame is gone, so nothing it stores while closing can end up in the
  // profile prepared here.
  fs::remove(vz::ProfilePath(), ec);
  vz::ResetProfilesForTests();
  vz::ProfileFile& p = vz::AppProfile();
  const std::pair<const char*, const int32_t*> sections[] = {
      {"TimeUnwrapper", far.TimeSweepRect},    {"CexUnwrapper 1", far.Cex1Rect},
      {"FragmentUnwrapper", far.FragmentRect}, {"SysPropertyFrame", far.SettingsRect},
      {"ColumnUnwrapper", far.BarChartRect},   {"ZazorUnwrapper", far.GapRect}};
  // r here is the stored rectangle and hides the namespace alias of the same name inside the loop.
  for (const auto& [section, r] : sections) {
    vz::WriteProfileRect(vz::Rect{r[0], r[1], r[2], r[3]}, section, "Rectangle");
    ASSERT_TRUE(p.WriteInt(section, "WinState", 1));
  }
  // Only these three need an opened flag. The settings frame, plane 1 and the time sweep come up
  // with a fresh profile anyway.
  for (const char* key : {"FragmentUwOpened", "ColumnUwOpened", "ZazorUwOpened"}) ASSERT_TRUE(p.WriteInt("MainFrame", key, 1));
  ASSERT_TRUE(theApp.InitInstance({}));
  frame = theApp.m_pMainFrame;
  expectWithin("the profile");
}

// A window made larger than any canvas can be draws nothing and says so
// once, naming itself; given a size it can draw again, it does.
TEST_F(WindowLayouts, AWindowWithoutACanvasDrawsNothingAndSaysSoOnce) {
  // A fresh start shows only the sweep and plane 1 of the five windows tested, so the other three
  // are opened first.
  frame->OnFragment();
  frame->OnGap();
  frame->OnBarChart();
  struct Window {
    QMdiSubWindow* w;
    // The lambdas below spell out their return type for this reference. Without it they would
    // return a copy of the image, and the reference would outlive it.
    std::function<const QImage&()> canvas;
    std::function<void()> redraw;
  } windows[] = {
      {frame->m_pTimeUnwrapper, [&]() -> const QImage& { return frame->m_pTimeUnwrapper->Canvas(); },
       [&] { frame->m_pTimeUnwrapper->RedrawNow(); }},
      {frame->m_pCexUnwrapper[1], [&]() -> const QImage& { return frame->m_pCexUnwrapper[1]->Canvas(); },
       [&] { frame->RedrawUnwrappers(1, 0); }},
      {frame->m_pFragmentUnwrapper, [&]() -> const QImage& { return frame->m_pFragmentUnwrapper->Canvas(); },
       [&] { frame->m_pFragmentUnwrapper->RedrawNow(); }},
      {frame->m_pColumnUnwrapper, [&]() -> const QImage& { return frame->m_pColumnUnwrapper->Canvas(); },
       [&] { frame->m_pColumnUnwrapper->RedrawNow(false); }},
      {frame->m_pZazorUnwrapper, [&]() -> const QImage& { return frame->m_pZazorUnwrapper->Canvas(); },
       [&] { frame->m_pZazorUnwrapper->RedrawNow(); }},
  };
  for (const Window& c : windows) {
    ASSERT_NE(c.w, nullptr);
    SCOPED_TRACE(c.w->windowTitle().toStdString());
    // Cleared for each window, so the count of one below belongs to this window alone.
    messages.Clear();
    c.w->showNormal();
    c.w->setGeometry(0, 0, 100000, 100000);
    QApplication::processEvents();
    c.redraw();
    // A second size that is also too large: the window has a new reason to draw and fails again,
    // yet must not repeat its message.
    c.w->setGeometry(0, 0, 100000, 90000);
    QApplication::processEvents();
    c.redraw();
    QApplication::processEvents();
    EXPECT_TRUE(c.canvas().isNull());
    ASSERT_EQ(messages.Texts().size(), 1u);
    // The message must carry the window's title, or the user could not tell which of the open
    // windows stayed empty.
    EXPECT_NE(messages.Texts()[0].find(c.w->windowTitle().toStdString()), std::string::npos) << messages.Texts()[0];
    c.w->setGeometry(10, 10, 600, 400);
    QApplication::processEvents();
    c.redraw();
    EXPECT_FALSE(c.canvas().isNull());
    // Recovery is silent: the count is still the one message from the failed drawing.
    EXPECT_EQ(messages.Texts().size(), 1u);
  }
}

}  // namespace
