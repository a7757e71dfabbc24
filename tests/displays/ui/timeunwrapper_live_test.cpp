// The time sweep in a live run of the main frame on the simulated board:
// every active trace is drawn, a defect raises the indication and, with an
// output switched on, the outputs; in analysis mode dragging the marker
// moves the span the main frame hands to the other windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "acquisition/vxdtest.h"
#include "app/ui/mainfrm.h"
#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "processing/liveacquisition.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"

namespace {

constexpr COLORREF kBack = 0x302010;

SysConfiguration Config() {
  SysConfiguration cfg{};
  cfg.CompressV = 3;
  for (auto& e : cfg.Calibration[0]) e = {0, 0, 1000, 0};
  cfg.DopChan.DopKoef = 1000;
  cfg.DopChan.NomZazor = 4000;
  auto& p = cfg.Porogi;
  p.PrPorogVkl = 1;
  p.bVklSignalize = 1;
  p.PrPorogY = 10;   // 65.5 counts: the ramp crosses both
  p.PrPorogY2 = 20;  // 131 counts
  p.bUseFirstChannel = 0;
  p.PorogColor1 = p.PorogColor2 = 0x00FFFF;
  p.PorogColor3 = p.PorogColor4 = 0x0000FF;
  cfg.Vihod.bVihodVkl1 = 1;
  return cfg;
}

class TimeSweepLiveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDisplay = vz::DisplayHooks();
    savedSweep = vz::TimeSweepHooks();
    sim = simboard::Fresh(true, "ramp");
    ASSERT_NE(sim, nullptr);
    host.boardSetUp = true;
    acq = std::make_unique<CAcquisition>(&host);
    acq->SetBoardLibraryPath(simboard::LibraryPath());
    ASSERT_TRUE(acq->InitBoard(host.hardware));
    frame = std::make_unique<CMainFrame>();
    frame->m_pAcquisition = acq.get();
    frame->m_bBoardInit2 = 1;
    frame->m_bBoardStopped = 1;
    vz::LiveServices& s = frame->Live().services;
    s.getSysConfig = [this] { return cfg; };
    s.autoSaveSettings = [this] { return autoSave; };
    s.hardwareRecord = [this] { return host.hardware; };
    s.portionSeconds = [] { return 120; };
    s.storeAutoSaveCompression = [this](int k) { autoSave.AutoSaveCompression = host.compression = k; };
    autoSave.AutoSaveUse = 0;
    vz::DisplayHost::SetFrame(frame.get());

    // The display record of the frame's sheet: traces 1X, 1Y, 2Y and the
    // additional channel's Y.
    ASSERT_NE(frame->m_pUnwConfigDlg, nullptr);
    UnwDisplayConfig& rec = frame->m_pUnwConfigDlg->LiveRecord();
    rec.TimeFragment.BackColor = kBack;
    for (auto& t : rec.TimeFragment.ActiveTraces) t = {0, 0};
    rec.TimeFragment.ActiveTraces[0] = {1, 1};
    rec.TimeFragment.ActiveTraces[1] = {0, 1};
    const int d = CAcquisition::GetChannelCount(1);
    rec.TimeFragment.ActiveTraces[d - 1] = {0, 1};
    for (auto& c : rec.ChanColors) c = 0x00FF00;

    auto& dh = vz::DisplayHooks();
    dh.getSysConfig = [this](SysConfiguration& out) { out = cfg; return true; };
    dh.waitIndicator = [this](int level) { indications.push_back(level); };
    dh.startOutputs = [this] { ++outputs; };

