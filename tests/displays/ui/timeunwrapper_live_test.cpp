// The time sweep in a live run of the main frame on the simulated board:
// every active trace is drawn, a defect raises the indication through the
// indicator worker and, with an output switched on, the output worker
// writes its pulses into the board's output word; in analysis mode dragging
// the marker moves the span the main frame hands to the other windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <algorithm>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "acquisition/vxdtest.h"
#include "app/serialthread.h"
#include "app/ui/mainfrm.h"
#include "app/ui/statuslabel.h"
#include "displays/colorscheme.h"
#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/beep.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "processing/liveacquisition.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"

namespace {

constexpr COLORREF kBack = 0x302010;
constexpr uint16_t kOutput1Bit = 0x8000;  // output 1 is the word's top bit

SysConfiguration Config(bool output) {
  SysConfiguration cfg{};
  cfg.CompressV = 3;
  for (auto& e : cfg.Calibration[0]) e = {0, 0, 1000, 0};
  cfg.DopChan.DopKoef = 1000;
  cfg.DopChan.NomZazor = 4000;
  auto& p = cfg.Porogi;
  p.PrPorogVkl = 1;
  p.bVkl = 0;
  p.bVklSignalize = 1;
  p.bVklIsDefect = 0;
  p.ZadergkaIndex = 0;
  p.PrPorogY = 10;   // 65.5 counts: the ramp crosses both
  p.PrPorogY2 = 20;  // 131 counts
  p.bUseFirstChannel = 0;
  p.PorogColor1 = p.PorogColor2 = 0x00FFFF;
  p.PorogColor3 = p.PorogColor4 = 0x0000FF;
  cfg.Vihod.bVihodVkl1 = output ? 1 : 0;
  cfg.Vihod.Zadergka1 = 0;
  cfg.Vihod.Dlitelnost1 = 100;  // two positions of 50 ms
  return cfg;
}

class TimeSweepLiveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDisplay = vz::DisplayHooks();
    savedSweep = vz::TimeSweepHooks();
    // The indication holds while its beep lasts; the test lets it end once
    // it has looked at the indicator.
    savedBeep = vz::SetBeepHandler([this](uint32_t, uint32_t) {
      ++beeps;
      for (int i = 0; i < 2000 && !releaseBeep.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    sim = simboard::Fresh(true, "ramp");
    ASSERT_NE(sim, nullptr);
    host.boardSetUp = true;
    acq = std::make_unique<CAcquisition>(&host);
    acq->SetBoardLibraryPath(simboard::LibraryPath());
    ASSERT_TRUE(acq->InitBoard(host.hardware));
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);  // with its indicator and output workers
    ASSERT_NE(frame->m_pIndicatorThread, nullptr);
    ASSERT_NE(frame->m_pOutputThread, nullptr);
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

    // The configuration lives in the program-settings sheet, where the
    // sweep's threshold test and the workers read it.
    if (!frame->m_pSysPropertyFrame) frame->m_pSysPropertyFrame = new CSysPropertyFrame(frame->MdiArea());
    ASSERT_NE(frame->m_pSysPropertyFrame->Sheet(), nullptr);
    SetConfig(true);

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

    // The window as the main frame opens it: a child of its MDI area.
    ASSERT_EQ(frame->m_pTimeUnwrapper, nullptr);
    sweep = new CTimeUnwrapper();
    frame->m_pTimeUnwrapper = sweep;
    sweep->RestoreState();
    sweep->show();
    sweep->Client()->setFixedSize(600, 530);  // four rows of 125
    sweep->adjustSize();
    QApplication::processEvents();
    sweep->DlgBar().m_nCompression = 1;
  }
  void TearDown() override {
    releaseBeep = true;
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
    vz::SetBeepHandler(savedBeep);
  }
  void SetConfig(bool output) {
    cfg = Config(output);
    frame->m_pSysPropertyFrame->Sheet()->SetSysConfig(cfg, 0);
    SysConfiguration seen{};
    frame->m_pSysPropertyFrame->Sheet()->GetSysConfig(seen);
    ASSERT_EQ(seen.Porogi.PrPorogY2, 20);
    ASSERT_EQ(seen.Vihod.bVihodVkl1, output ? 1 : 0);
  }
  // Starts the recording and records the levels the sweep hands to the
  // frame's indication, which still goes to the frame's worker.
  void Start() {
    frame->OnStart();
    ASSERT_TRUE(frame->m_bAcquiring);
    ASSERT_TRUE(frame->m_bRecording);
    auto& d = vz::DisplayHooks();
    ASSERT_TRUE(d.waitIndicator);
    d.waitIndicator = [this, real = d.waitIndicator](int level) {
      levels.push_back(level);
      real(level);
    };
  }
  void Tick(int frames) {
    sim->Advance(static_cast<uint64_t>(frames) * 32);
    clock.Advance(1);
    frame->OnTimer(1);
    QApplication::processEvents();
    if (Red()) sawRed = true;
  }
  bool Red() const { return frame->m_pStatusLabel && frame->m_pStatusLabel->BkColor() == QColor(255, 0, 0); }
  // Lets the indicator worker take the indication (it gathers the requests
  // of 50 ms first) and waits for the red colour of the result indicator.
  bool WaitForRed() {
    QElapsedTimer wait;
    wait.start();
    while (!sawRed && wait.elapsed() < 10000) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      if (Red()) sawRed = true;
    }
    return sawRed;
  }
  std::vector<uint16_t> OutputWords() const {
    std::vector<uint16_t> words;
    for (uint32_t i = 0; i < sim->OutputEventCount(); ++i) words.push_back(sim->GetOutputEvent(i).word);
    return words;
  }
  // Waits (events flowing) until the output worker has closed its pulses.
  std::vector<uint16_t> WaitForPulses(size_t from) {
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      const std::vector<uint16_t> words = OutputWords();
      bool on = false;
      for (size_t i = from; i < words.size(); ++i) {
        if (words[i] & kOutput1Bit) on = true;
        if (on && !(words[i] & kOutput1Bit)) return {words.begin() + static_cast<std::ptrdiff_t>(from), words.end()};
      }
    }
    const std::vector<uint16_t> words = OutputWords();
    return {words.begin() + static_cast<std::ptrdiff_t>(from), words.end()};
  }
  // Pixels of a row (its band of the plot) that are not the background.
  int DrawnInRow(int row) const {
    const QImage& img = sweep->Canvas();
    const QRgb back = vz::ColorFromRef(kBack).rgb() | 0xFF000000u;
    const QRgb grey = vz::ColorFromRef(0x808080).rgb() | 0xFF000000u;
    const int h = (img.height() - 30) / std::max<int>(1, sweep->m_nRows);
    int n = 0;
    for (int y = 30 + row * h + 1; y < 30 + (row + 1) * h - 1; ++y)
      for (int x = 31; x < img.width(); ++x) n += img.pixel(x, y) != back && img.pixel(x, y) != grey;
    return n;
  }
  void ExpectEveryActiveTraceDrawn() {
    EXPECT_EQ(sweep->m_strRowLabels, (std::vector<std::string>{"1X", "1Y", "2Y", "DY"}));
    for (int row = 0; row < 4; ++row) EXPECT_GT(DrawnInRow(row), 30) << sweep->m_strRowLabels[row];
    EXPECT_GT(sweep->m_nSweepX, 30);
  }

  vz::DisplayServices savedDisplay;
  vz::TimeSweepServices savedSweep;
  vz::BeepHandler savedBeep;
  std::atomic<int> beeps{0};
  std::atomic<bool> releaseBeep{false};
  bool sawRed = false;
  vz::FakeClock clock{100000};
  vz::MessageRecorder messages;
  lcomp::ISimulator* sim = nullptr;
  FakeHost host;
  std::unique_ptr<CAcquisition> acq;
  std::unique_ptr<CMainFrame> frame;
  CTimeUnwrapper* sweep = nullptr;
  SysConfiguration cfg{};
  AutoSaveSettings autoSave;
  std::vector<int> levels;
};

