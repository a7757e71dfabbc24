// The main frame's display-window management: toggles, redraw by kind,
// clearing, the hardware set-up again, conversions and file dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <memory>
#include <thread>

#include "app/ui/mainfrm.h"
#include "platform/ui/statuslabel.h"
#include "app/serialthread.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/beep.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "processing/processedblock.h"
#include "settings/sysconfiguration.h"
#include "tests/displays/ui/framesheet_fixture.h"

namespace {

using vz::DisplayHost;

// Each test drives the real frame and replaces the service hooks it needs; SetUp starts them from
// an empty set, so a hook a test leaves alone is unset except for the two filled here.
// Expectations then read the frame's plane pointers, the sheet's live record or the painted
// canvas.
class WindowManagement : public FrameWithSheet {
 protected:
  void SetUp() override {
    FrameWithSheet::SetUp();
    if (HasFatalFailure()) return;
    // The channel goes into the pages before the gather, which would otherwise collect the
    // settings without it.
    sheet->Pages().CexWindows[0].MainChannel = 1;
    sheet->GatherDisplaySettings();
    auto& h = vz::DisplayHooks();
    h = vz::DisplayServices{};
    h.getSysConfig = [](SysConfiguration& c) { c = SysConfiguration{}; return true; };
    // Capturing this makes the hook read mainChannels at call time, so a test can change the count
    // after SetUp. With the default 15, kind 0 gives 31, kind 1 gives 16 and other kinds give 15.
    h.channelCount = [this](int kind) { return kind == 0 ? 31 : (kind == 1 ? mainChannels + 1 : mainChannels); };
  }
  void TearDown() override {
    FrameWithSheet::TearDown();
    DisplayHost::SetFileDialogHook(nullptr);
  }
  // Toggles plane n, so it must be closed beforehand: a second call for the same n would close it
  // and return null. The fixed 600 by 449 client makes the pixel positions used by the tests
  // repeatable, and events are processed so that the new size is in effect before the redraw.
  CCexUnwrapper* Open(int n) {
    vz::AppProfile().WriteInt("CexUnwrapper " + std::to_string(n), "WinState", 1);
    frame->ToggleComplexPlane(n);
    CCexUnwrapper* p = frame->m_pCexUnwrapper[n];
    if (p) {
      p->Client()->setFixedSize(600, 449);
      QApplication::processEvents();
      p->RedrawPlot();
    }
    return p;
  }

  int mainChannels = 15;
};

TEST_F(WindowManagement, EachPlaneTogglesAndSavesItsStateOnTheWay) {
  frame->OnComplexPlane1();
  ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
  EXPECT_FALSE(frame->m_pCexUnwrapper[1]->isHidden());  // shown, also without a "WinState"
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->m_nNumber, 1);
  frame->OnComplexPlane3();
  EXPECT_EQ(frame->m_pCexUnwrapper[3]->m_nNumber, 3);
  // The second call on an open plane closes it, which leaves a null pointer and the saved window
  // state in the profile.
  frame->OnComplexPlane1();
  EXPECT_EQ(frame->m_pCexUnwrapper[1], nullptr);
  EXPECT_TRUE(vz::AppProfile().HasKey("CexUnwrapper 1", "Rectangle"));
  EXPECT_EQ(vz::AppProfile().GetInt("CexUnwrapper 1", "WinState", 0), 1);
  EXPECT_FALSE(vz::AppProfile().HasKey("CexUnwrapper 2", "Rectangle"));
  frame->OnComplexPlane3();
  EXPECT_EQ(frame->m_pCexUnwrapper[3], nullptr);
  // Opened while acquiring, a plane starts from a clear.
  frame->m_bAcquiring = 1;
  frame->OnComplexPlane2();
  EXPECT_EQ(frame->m_pCexUnwrapper[2]->m_bClearRequest, 1);
  EXPECT_EQ(frame->m_nActiveCex, 2);
  frame->m_bAcquiring = 0;
}

TEST_F(WindowManagement, RedrawByKindPaintsOnlyTheWindowsNamed) {
  CCexUnwrapper* p1 = Open(1);
  CCexUnwrapper* p2 = Open(2);
  ASSERT_TRUE(p1 && p2);
  struct Case {
    int kind;
    bool plane1, plane2;
  };
  // Kinds 0 and 1 both repaint plane 1, and kind 2 repaints plane 2. Kind 3 paints neither of the
  // two open planes, and nor do 5 and 7.
  const Case cases[] = {{0, true, false}, {1, true, false}, {2, false, true}, {3, false, false},
                        {5, false, false}, {7, false, false}};
  for (const Case& c : cases) {
    // White serves as the marker: a redraw leaves another colour at (10, 100), while an untouched
    // canvas still reads opaque white, 0xFFFFFFFF. Refilling for each case keeps an earlier redraw
    // from counting.
    p1->Canvas().fill(Qt::white);
    p2->Canvas().fill(Qt::white);
    frame->RedrawUnwrappers(c.kind, 0);
    EXPECT_EQ(p1->Canvas().pixel(10, 100) != 0xFFFFFFFF, c.plane1) << c.kind;
    EXPECT_EQ(p2->Canvas().pixel(10, 100) != 0xFFFFFFFF, c.plane2) << c.kind;
  }
}