    sweep = new CTimeUnwrapper();
    frame->m_pTimeUnwrapper = sweep;
    sweep->show();
    sweep->Client()->setFixedSize(600, 530);  // five rows of 100
    sweep->adjustSize();
    QApplication::processEvents();
    sweep->DlgBar().m_nCompression = 1;
  }
  void TearDown() override {
    if (frame) {
      frame->OnStop();
      frame->m_pAcquisition = nullptr;
    }
    delete sweep;
    vz::DisplayHost::SetFrame(nullptr);
    frame.reset();
    acq.reset();
    vz::DisplayHooks() = savedDisplay;
    vz::TimeSweepHooks() = savedSweep;
  }
  void Tick(int frames) {
    sim->Advance(static_cast<uint64_t>(frames) * 32);
    clock.Advance(1);
    frame->OnTimer(1);
  }
  // Pixels of a row (its band of the plot) that are not the background.
  int DrawnInRow(int row) const {
    const QImage& img = sweep->Canvas();
    const QRgb back = vz::ColorFromRef(kBack).rgb() | 0xFF000000u;
    const QRgb grey = vz::ColorFromRef(0x808080).rgb() | 0xFF000000u;
    int n = 0;
    for (int y = 30 + row * 100 + 1; y < 30 + (row + 1) * 100 - 1; ++y)
      for (int x = 31; x < img.width(); ++x) n += img.pixel(x, y) != back && img.pixel(x, y) != grey;
    return n;
  }

  vz::DisplayServices savedDisplay;
  vz::TimeSweepServices savedSweep;
  vz::FakeClock clock{100000};
  vz::MessageRecorder messages;
  lcomp::ISimulator* sim = nullptr;
  FakeHost host;
  std::unique_ptr<CAcquisition> acq;
  std::unique_ptr<CMainFrame> frame;
  CTimeUnwrapper* sweep = nullptr;
  SysConfiguration cfg = Config();
  AutoSaveSettings autoSave;
  std::vector<int> indications;
  int outputs = 0;
};

TEST_F(TimeSweepLiveRun, DrawsEveryActiveTraceAndRaisesIndicationAndOutputs) {
  frame->OnStart();
  ASSERT_TRUE(frame->m_bAcquiring);
  ASSERT_TRUE(frame->m_bRecording);
  for (int t = 0; t < 200; ++t) Tick(1 + t % 5);
  EXPECT_EQ(sweep->m_strRowLabels, (std::vector<std::string>{"1X", "1Y", "2Y", "DY"}));
  for (int row = 0; row < 4; ++row) EXPECT_GT(DrawnInRow(row), 30) << sweep->m_strRowLabels[row];
  EXPECT_GT(sweep->m_nSweepX, 30);
  ASSERT_FALSE(indications.empty());
  EXPECT_EQ(*std::max_element(indications.begin(), indications.end()), 2);
  EXPECT_GT(outputs, 0);

  // Without an output switched on, the indication alone.
  cfg.Vihod.bVihodVkl1 = 0;
  const int before = outputs;
  indications.clear();
  for (int t = 0; t < 50; ++t) Tick(3);
  EXPECT_FALSE(indications.empty());
  EXPECT_EQ(outputs, before);
}

TEST_F(TimeSweepLiveRun, DraggingTheMarkerInAnalysisMovesTheFramesSpan) {
  frame->m_bAnalysisMode = 1;
  sweep->DlgBar().m_nCompression = 10;
  sweep->DlgBar().m_nFragment = 400;  // half width 20 display points
  sweep->m_nScrollPos = 5;
  sweep->m_nMarkerPos = 100;
  sweep->m_nMarkerHalfWidth = 20;
  const QPoint before = frame->GetTimeSweepSpan();
  EXPECT_EQ(before, QPoint((5 + 100 - 20) * 10, (5 + 100 + 20) * 10));
  sweep->OnLButtonDown(30 + 100, 200);
  sweep->OnMouseMove(30 + 250, 200);
  sweep->OnLButtonUp();
  EXPECT_EQ(sweep->m_nMarkerPos, 250);
  EXPECT_EQ(frame->GetTimeSweepSpan(), QPoint((5 + 250 - 20) * 10, (5 + 250 + 20) * 10));
  // The edge: the fragment follows the half width.
  sweep->OnLButtonDown(30 + 250 + 20, 200);
  sweep->OnMouseMove(30 + 250 + 50, 200);
  EXPECT_EQ(sweep->m_nMarkerHalfWidth, 50);
  EXPECT_EQ(sweep->DlgBar().m_nFragment, 50 * 2 * 10);
  EXPECT_EQ(frame->GetTimeSweepSpan(), QPoint((5 + 250 - 50) * 10, (5 + 250 + 50) * 10));
}

}  // namespace
