// The bar chart and the gap window in a main frame, drawn offscreen: the
// background and labels, the bars of the newest frame, the first block after
// a reset drawing none, and the analysis pictures of a recorded frame.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "app/ui/barwindows.h"
#include "displays/columnchart.h"
#include "displays/gapchart.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/zazorunwrapper.h"
#include "framesheet_fixture.h"
#include "platform/message.h"
#include "processing/processedblock.h"
#include "settings/sysconfiguration.h"

namespace {

constexpr QRgb kBack = 0xFF000000;    // black
constexpr QRgb kRedRgb = 0xFFFF0000;  // COLORREF 0x0000FF
constexpr QRgb kGreenRgb = 0xFF00FF00;

class BarWindows : public FrameWithSheet {
 protected:
  void SetUp() override {
    FrameWithSheet::SetUp();
    if (HasFatalFailure()) return;
    frame->m_bAnalysisMode = 0;
    SetChannels(16);
    auto& h = vz::DisplayHooks();
    h.getLastBlock = [this](ProcessedBlock& b) { b = *block; };
    h.getSysConfig = [this](SysConfiguration& c) { c = sys; return true; };
    UnwDisplayConfig d{};
    d.TimeFragment.BackColor = 0x000000;
    for (uint32_t& c : d.ChanColors) c = 0x0000FF;  // red
    d.ChanColors[1] = 0x00FF00;                     // channel 2 green
    d.TimeFragment.ActiveTraces[0] = {1, 1};        // 1X 1Y
    d.TimeFragment.ActiveTraces[1].X = 1;           // 2X
    sheet->SetDisplaySettings(d);
    sheet->GatherDisplaySettings();
    block = std::make_unique<ProcessedBlock>();
  }
  void TearDown() override {
    vz::CloseBarChart(*frame);
    vz::CloseGapWindow(*frame);
    FrameWithSheet::TearDown();
  }
  void SetChannels(int d) {
    channels = d;
    vz::DisplayHooks().channelCount = [d](int kind) { return kind == 0 ? 2 * d - 1 : (kind == 1 ? d : d - 1); };
  }
  // One frame per entry: channel 0 X, Y, channel 1 X, and the last channel's Y.
  void SetFrames(const std::vector<std::array<int16_t, 4>>& frames) {
    std::memset(block->values, 0, sizeof block->values);
    const int n = channels;
    for (size_t f = 0; f < frames.size(); ++f) {
      block->values[f * 3 * n] = frames[f][0];
      block->values[f * 3 * n + 1] = frames[f][1];
      if (n > 1) block->values[f * 3 * n + 3] = frames[f][2];
      block->values[f * 3 * n + 3 * (n - 1) + 1] = frames[f][3];
    }
    block->count = static_cast<uint32_t>(frames.size());
  }
  CColumnUnwrapper* OpenBars() {
    CColumnUnwrapper* w = vz::OpenBarChart(*frame, 1);
    w->Client()->setFixedSize(W, H);
    QApplication::processEvents();
    return w;
  }
  CZazorUnwrapper* OpenGap() {
    CZazorUnwrapper* w = vz::OpenGapWindow(*frame, 1);
    w->Client()->setFixedSize(120, H);
    QApplication::processEvents();
    return w;
  }
  static int CountInColumn(const QImage& img, int x, int y0, int y1, QRgb colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y) n += img.pixel(x, y) == colour;
    return n;
  }
  static int CountInRect(const QImage& img, QRect r, QRgb colour) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) == colour;
    return n;
  }

  static constexpr int W = 600, H = 440;  // B = 400, w10 = 60, h10 = 40
  int channels = 16;
  SysConfiguration sys{};
  std::unique_ptr<ProcessedBlock> block;
};

