// The time sweep in a live run of the main frame on the simulated board:
// every active trace is drawn, a defect raises the indication through the
// indicator worker and, with an output switched on, the output worker
// writes its pulses into the board's output word; in analysis mode dragging
// the marker moves the span the main frame hands to the other windows.
#include <gtest/gtest.h>

#include <QPaintEvent>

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
#include "platform/ui/statuslabel.h"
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
#include "tests/app/ui/liveframe_fixture.h"

namespace {

constexpr COLORREF kBack = 0x302010;

// The ramp crosses both thresholds of Y.
SysConfiguration Config(bool output) { return LiveRunConfig(output); }

class TimeSweepLiveRun : public LiveFrameRun {
 protected:
  void SetUp() override {
    savedSweep = vz::TimeSweepHooks();
    ASSERT_NO_FATAL_FAILURE(LiveFrameRun::SetUp());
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
    LiveFrameRun::TearDown();
    vz::TimeSweepHooks() = savedSweep;
  }
  void CloseWindows() override { delete sweep; }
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

  vz::TimeSweepServices savedSweep;
  CTimeUnwrapper* sweep = nullptr;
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
  EXPECT_TRUE(WaitForBeep());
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

// The rectangles the window is asked to paint.
class PaintRects : public QObject {
 public:
  explicit PaintRects(QWidget* w) : widget(w) { w->installEventFilter(this); }
  ~PaintRects() override { widget->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == widget && e->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(e)->rect());
    return false;
  }
  QWidget* widget;
  std::vector<QRect> rects;
};

// A live block makes the window copy only the columns its frames drew, not
// the whole canvas.
TEST_F(TimeSweepLiveRun, ALiveBlockRepaintsOnlyTheStripItDrew) {
  frame->show();  // the window on the screen, so that it is painted
  QApplication::processEvents();
  Start();
  for (int t = 0; t < 20; ++t) Tick(1 + t % 5);
  ASSERT_GT(sweep->m_nSweepX, 31) << "the first block cleared the plot";
  PaintRects paints(sweep->Client());
  const int before = sweep->m_nSweepX;
  for (int t = 0; t < 10; ++t) Tick(3);
  const int after = sweep->m_nSweepX;
  ASSERT_GT(after, before);
  ASSERT_FALSE(paints.rects.empty());
  for (const QRect& r : paints.rects) {
    EXPECT_GE(r.left(), before - 1);
    EXPECT_LE(r.right(), after);
    EXPECT_LT(r.width(), sweep->Canvas().width() / 4);
  }
  // Every column drawn was copied to the window, from the top.
  QRect shown;
  for (const QRect& r : paints.rects) shown |= r;
  EXPECT_LE(shown.left(), before - 1);
  EXPECT_GE(shown.right(), after - 1);
  EXPECT_EQ(shown.top(), 0);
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