TEST_F(TimeSweepLiveRun, DrawsEveryActiveTraceRaisesRedAndPulsesTheBoardOutput) {
  EXPECT_TRUE(frame->MdiArea()->subWindowList().contains(sweep));
  Start();
  const size_t before = OutputWords().size();
  for (int t = 0; t < 200; ++t) Tick(1 + t % 5);
  ExpectEveryActiveTraceDrawn();
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 2);
  // Level 2 turned the result indicator red.
  EXPECT_TRUE(WaitForRed());
  EXPECT_GT(beeps.load(), 0);
  releaseBeep = true;
  // Output 1 switched on: the worker played its positions on the board's
  // output word and closed them again.
  const std::vector<uint16_t> pulses = WaitForPulses(before);
  ASSERT_FALSE(pulses.empty());
  int on = 0;
  for (uint16_t w : pulses) on += (w & kOutput1Bit) != 0;
  EXPECT_GE(on, 2);
  EXPECT_EQ(pulses.back() & kOutput1Bit, 0);
  for (uint16_t w : pulses) EXPECT_EQ(w & ~kOutput1Bit, 0) << "only output 1 is switched on";
}

TEST_F(TimeSweepLiveRun, WithNoOutputSwitchedOnTheIndicationAloneAndTheBoardWordUntouched) {
  SetConfig(false);
  Start();
  const size_t before = OutputWords().size();
  for (int t = 0; t < 200; ++t) Tick(1 + t % 5);
  ExpectEveryActiveTraceDrawn();
  ASSERT_FALSE(levels.empty());
  EXPECT_TRUE(WaitForRed());
  releaseBeep = true;
  // Give a worker that was wrongly started the time to play a position.
  QElapsedTimer wait;
  wait.start();
  while (wait.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 5);
  const std::vector<uint16_t> words = OutputWords();
  for (size_t i = before; i < words.size(); ++i) EXPECT_EQ(words[i] & kOutput1Bit, 0) << i;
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

// The "С - scan" button and the sweep look for the same colour-scheme file:
// the system's scheme in the start-up directory, also when that directory
// is written as a drive path.
TEST_F(TimeSweepLiveRun, CScanButtonFindsTheSchemeTheSweepReads) {
  frame->m_strCurrentDir = "C:\\Verlun";
  const auto path = vz::SystemSchemePath(frame->m_strCurrentDir);
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::remove(path);
  CDlgBar& bar = sweep->DlgBar();
  bar.m_CScan->setChecked(true);
  bar.OnCScan();
  EXPECT_FALSE(bar.m_CScan->isChecked());
  ASSERT_EQ(messages.Texts(), (std::vector<std::string>{"Произведите настройку цветовой схемы"}));

  ASSERT_TRUE(vz::WriteSchemeFile(path, vz::MakeThresholdScheme(125, 250)));
  bar.m_CScan->setChecked(true);
  bar.OnCScan();
  EXPECT_TRUE(bar.m_CScan->isChecked());
  EXPECT_EQ(messages.Texts().size(), 1u);
  EXPECT_TRUE(sweep->LoadCScanColours());
  EXPECT_EQ(sweep->m_crCScan[32768], 0xFF0000u);  // blue within threshold 1
  std::filesystem::remove(path);
}

}  // namespace