TEST_F(BarWindows, BarTopsFollowTheNewestFrameAndTheFirstBlockAfterAResetDrawsNone) {
  CColumnUnwrapper* w = OpenBars();
  w->ResetData();
  SetFrames({{-32768, 16384, 8192, 0}, {-32768, 16384, 8192, 0}});
  w->NotifyNewData();  // the first block after "Старт" draws the background
  const vz::BarGeometry g = vz::MakeBarGeometry(W, H, 3);
  ASSERT_EQ(w->m_nBars, 3);
  QImage img = w->Canvas();
  for (int k = 0; k < 3; ++k) {
    const int x = g.BarLeft(k) + g.barWidth / 2;
    EXPECT_EQ(CountInColumn(img, x, 0, g.bottom, kRedRgb) + CountInColumn(img, x, 0, g.bottom, kGreenRgb), 0) << k;
  }
  // The next block shows the bars of its newest frame.
  SetFrames({{100, 100, 100, 0}, {-32768, 16384, 8192, 0}});
  w->NotifyNewData();
  img = w->Canvas();
  const int scale = w->m_nScale;  // as the range list sets it
  const int tops[3] = {vz::ValueToBarTop(-32768, 400, scale), vz::ValueToBarTop(16384, 400, scale),
                       vz::ValueToBarTop(8192, 400, scale)};
  const QRgb colours[3] = {kRedRgb, kRedRgb, kGreenRgb};
  for (int k = 0; k < 3; ++k) {
    const int x = g.BarLeft(k) + g.barWidth / 2;
    EXPECT_EQ(CountInColumn(img, x, 0, g.bottom, colours[k]), g.bottom - tops[k]) << k;
    EXPECT_EQ(img.pixel(x, tops[k]), colours[k]) << k;
    if (tops[k] > 0) {
      EXPECT_EQ(img.pixel(x, tops[k] - 1), kBack) << k;
    }
  }
  EXPECT_EQ(w->m_nPointsDrawn, 2);
  // Labels under the bars, each in its channel's colour.
  EXPECT_EQ(w->m_strBarLabels[0], "1X");
  EXPECT_EQ(w->m_strBarLabels[1], "1Y");
  EXPECT_EQ(w->m_strBarLabels[2], "2X");
  EXPECT_GT(CountInRect(img, QRect(g.BarLeft(2), g.bottom + 1, g.barWidth, 38), kGreenRgb), 5);
  EXPECT_GT(CountInRect(img, QRect(g.BarLeft(0), g.bottom + 1, g.barWidth, 38), kRedRgb), 5);
}

TEST_F(BarWindows, NoActiveTraceGivesOnePositionAndNoBar) {
  UnwDisplayConfig d{};
  sheet->SetDisplaySettings(d);
  sheet->GatherDisplaySettings();
  CColumnUnwrapper* w = OpenBars();
  SetFrames({{-32768, -32768, -32768, 0}});
  w->ResetData();
  w->NotifyNewData();
  w->NotifyNewData();
  EXPECT_EQ(w->m_nBars, 1);
  EXPECT_EQ(CountInRect(w->Canvas(), QRect(0, 0, W, H), kRedRgb), 0);
}

// With two data channels nothing reads beyond one frame of two channels.
TEST_F(BarWindows, TwoDataChannelsStayWithinTheFrame) {
  SetChannels(2);
  sys.DopChan.DopVklKorr = 1;
  frame->OnLayoutTimeSweep();  // the layout closes the other windows, so it comes first
  CColumnUnwrapper* bars = OpenBars();
  CZazorUnwrapper* gap = OpenGap();
  SetFrames({{1000, 2000, 3000, -4000}});
  for (int i = 0; i < 2; ++i) {
    bars->NotifyNewData();
    gap->NotifyNewData();
  }
  frame->m_bAnalysisMode = 1;
  std::vector<int16_t> file(6 * 100, 0);
  file[3 * 2 * 50 + 3 + 1] = -4000;
  auto& h = vz::DisplayHooks();
  h.timeSweepSpan = h.timeSweepMarkerSpan = [] { return std::pair<int32_t, int32_t>{40, 60}; };
  h.analysisFileReadable = [] { return true; };
  h.openTempFileForReading = [&file](void* dest, int64_t offset, int64_t bytes, int) {
    if (offset < 0 || offset + bytes > int64_t(file.size() * 2)) return 0;
    std::memcpy(dest, reinterpret_cast<const char*>(file.data()) + offset, size_t(bytes));
    return int(bytes / 12);
  };
  bars->RedrawNow(false);
  gap->RedrawNow();
  EXPECT_EQ(gap->m_nBarTop, vz::GapValueToBarTop(4000, H - 40));
}