TEST_F(WindowManagement, ClearAllClearsPlaneOneOnly) {
  CCexUnwrapper* p1 = Open(1);
  CCexUnwrapper* p2 = Open(2);
  // Both flags are zeroed after opening, so a 1 found later can come only from the clear command.
  p1->m_bClearRequest = 0;
  p2->m_bClearRequest = 0;
  frame->OnClearAllWindows();
  EXPECT_EQ(p1->m_bClearRequest, 1);
  EXPECT_EQ(p2->m_bClearRequest, 0);
}

TEST_F(WindowManagement, HardwareSettingsWithoutMainChannelsClosesThePlanes) {
  Open(1);
  Open(4);
  // All sixteen traces start at {1, 1} so that the reset range shows: trace 0 must end as {1, 0},
  // traces 1 to 6 as {0, 0}, and trace 7 must keep its X.
  for (int k = 0; k < 16; ++k) sheet->LiveRecord().TimeFragment.ActiveTraces[k] = {1, 1};
  sheet->LiveRecord().CexWindows[2].MainChannel = 5;
  int sheetRuns = 0, closes = 0;
  auto& h = vz::DisplayHooks();
  h.runHardwareSheet = [&] { ++sheetRuns; };
  h.stopAndCloseBoard = [&] { ++closes; };
  h.initBoard = [] { return true; };
  frame->m_bBoardInit2 = 1;
  mainChannels = 0;
  frame->OnHardwareSettings();
  EXPECT_EQ(sheetRuns, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(frame->m_bBoardStopped, 1);
  EXPECT_EQ(frame->m_bBoardInit, 1);
  EXPECT_EQ(frame->m_bBoardInit2, 1);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(frame->m_pCexUnwrapper[n], nullptr) << n;
  const UnwDisplayConfig& r = sheet->LiveRecord();
  for (const CexWindowSettings& w : r.CexWindows) EXPECT_EQ(w.MainChannel, 0);
  EXPECT_EQ(r.TimeFragment.ActiveTraces[0].X, 1);
  EXPECT_EQ(r.TimeFragment.ActiveTraces[0].Y, 0);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(r.TimeFragment.ActiveTraces[k].X + r.TimeFragment.ActiveTraces[k].Y, 0) << k;
  EXPECT_EQ(r.TimeFragment.ActiveTraces[7].X, 1);
}

TEST_F(WindowManagement, AFailedSetUpLeavesTheDisplays) {
  Open(1);
  sheet->LiveRecord().CexWindows[0].MainChannel = 3;
  auto& h = vz::DisplayHooks();
  h.runHardwareSheet = [] {};
  // The set-up fails although the channel count is 0, so the open plane and channel 3 must
  // survive; closing planes depends on a successful initialisation.
  h.initBoard = [] { return false; };
  mainChannels = 0;
  frame->OnHardwareSettings();
  EXPECT_EQ(frame->m_bBoardInit, 0);
  EXPECT_EQ(frame->m_bBoardInit2, 0);
  EXPECT_NE(frame->m_pCexUnwrapper[1], nullptr);
  EXPECT_EQ(sheet->LiveRecord().CexWindows[0].MainChannel, 3);
}

TEST_F(WindowManagement, ADefectOnPlaneOneRaisesTheRedIndication) {
  ASSERT_NE(frame->m_pIndicatorThread, nullptr);
  CCexUnwrapper* plane = Open(1);
  sheet->LiveRecord().CexWindows[0].MainChannel = 1;
  auto& h = vz::DisplayHooks();
  h.getSysConfig = [](SysConfiguration& c) {
    c = SysConfiguration{};
    c.Porogi.PrPorogVkl = 1;
    c.Porogi.PrPorogX = 100;
    c.Porogi.PrPorogX2 = 500;  // 3276.8 counts
    c.Porogi.bVklSignalize = 1;
    return true;
  };
  // The indication goes through the frame's own indicator worker.
  h.waitIndicator = nullptr;
  h.startOutputs = nullptr;
  auto block = std::make_unique<ProcessedBlock>();
  // The hook copies the block at each call, so filling it between the two notifications changes
  // what the plane reads.
  h.getLastBlock = [&](ProcessedBlock& b) { std::memcpy(&b, block.get(), sizeof b); };
  plane->NotifyNewData();  // clears
  block->count = 3;
  // A frame takes 48 values, 16 channels of 3, so this writes indexes 0, 48 and 96. The 4000 lies
  // above the 3276.8 count threshold.
  for (int i = 0; i < 3; ++i) block->values[i * 48] = 4000;
  // The red lasts as long as the beep: here the beep lasts until the red
  // has been seen (10 s at most), so that a busy machine cannot take both
  // the red and the white after it between two looks.
  auto seen = std::make_shared<std::atomic<bool>>(false);
  // The handler holds its own share of the flag, since it may run on the worker after this scope's
  // copy is gone. The previous handler is kept for restoring at the end.
  const vz::BeepHandler beep = vz::SetBeepHandler([seen](uint32_t, uint32_t) {
    for (int i = 0; i < 1000 && !seen->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  plane->NotifyNewData();
  // Up to 10 s: a busy machine can hold the worker back.
  for (int i = 0; i < 1000 && !seen->load(); ++i) {
    // Events are pumped here because the test occupies the GUI thread, and work queued to it would
    // otherwise not run.
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (frame->m_pStatusLabel->BkColor() == QColor(255, 0, 0)) seen->store(true);
  }
  EXPECT_TRUE(seen->load());
  vz::SetBeepHandler(beep);
}

TEST_F(WindowManagement, ConversionsAndTheNewestPoint) {
  EXPECT_EQ(frame->DiapazonToScale(9), 1000);
  EXPECT_EQ(frame->DiapazonToScale(10), 10);
  EXPECT_EQ(frame->ScreenToPlane(QPoint(10, 10), 1), QPoint(0, 0));  // not open
  Open(1);
  frame->m_pDiapazonCombo->setCurrentIndex(0);
  // Pixel (300, 229) is the plane's origin for the 600 by 449 client. In the first range 398
  // pixels to the right make 65536 counts, about 164.7 per pixel; x = 698 lies beyond the client,
  // so the conversion does not clip.
  EXPECT_EQ(frame->ScreenToPlane(QPoint(300, 229), 1), QPoint(0, 0));
  EXPECT_EQ(frame->ScreenToPlane(QPoint(300 + 398, 229), 1), QPoint(65536, 0));
  // Planes are numbered 1 to 4, so 0 and 5 yield the origin.
  EXPECT_EQ(frame->ScreenToPlane(QPoint(10, 10), 0), QPoint(0, 0));
  EXPECT_EQ(frame->ScreenToPlane(QPoint(10, 10), 5), QPoint(0, 0));

  auto block = std::make_unique<ProcessedBlock>();
  EXPECT_EQ(frame->GetChannelPoint(2), QPoint(0, 0));  // no block service
  vz::DisplayHooks().getLastBlock = [&](ProcessedBlock& b) { std::memcpy(&b, block.get(), sizeof b); };
  EXPECT_EQ(frame->GetChannelPoint(2), QPoint(0, 0));  // no frames
  block->count = 2;
  const int n = 16;
  // With count 2 the newest frame has index 1, so channel 2 starts at (1 * 16 + 2) * 3 = 54: X is
  // at 54 and Y at 55.
  block->values[(1 * n + 2) * 3] = -7;
  block->values[(1 * n + 2) * 3 + 1] = 1234;
  EXPECT_EQ(frame->GetChannelPoint(2), QPoint(-7, 1234));
}

TEST_F(WindowManagement, EachFileDialogUsesTheExtensionOfItsKind) {
  // The hook returns a path without an extension. Saving appends the one from the filter, while
  // opening returns the path unchanged.
  DisplayHost::SetFileDialogHook([](bool, const std::string&) { return std::string("/tmp/layout"); });
  EXPECT_EQ(frame->AskSaveFileName("Layout Files (*.wpc)|*.wpc||"), "/tmp/layout.wpc");
  EXPECT_EQ(frame->AskSaveFileName("VERLUN Data Files (*.clp)|*.clp||"), "/tmp/layout.clp");
  EXPECT_EQ(frame->AskOpenFileName("VERLUN Data Files (*.cfg)|*.cfg||"), "/tmp/layout");
  // An empty path stays empty, rather than turning into a bare ".wpc".
  DisplayHost::SetFileDialogHook([](bool, const std::string&) { return std::string(); });
  EXPECT_EQ(frame->AskSaveFileName("Layout Files (*.wpc)|*.wpc||"), "");
}

}  // namespace