TEST_F(BarWindows, AnalysisShowsTheFrameAtTheMarkerCentre) {
  frame->OnLayoutTimeSweep();
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  frame->m_bAnalysisMode = 1;
  // A recording of 100 frames of 16 channels; frame 50 holds the values.
  std::vector<int16_t> file(48 * 100, 0);
  file[48 * 50] = -16384;
  file[48 * 50 + 1] = 32767;
  file[48 * 50 + 3] = 4096;
  file[48 * 50 + 45 + 1] = -8192;  // the additional channel: a full gap
  auto& h = vz::DisplayHooks();
  std::pair<int32_t, int32_t> span{40, 60};
  h.timeSweepSpan = h.timeSweepMarkerSpan = [&span] { return span; };
  h.analysisFileReadable = [] { return true; };
  h.openTempFileForReading = [&file](void* dest, int64_t offset, int64_t bytes, int) {
    if (offset < 0 || offset + bytes > int64_t(file.size() * 2)) return 0;
    std::memcpy(dest, reinterpret_cast<const char*>(file.data()) + offset, size_t(bytes));
    return int(bytes / 96);
  };
  // No rotation: the stored values as they are.
  sys.Porogi.PrPorogVkl = 1;
  sys.Porogi.bVklIsDefectEx = 1;
  CColumnUnwrapper* w = OpenBars();
  w->RedrawNow(false);
  const vz::BarGeometry g = vz::MakeBarGeometry(W, H, 3);
  QImage img = w->Canvas();
  const int values[3] = {-16384, 32767, 4096};
  const QRgb colours[3] = {kRedRgb, kRedRgb, kGreenRgb};
  for (int k = 0; k < 3; ++k) {
    const int x = g.BarLeft(k) + g.barWidth / 2;
    EXPECT_EQ(CountInColumn(img, x, 0, g.bottom, colours[k]), g.bottom - vz::ValueToBarTop(values[k], 400, w->m_nScale))
        << k;
  }
  // A marker without width: the margins and labels, no bar.
  span = {50, 50};
  w->RedrawNow(false);
  img = w->Canvas();
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(CountInColumn(img, g.BarLeft(k) + g.barWidth / 2, 0, g.bottom, colours[k]), 0) << k;
  EXPECT_GT(CountInRect(img, QRect(g.BarLeft(2), g.bottom + 1, g.barWidth, 38), kGreenRgb), 5);

  // The gap window: the full gap reaches the top and is red above the limit.
  span = {40, 60};
  sys.DopChan.MaxKorr = 3000;
  CZazorUnwrapper* gap = OpenGap();
  gap->RedrawNow();
  EXPECT_EQ(gap->m_nBarTop, 0);
  const QImage gi = gap->Canvas();
  const int q = 120 / 4;
  EXPECT_EQ(CountInColumn(gi, 2 * q, 1, H - 40, kRedRgb), H - 41);
}

TEST_F(BarWindows, GapBarLiveTurnsRedAtTheLimitAndKeepsItsPictureForAnEmptyBlock) {
  sys.DopChan.MaxKorr = 3000;  // red from 3276 counts on
  sys.DopChan.GapKorrKoef = -20;
  CZazorUnwrapper* w = OpenGap();
  w->ResetData();
  SetFrames({{0, 0, 0, -1000}});
  w->NotifyNewData();  // background only
  w->NotifyNewData();
  const int B = H - 40, q = 120 / 4;
  EXPECT_EQ(w->m_nBarTop, vz::GapValueToBarTop(1000, B));
  QImage img = w->Canvas();
  EXPECT_EQ(img.pixel(2 * q, B - 1), kRedRgb) << "channel colour (red in this set-up)";
  // The last channel is green now: below the limit green, at it red.
  UnwDisplayConfig d{};
  sheet->GetDisplaySettings(d);
  d.ChanColors[15] = 0x00FF00;
  sheet->SetDisplaySettings(d);
  sheet->GatherDisplaySettings();
  w->NotifyNewData();
  EXPECT_EQ(w->Canvas().pixel(2 * q, B - 1), kGreenRgb);
  SetFrames({{0, 0, 0, -3276}});
  w->NotifyNewData();
  EXPECT_EQ(w->Canvas().pixel(2 * q, B - 1), kRedRgb);
  // A block without frames leaves the picture.
  const QImage before = w->Canvas();
  block->count = 0;
  w->NotifyNewData();
  EXPECT_EQ(w->Canvas(), before);
}

// A live paint draws only what changed since the last one; whatever the
// blocks before, the bars and the gap's bar and value line are what a
// window that shows only the newest block draws there.
TEST_F(BarWindows, LiveBarsAndGapAfterAnySequenceAreThePictureOfTheNewestBlockAlone) {
  sys.DopChan.MaxKorr = 3000;  // the gap bar red from 3276 counts on
  CColumnUnwrapper* bars = OpenBars();
  CZazorUnwrapper* gap = OpenGap();
  bars->ResetData();
  gap->ResetData();
  bars->NotifyNewData();  // the first block after "Старт" draws the background
  gap->NotifyNewData();
  const vz::BarGeometry g = vz::MakeBarGeometry(W, H, 3);
  const QRect barsArea(g.left, 0, 3 * g.barWidth, g.bottom);
  const int q = 120 / 4;
  const QRect gapBar(q + 1, 0, 2 * q - 1, H - 40), gapLine(0, H - 30, 120, QFontMetrics(gap->m_fontBold).height());
  // The windows a step is compared with: only the newest block after the background.
  auto fresh = [&](auto& w, QSize size) {
    w.Client()->setFixedSize(size);
    w.show();
    QApplication::processEvents();
    w.ResetData();
    w.NotifyNewData();
    w.NotifyNewData();
    return w.Canvas();
  };
  auto recolour = [&](uint32_t channel2, uint32_t back) {
    UnwDisplayConfig d{};
    sheet->GetDisplaySettings(d);
    d.ChanColors[1] = channel2;
    d.ChanColors[15] = channel2;
    d.TimeFragment.BackColor = back;
    sheet->SetDisplaySettings(d);
    sheet->GatherDisplaySettings();
  };
  struct Step {
    const char* what;
    std::vector<std::array<int16_t, 4>> frames;  // channel 0 X, Y, channel 1 X, the gap channel's Y
    uint32_t channel2 = 0x00FF00, back = 0x000000;
  };
  const std::vector<Step> kSteps = {
      {"first block", {{-32768, 16384, 8192, -1000}}},
      {"the same block", {{-32768, 16384, 8192, -1000}}},
      {"bars shrink, the gap grows to red", {{0, 100, -200, -3300}}},
      {"bars grow from nothing", {{0, -5000, 20000, -3300}, {12000, -32768, 32767, -2000}}},
      {"a bar's colour changes, the gap's too", {{12000, -32768, 32767, -2000}}, 0xFF00FF},
      {"the background changes", {{11000, -30000, 30000, -2100}}, 0xFF00FF, 0x303030},
      {"only the newest frame counts", {{1, 2, 3, -4}, {-16000, 16000, -16000, -2999}}, 0xFF00FF, 0x303030},
      {"an empty block", {}, 0xFF00FF, 0x303030},
      {"all back to zero", {{0, 0, 0, 0}}, 0xFF00FF, 0x303030},
  };
  std::array<int16_t, 4> newest{};
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.what);
    recolour(step.channel2, step.back);
    SetFrames(step.frames);
    bars->NotifyNewData();
    gap->NotifyNewData();
    if (!step.frames.empty()) newest = step.frames.back();
    SetFrames({newest});
    CColumnUnwrapper freshBars;
    CZazorUnwrapper freshGap;
    const QImage wantBars = fresh(freshBars, QSize(W, H));
    const QImage wantGap = fresh(freshGap, QSize(120, H));
    EXPECT_EQ(bars->Canvas().copy(barsArea), wantBars.copy(barsArea));
    EXPECT_EQ(gap->Canvas().copy(gapBar), wantGap.copy(gapBar));
    EXPECT_EQ(gap->Canvas().copy(gapLine), wantGap.copy(gapLine));
  }
}

TEST_F(BarWindows, TogglesRedrawAndClearReachTheWindows) {
  frame->OnBarChart();
  frame->OnGap();
  ASSERT_NE(frame->m_pColumnUnwrapper, nullptr);
  ASSERT_NE(frame->m_pZazorUnwrapper, nullptr);
  EXPECT_FALSE(frame->m_pColumnUnwrapper->isHidden());
  EXPECT_FALSE(frame->m_pZazorUnwrapper->isHidden());
  frame->m_pColumnUnwrapper->m_bClear = 0;
  frame->m_pZazorUnwrapper->m_bClear = 0;
  frame->OnClearAllWindows();
  EXPECT_EQ(frame->m_pColumnUnwrapper->m_bClear, 1);
  EXPECT_EQ(frame->m_pZazorUnwrapper->m_bClear, 1);
  frame->m_pColumnUnwrapper->m_nPointsDrawn = 7;
  frame->RedrawUnwrappers(7, 1);
  EXPECT_EQ(frame->m_pColumnUnwrapper->m_nPointsDrawn, 0);
  // Each mode switch starts the collection anew.
  frame->m_pColumnUnwrapper->m_nPointsDrawn = 5;
  frame->m_pZazorUnwrapper->m_nBufferedFrames = 3;
  frame->OnAnalysisMode();
  EXPECT_EQ(frame->m_pColumnUnwrapper->m_nPointsDrawn, 0);
  EXPECT_EQ(frame->m_pZazorUnwrapper->m_nBufferedFrames, 0);
  frame->OnAnalysisMode();
  frame->OnBarChart();
  frame->OnGap();
  EXPECT_EQ(frame->m_pColumnUnwrapper, nullptr);
  EXPECT_EQ(frame->m_pZazorUnwrapper, nullptr);
}

}  // namespace

namespace {

// In analysis mode without the time sweep the bar chart draws nothing and
// says so once, outside its paint.
TEST_F(BarWindows, AnalysisWithoutTheTimeSweepPostsOneMessage) {
  vz::MessageRecorder messages;
  if (frame->m_pTimeUnwrapper) vz::CloseBarChart(*frame);
  delete frame->m_pTimeUnwrapper;
  frame->m_pTimeUnwrapper = nullptr;
  CColumnUnwrapper* w = OpenBars();
  w->RedrawNow(false);  // sized to the client
  frame->m_bAnalysisMode = 1;
  const QImage before = w->Canvas().copy();
  w->RedrawNow(false);
  w->RedrawNow(false);
  EXPECT_TRUE(messages.Texts().empty()) << "no message inside the paint";
  EXPECT_EQ(w->Canvas(), before);
  QApplication::processEvents();
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"В режиме Анализ должно быть открыто окно ВР"}));
}

}  // namespace

namespace {

// The bar chart in analysis mode over a recording of 100 frames whose frame
// 50, at the time sweep's marker centre, holds the values.
class BarMarker : public BarWindows {
 protected:
  void SetUp() override {
    BarWindows::SetUp();
    if (HasFatalFailure()) return;
    frame->OnLayoutTimeSweep();
    ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
    frame->m_bAnalysisMode = 1;
    file.assign(48 * 100, 0);
    file[48 * 50] = -16384;
    file[48 * 50 + 1] = 8000;
    file[48 * 50 + 3] = 4096;
    auto& h = vz::DisplayHooks();
    h.timeSweepSpan = h.timeSweepMarkerSpan = [] { return std::pair<int32_t, int32_t>{40, 60}; };
    h.analysisFileReadable = [] { return true; };
    h.openTempFileForReading = [this](void* dest, int64_t offset, int64_t bytes, int) {
      if (offset < 0 || offset + bytes > int64_t(file.size() * 2)) return 0;
      std::memcpy(dest, reinterpret_cast<const char*>(file.data()) + offset, size_t(bytes));
      return int(bytes / 96);
    };
    sys.Porogi.PrPorogVkl = 1;
    sys.Porogi.bVklIsDefectEx = 1;
  }
  void TearDown() override {
    frame->m_bAnalysisMode = 0;
    BarWindows::TearDown();
  }
  std::vector<int16_t> file;
  static void Move(QWidget* w, QPoint p) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  }
};

// The mouse drags the window's marker by its centre and by an edge; the top
// strip and the margins end a drag; the picture does not follow the marker.
TEST_F(BarMarker, MouseDragsTheCentreAndAnEdgeAndThePictureStays) {
  CColumnUnwrapper* w = OpenBars();
  w->RedrawNow(false);
  const QImage before = w->Canvas();
  const vz::BarGeometry g = vz::MakeBarGeometry(W, H, 3);
  ASSERT_GT(CountInColumn(before, g.BarLeft(0) + g.barWidth / 2, 0, g.bottom, kRedRgb), 0);
  w->m_nMarkerPos = 100;
  w->m_nMarkerHalfWidth = 20;
  QWidget* c = w->Client();

  // The centre at x = 130 (pos + 25 < x < pos + 35) moves to x = 230.
  QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, QPoint(131, 200));
  ASSERT_EQ(w->m_bDragging, 1);
  EXPECT_EQ(w->m_nDragMode, 0);
  Move(c, QPoint(230, 200));
  EXPECT_EQ(w->m_nMarkerPos, 200);
  EXPECT_EQ(w->m_nMarkerHalfWidth, 20);
  QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(230, 200));
  EXPECT_EQ(w->m_bDragging, 0);
  Move(c, QPoint(300, 200));
  EXPECT_EQ(w->m_nMarkerPos, 200) << "no drag without the button";

  // The right edge at 30 + 200 + 20 = 250, dragged to 290: half width 60.
  QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, QPoint(253, 200));
  ASSERT_EQ(w->m_bDragging, 1);
  EXPECT_EQ(w->m_nDragMode, 1);
  Move(c, QPoint(290, 150));
  EXPECT_EQ(w->m_nMarkerHalfWidth, 60);
  // Into the right 40 pixels: the drag ends, nothing changes.
  Move(c, QPoint(W - 40, 150));
  EXPECT_EQ(w->m_bDragging, 0);
  EXPECT_EQ(w->m_nMarkerHalfWidth, 60);
  QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(W - 40, 150));

  // Near the top edge a centre drag ends without a change.
  QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, QPoint(230, 200));
  ASSERT_EQ(w->m_bDragging, 1);
  Move(c, QPoint(400, 4));
  EXPECT_EQ(w->m_bDragging, 0);
  EXPECT_EQ(w->m_nMarkerPos, 200);
  QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(400, 4));

  // A press away from the marker grabs nothing.
  QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, QPoint(500, 200));
  EXPECT_EQ(w->m_bDragging, 0);
  QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, QPoint(500, 200));

  // The bars show the frame at the time sweep's marker centre as before.
  EXPECT_EQ(w->Canvas(), before);
}

// Command 203 closing the bar chart takes an open fragment window with it in
// analysis mode only.
TEST_F(BarWindows, ClosingTheBarChartInAnalysisClosesTheFragment) {
  frame->OnLayoutTimeSweep();
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  for (int analysis : {0, 1}) {
    frame->m_bAnalysisMode = analysis;
    frame->OnBarChart();
    ASSERT_NE(frame->m_pColumnUnwrapper, nullptr);
    if (!frame->m_pFragmentUnwrapper) frame->OnFragment();
    ASSERT_NE(frame->m_pFragmentUnwrapper, nullptr);
    QApplication::processEvents();
    frame->OnBarChart();
    EXPECT_EQ(frame->m_pColumnUnwrapper, nullptr);
    EXPECT_EQ(frame->m_pFragmentUnwrapper != nullptr, analysis == 0) << analysis;
  }
  frame->m_bAnalysisMode = 0;
  frame->CloseFragmentWindow();
}

// The scroll bar is there, hidden and disabled; its messages move the
// position by 1 and 100 within 1 .. 1000 and leave the picture as it is.
TEST_F(BarMarker, ScrollMessagesMoveThePositionWithinItsRange) {
  CColumnUnwrapper* w = OpenBars();
  ASSERT_NE(w->ScrollBar(), nullptr);
  EXPECT_FALSE(w->ScrollBar()->isVisible());
  EXPECT_FALSE(w->ScrollBar()->isEnabled());
  EXPECT_EQ(w->m_nScrollPos, 1);
  using vz::ScrollCode;
  struct Step {
    ScrollCode code;
    int track;
    int expected;
  };
  const Step steps[] = {
      {ScrollCode::LineLeft, 0, 1},      {ScrollCode::LineRight, 0, 2},   {ScrollCode::PageRight, 0, 102},
      {ScrollCode::PageLeft, 0, 2},      {ScrollCode::PageLeft, 0, 1},    {ScrollCode::ThumbTrack, 950, 950},
      {ScrollCode::PageRight, 0, 1000},  {ScrollCode::LineRight, 0, 1000}, {ScrollCode::ThumbPosition, 5000, 1000},
      {ScrollCode::Left, 0, 1},          {ScrollCode::Right, 0, 1000},
  };
  w->RedrawNow(false);
  const QImage before = w->Canvas();
  for (const Step& s : steps) {
    w->OnHScroll(s.code, s.track);
    EXPECT_EQ(w->m_nScrollPos, s.expected) << static_cast<int>(s.code);
    EXPECT_EQ(w->ScrollBar()->value(), s.expected);
  }
  EXPECT_EQ(w->Canvas(), before);
}

}  // namespace
