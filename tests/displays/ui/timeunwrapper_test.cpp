#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <cstring>
#include <filesystem>
#include <vector>

#include "displays/colorscheme.h"
#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "displays/paintparts.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/unwdisplayconfig.h"
#include "platform/profile.h"
#include "processing/processedblock.h"
#include "settings/sysconfiguration.h"
#include "tests/support/testhome.h"

namespace {

constexpr int kD = 16;
constexpr COLORREF kBack = 0x402010;    // background of the plot
constexpr COLORREF kGreen = 0x00FF00;   // channel colours
constexpr COLORREF kYellow = 0x00FFFF;  // threshold-1 colours
constexpr COLORREF kRed = 0x0000FF;     // threshold-2 colours
constexpr COLORREF kBlue = 0xFF0000;

QRgb Rgb(COLORREF c) { return vz::ColorFromRef(c).rgb() | 0xFF000000u; }

// A time sweep with the shared services stood in: a display record with the
// traces of a test, a configuration copy, blocks fed one by one, and the
// indication and outputs recorded.
class SweepFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&display, 0, sizeof display);
    display.TimeFragment.BackColor = kBack;
    for (auto& c : display.ChanColors) c = kGreen;
    sys = SysConfiguration{};
    for (auto& table : sys.Calibration)
      for (auto& e : table) e = {0, 0, 1000, 0};  // unit gain, no rotation
    sys.DopChan.DopKoef = 1000;
    auto& p = sys.Porogi;
    p.PrPorogVkl = 1;
    p.bVklSignalize = 1;
    p.PrPorogX = 0;
    p.PrPorogY = 125;   // 819.2 counts
    p.PrPorogY2 = 250;  // 1638.4 counts
    p.bUseFirstChannel = 1;
    p.PorogColor1 = kYellow;
    p.PorogColor2 = kYellow;
    p.PorogColor3 = kRed;
    p.PorogColor4 = kRed;
    p.IsPorogColor = 1;
    p.lTime = 50;
    p.iNumber = 3;

    savedDisplay = vz::DisplayHooks();
    savedSweep = vz::TimeSweepHooks();
    auto& th = vz::TimeSweepHooks();
    th = {};
    th.getDisplaySettings = [this](UnwDisplayConfig& out) { out = display; return true; };
    th.hasFrame = [] { return true; };
    th.analysisMode = [this] { return analysis; };
    th.recording = [this] { return recording; };
    th.sampleCount = [this] { return samples; };
    th.startupDir = [] { return vz::test::TestHome(); };
    th.redraw = [this](int kind, int) { redraws.push_back(kind); };
    th.readTempSamples = [this](int64_t n, int) { readAt.push_back(n); return readValue; };
    th.displayFileFrames = [this] { return static_cast<int64_t>(fileFrames.size() / (3 * kD)); };
    th.storeRecordLength = [this](int64_t r) { storedLength = r; };
    auto& dh = vz::DisplayHooks();
    dh = {};
    dh.getSysConfig = [this](SysConfiguration& out) { out = sys; return true; };
    dh.getLastBlock = [this](ProcessedBlock& b) { b = block; };
    dh.waitIndicator = [this](int level) { indications.push_back(level); };
    dh.startOutputs = [this] { ++outputs; };
    dh.processedFileFrames = [this] { return recordFrames; };
    dh.openTempFileForReading = [this](void* dest, int64_t offset, int64_t bytes, int source) -> int {
      if (source != 0) return 0;
      const int64_t have = static_cast<int64_t>(fileFrames.size()) * 2 - offset;
      const int64_t n = std::max<int64_t>(0, std::min(bytes, have));
      if (n > 0) std::memcpy(dest, reinterpret_cast<const char*>(fileFrames.data()) + offset, n);
      return static_cast<int>(n / (6 * kD));
    };
  }
  void TearDown() override {
    sweep.reset();
    vz::TimeSweepHooks() = savedSweep;
    vz::DisplayHooks() = savedDisplay;
  }

  // Makes the window with a client area of w x h pixels.
  void Make(int w, int h) {
    sweep = std::make_unique<CTimeUnwrapper>();
    sweep->show();
    sweep->Client()->setFixedSize(w, h);
    sweep->adjustSize();
    QApplication::processEvents();
    ASSERT_EQ(sweep->Client()->size(), QSize(w, h));
    sweep->DlgBar().m_nCompression = 1;
  }

  // One block: `frames` frames, value(f, channel, component) for X and Y.
  template <class F>
  void Feed(int frames, F value) {
    block.count = static_cast<uint32_t>(frames);
    for (int f = 0; f < frames; ++f)
      for (int c = 0; c < kD; ++c) {
        block.values[(f * kD + c) * 3] = static_cast<int16_t>(value(f, c, 0));
        block.values[(f * kD + c) * 3 + 1] = static_cast<int16_t>(value(f, c, 1));
        block.values[(f * kD + c) * 3 + 2] = static_cast<int16_t>(f);
      }
    sweep->NotifyNewData();
  }

  QRgb Px(int x, int y) const { return sweep->Canvas().pixel(x, y); }
  QRgb Face() const { return QApplication::palette().color(QPalette::Button).rgb() | 0xFF000000u; }

  vz::DisplayServices savedDisplay;
  vz::TimeSweepServices savedSweep;
  UnwDisplayConfig display;
  SysConfiguration sys;
  ProcessedBlock block;
  bool analysis = false, recording = true;
  int32_t samples = 0;
  std::vector<int> redraws, indications;
  int outputs = 0;
  std::vector<int64_t> readAt;
  std::pair<int16_t, int16_t> readValue{0, 0};
  std::vector<int16_t> fileFrames;
  int64_t recordFrames = 0, storedLength = -1;
  std::unique_ptr<CTimeUnwrapper> sweep;
};

TEST_F(SweepFixture, EmptyFrameHasRowsBackgroundsLabelsAndThresholdLines) {
  display.TimeFragment.ActiveTraces[0] = {1, 1};  // "1X", "1Y"
  display.TimeFragment.ActiveTraces[15] = {0, 1};  // "DY"
  Make(400, 330);  // rows of (330 - 30) / 3 = 100 pixels
  sweep->ResetData();
  Feed(1, [](int, int, int) { return 0; });  // the clear request draws the frame
  EXPECT_EQ(sweep->m_strRowLabels, (std::vector<std::string>{"1X", "1Y", "DY"}));
  EXPECT_EQ(sweep->m_nRows, 3);
  EXPECT_EQ(sweep->m_nSweepX, 30);
  EXPECT_EQ(Px(200, 60), Rgb(kBack));   // plot
  EXPECT_EQ(Px(10, 300), Face());       // left margin, below the labels
  EXPECT_EQ(Px(15, 30), qRgb(0, 0, 0));  // the black line at the top of the margin
  auto greyOn = [&](int y) {
    int grey = 0;
    for (int x = 30; x < 60; ++x) grey += Px(x, y) == Rgb(0x808080);
    return grey;
  };
  // Row centre lines, dotted grey: some pixels of each centre line are grey.
  for (int centre : {180, 280}) {
    EXPECT_GE(greyOn(centre), 10) << centre;
    EXPECT_LE(greyOn(centre), 20) << centre;
  }
  // Threshold lines of 1Y at +-819 and +-1638 counts (scale 1): 1 and 2
  // pixels from its centre. The X thresholds are 0: their lines lie on the
  // centre line of 1X, which is solid, and nowhere else.
  for (int y : {178, 179, 181, 182}) EXPECT_EQ(Px(300, y), Rgb(0x808080)) << y;
  EXPECT_EQ(greyOn(80), 30);
  EXPECT_EQ(Px(300, 79), Rgb(kBack));
  EXPECT_EQ(Px(300, 81), Rgb(kBack));
  // Thresholds for every channel: the additional channel's four lines lie on
  // its centre.
  sys.Porogi.bUseFirstChannel = 0;
  sweep->ResetData();
  Feed(1, [](int, int, int) { return 0; });
  EXPECT_EQ(greyOn(280), 30);
  EXPECT_EQ(Px(300, 279), Rgb(kBack));
  // Some red label pixels in the margin of each row.
  for (int centre : {80, 180, 280}) {
    int red = 0;
    for (int y = centre - 7; y < centre + 9; ++y)
      for (int x = 5; x < 30; ++x) red += qRed(Px(x, y)) > 150 && qGreen(Px(x, y)) < 100;
    EXPECT_GT(red, 5) << centre;
  }
}

TEST_F(SweepFixture, LiveTraceTakesZoneColoursAndRaisesIndicationAndOutputs) {
  display.TimeFragment.ActiveTraces[0] = {1, 1};
  sys.Vihod.bVihodVkl2 = 1;
  Make(400, 230);  // two rows of 100
  sweep->m_nScale = 10;  // 32768 / 10 counts fill half a row
  sweep->ResetData();
  Feed(1, [](int, int, int) { return 0; });
  // Y of channel 1: 0 for 10 frames, then 1200 (threshold 1), then 3000 (threshold 2).
  Feed(30, [](int f, int, int k) { return k == 0 ? 0 : (f < 10 ? 0 : f < 20 ? 1200 : 3000); });
  EXPECT_EQ(sweep->m_nSweepX, 60);
  // Row 1 (1Y) centre at 180; 1200 is 18 pixels down, 3000 is 45 pixels down;
  // the threshold-1 row lies at 192, threshold 2 at 204.
  EXPECT_EQ(Px(35, 180), Rgb(kGreen));
  EXPECT_EQ(Px(45, 198), Rgb(kYellow));
  EXPECT_EQ(Px(55, 225), Rgb(kRed));
  // The rise at column 40: the channel colour to the threshold-1 row, then yellow.
  EXPECT_TRUE(Px(39, 188) == Rgb(kGreen) || Px(40, 188) == Rgb(kGreen));
  EXPECT_EQ(Px(40, 196), Rgb(kYellow));
  ASSERT_EQ(indications, (std::vector<int>{2}));
  EXPECT_EQ(outputs, 1);
  EXPECT_EQ(sweep->m_nTraceLevel[1], 2);
}

// A threshold of 0 is no threshold: it has no zone of its own, so a trace
// within the other threshold keeps its channel colour (zones taken from a
// boundary at the centre line would colour it as a defect).
TEST_F(SweepFixture, AThresholdOfZeroHasNoZone) {
  struct Point {
    int x, y;
    COLORREF colour;
  };
  struct Case {
    const char* name;
    int t1, t2;     // Y thresholds, mV
    int a, b, c;    // Y of frames 0-4, 5-9, 10-14
    std::vector<Point> points;
    std::vector<int> indications;
  };
  // Scale 10, row centre 80: 300 counts lie 4 pixels, 1200 18, 3000 45 from it;
  // 125 mV (819 counts) is 12 pixels, 250 mV (1638) 24.
  const std::vector<Case> cases = {
      {"threshold 2 is 0", 125, 0, -300, 1200, -1200,
       {{33, 76, kGreen}, {38, 98, kYellow}, {43, 62, kYellow}}, {1}},
      {"threshold 1 is 0", 0, 250, -300, 1200, 3000,
       {{33, 76, kGreen}, {38, 98, kGreen}, {43, 125, kRed}}, {2}},
  };
  for (const Case& c : cases) {
    display.TimeFragment.ActiveTraces[0] = {0, 1};
    sys.Porogi.PrPorogY = c.t1;
    sys.Porogi.PrPorogY2 = c.t2;
    Make(300, 130);
    sweep->m_nScale = 10;
    sweep->ResetData();
    Feed(1, [](int, int, int) { return 0; });
    indications.clear();
    Feed(15, [&](int f, int, int k) { return k == 0 ? 0 : f < 5 ? c.a : f < 10 ? c.b : c.c; });
    for (const Point& p : c.points) EXPECT_EQ(Px(p.x, p.y), Rgb(p.colour)) << c.name << " at " << p.x << "," << p.y;
    EXPECT_EQ(indications, c.indications) << c.name;
  }
}

TEST_F(SweepFixture, IndicationTable) {
  struct Case {
    const char* name;
    int channel, value;
    bool firstOnly, signalize, output;
    std::vector<int> indications;
    int outputs;
  };
  const Case cases[] = {
      {"level 1 raises level 1, no outputs", 0, 1000, true, true, true, {1}, 0},
      {"an inactive trace raises the indication", 3, 2000, false, true, true, {2}, 1},
      {"first channel only: channel 4 is not tested", 3, 2000, true, true, true, {}, 0},
      {"alarm off: no indication, outputs still start", 0, 2000, true, false, true, {}, 1},
      {"nothing beyond the thresholds", 0, 500, true, true, true, {}, 0},
      {"the additional channel is never tested", 15, 30000, false, true, true, {}, 0},
  };
  for (const Case& c : cases) {
    display.TimeFragment.ActiveTraces[0] = {0, 1};
    sys.Porogi.bUseFirstChannel = c.firstOnly;
    sys.Porogi.bVklSignalize = c.signalize;
    sys.Vihod.bVihodVkl1 = c.output;
    Make(300, 130);
    sweep->ResetData();
    Feed(1, [](int, int, int) { return 0; });
    indications.clear();
    outputs = 0;
    Feed(4, [&](int f, int ch, int k) { return ch == c.channel && k == 1 && f == 2 ? c.value : 0; });
    EXPECT_EQ(indications, c.indications) << c.name;
    EXPECT_EQ(outputs, c.outputs) << c.name;
  }
}

TEST_F(SweepFixture, BufferDrawsOnlyBeyondTwiceTheCompression) {
  display.TimeFragment.ActiveTraces[0] = {0, 1};
  Make(300, 130);
  sweep->DlgBar().m_nCompression = 2;
  sweep->ResetData();
  Feed(1, [](int, int, int) { return 0; });
  Feed(4, [](int, int, int) { return 0; });  // exactly 2 x 2 frames: held
  EXPECT_EQ(sweep->m_nBufferedFrames, 4);
  EXPECT_EQ(sweep->m_nSweepX, 30);
  Feed(1, [](int, int, int) { return 0; });  // one more: drawn (two decimated frames)
  EXPECT_EQ(sweep->m_nBufferedFrames, 0);
  EXPECT_EQ(sweep->m_nSweepX, 32);
}

TEST_F(SweepFixture, SweepWrapsAtTheRightEdgeOnAClearedPlot) {
  display.TimeFragment.ActiveTraces[0] = {0, 1};
  sys.Porogi.IsPorogColor = 0;
  Make(100, 130);  // columns 30 .. 99
  sweep->ResetData();
  Feed(1, [](int, int, int) { return 0; });
  Feed(60, [](int, int, int) { return 3000; });  // columns 30 .. 89, the trace low in the row
  EXPECT_EQ(sweep->m_nSweepX, 90);
  EXPECT_EQ(Px(60, 70), Rgb(kBack));
  EXPECT_EQ(Px(60, 84), Rgb(kGreen));
  Feed(15, [](int, int, int) { return 3000; });
  // 70 columns fit; the 70th frame wraps the sweep, which goes on at 30.
  EXPECT_EQ(sweep->m_nSweepX, 30 + 5);
  // Columns beyond the restart were cleared by the new frame.
  const int y = 80 + 3000 * 100 / 65536;
  EXPECT_EQ(Px(70, y), Rgb(kBack));
  EXPECT_EQ(Px(33, y), Rgb(kGreen));
}

// The left margin with the row labels is drawn once and put back at each
// new frame while its labels, rows and colour stay; whatever changes, it
// shows what a window drawing its frame for the first time shows.
TEST_F(SweepFixture, TheRowLabelsOfEveryFrameAreThoseOfItsRows) {
  auto margin = [this] { return sweep->Canvas().copy(0, 0, 30, sweep->Canvas().height()); };
  auto fresh = [this, &margin] {
    std::unique_ptr<CTimeUnwrapper> kept = std::move(sweep);
    Make(300, 230);
    sweep->ResetData();
    Feed(1, [](int, int, int) { return 0; });
    const QImage m = margin();
    sweep = std::move(kept);
    return m;
  };
  struct Case {
    const char* what;
    void (*change)(UnwDisplayConfig&);
  };
  const Case cases[] = {
      {"the same rows", [](UnwDisplayConfig&) {}},
      {"other channels, as many rows", [](UnwDisplayConfig& d) {
         d.TimeFragment.ActiveTraces[0] = {0, 0};
         d.TimeFragment.ActiveTraces[2] = {1, 1};
       }},
      {"a row more", [](UnwDisplayConfig& d) { d.TimeFragment.ActiveTraces[3] = {1, 0}; }},
  };
  display.TimeFragment.ActiveTraces[0] = {1, 1};
  Make(300, 230);
  sweep->ResetData();
  Feed(1, [](int, int, int) { return 0; });
  for (const Case& c : cases) {
    c.change(display);
    // The sweep runs to the right edge and draws its frame anew.
    for (int i = 0; i < 3; ++i) Feed(100, [](int f, int, int) { return f * 50; });
    EXPECT_TRUE(margin() == fresh()) << c.what;
  }
}

TEST_F(SweepFixture, CScanAndPulseStyles) {
  display.TimeFragment.ActiveTraces[0] = {0, 1};
  Make(300, 130);  // one row of 100: y 30 .. 129
  sweep->ResetData();
  Feed(1, [](int, int, int) { return 0; });
  sweep->DlgBar().m_CScan->setChecked(true);
  // C-scan without sorting: the cell takes the level pen of the trace.
  Feed(6, [](int f, int, int k) { return k == 1 ? (f < 2 ? 0 : f < 4 ? 1000 : -2000) : 0; });
  for (int y : {31, 80, 128}) {
    EXPECT_EQ(Px(31, y), Rgb(kGreen)) << y;
    EXPECT_EQ(Px(33, y), Rgb(kYellow)) << y;
    EXPECT_EQ(Px(35, y), Rgb(kRed)) << y;
  }
  sweep->DlgBar().m_CScan->setChecked(false);
  sweep->DlgBar().m_Pulses->setChecked(true);
  // Pulses: a bar upwards from the centre by the magnitude, or a point.
  Feed(4, [](int f, int, int k) { return k == 1 ? (f == 0 ? 0 : f == 1 ? 1000 : -2000) : 0; });
  EXPECT_EQ(Px(36, 80), Rgb(kGreen));
  EXPECT_EQ(Px(37, 79), Rgb(kYellow));  // 1000 counts: one pixel up at scale 1
  EXPECT_EQ(Px(38, 79), Rgb(kRed));
  EXPECT_EQ(Px(38, 85), Rgb(kBack));  // bars point upwards only
}

TEST_F(SweepFixture, SortingCScanTakesTheColourScheme) {
  ASSERT_TRUE(vz::WriteSchemeFile(vz::SystemSchemePath(vz::test::TestHome()), vz::MakeThresholdScheme(125, 250)));
  display.TimeFragment.ActiveTraces[0] = {0, 1};
  display.TimeFragment.ActiveTraces[1] = {0, 1};
  display.TimeFragment.ActiveTraces[2] = {0, 1};
  sys.Porogi.bVklIsDefect = 1;
  sys.Porogi.bUseFirstChannel = 0;
  sys.Porogi.iNumber = 1;
  sys.Porogi.lTime = 1;
  Make(300, 330);  // three rows of 100
  sweep->ResetData();
  Feed(1, [](int, int, int) { return 0; });
  sweep->DlgBar().m_CScan->setChecked(true);
  Feed(6, [](int f, int ch, int k) { return k == 1 && ch == 1 && f >= 3 ? 1000 : 0; });
  EXPECT_EQ(sweep->m_crCScan[32768], kBlue);
  EXPECT_EQ(sweep->m_crCScan[32768 + 1000], kYellow);
  EXPECT_EQ(sweep->m_crCScan[32768 + 2000], kRed);
  // Below threshold: the colour of zero; beyond threshold 1: the sample's colour.
  EXPECT_EQ(Px(31, 80), Rgb(kBlue));
  EXPECT_EQ(Px(31, 180), Rgb(kBlue));
  EXPECT_EQ(Px(34, 180), Rgb(kYellow));
  EXPECT_EQ(Px(34, 280), Rgb(kBlue));
  EXPECT_TRUE(indications.empty());  // no indication in sorting mode
  EXPECT_FALSE(sweep->m_levels.held);
}

TEST_F(SweepFixture, AnalysisPictureWithMarkerReadOutsAndAxis) {
  analysis = true;
  recording = false;
  samples = 1000;
  display.TimeFragment.ActiveTraces[0] = {1, 1};
  sys.Porogi.IsPorogColor = 0;
  // The display file: 301 frames; 1Y is 0, then 2000 from frame 100 on.
  fileFrames.assign(301 * 3 * kD, 0);
  for (int f = 100; f < 301; ++f) fileFrames[(f * kD) * 3 + 1] = 2000;
  recordFrames = 300 * 200;  // compression 200
  readValue = {1638, -3277};
  vz::AppProfile().WriteString("PlanConfiguration", "ObrazObozn", "3.0");
  Make(500, 230);  // plot columns 0 .. 429 at window x 30 .. 459, read-outs at 460 ..
  sweep->DlgBar().m_nCompression = 200;
  sweep->DlgBar().m_nFragment = 4000;  // half width 10 display points
  sweep->m_nScrollPos = 0;
  sweep->m_nMarkerPos = 0;
  readAt.clear();
  sweep->m_nPrevY[1] = 10;  // left by an earlier picture
  sweep->RedrawNow();

  // The marker: never placed, so the middle of the window; XOR on the background.
  EXPECT_EQ(sweep->m_nMarkerPos, 250);
  EXPECT_EQ(sweep->m_nMarkerHalfWidth, 10);
  const vz::FrameSpan span = sweep->FragmentSpan();
  EXPECT_EQ(span.first, 240 * 200);
  EXPECT_EQ(span.last, 260 * 200);
  const QRgb xorColour = Rgb(kBack ^ 0x9b9b9b);
  EXPECT_EQ(Px(30 + 250, 60), xorColour);
  int edge = 0;
  for (int y = 31; y < 229; ++y) edge += Px(30 + 240, y) == xorColour;
  EXPECT_GT(edge, 50);   // dotted
  EXPECT_LT(edge, 160);
  // Trace 1Y (row 1, centre 180 in the window): 2000 counts at scale 1 is 3 pixels down.
  EXPECT_EQ(Px(30 + 50, 180), Rgb(kGreen));
  EXPECT_EQ(Px(30 + 150, 183), Rgb(kGreen));
  // The trace starts at the plot's first column: no stroke from the y the
  // previous picture left behind (set high in row 1 before the paint), and
  // column 30 of the plot is an ordinary part of the trace.
  for (int y = 131; y < 178; ++y) EXPECT_EQ(Px(30, y), Rgb(kBack)) << y;
  EXPECT_EQ(Px(30 + 30, 180), Rgb(kGreen));
  // Read-outs at the marker's raw frame (0 + 250) x 200 of the filtered file.
  EXPECT_EQ(sweep->m_strReadouts, (std::vector<std::string>{"1,000", "2,000"}));
  ASSERT_EQ(readAt.size(), 2u);
  EXPECT_EQ(readAt[0], (250LL * 200 * kD + 0) * 3);
  EXPECT_EQ(Px(480, 150), Face());
  EXPECT_EQ(storedLength, 300 * 200);
  EXPECT_EQ(sweep->HScrollBar()->maximum(), 301);
  EXPECT_FALSE(sweep->HScrollBar()->isHidden());  // setting the range shows the bar
  // Length axis: 60000 frames over 3 m at compression 200 is 100 display
  // points a metre: red ticks at columns 100, 200 and 300, 12 pixels high,
  // and the 48-pixel end mark after the last column (301).
  for (int x : {100, 200, 300}) {
    EXPECT_EQ(Px(30 + x, 228), Rgb(kRed)) << x;
    EXPECT_EQ(Px(30 + x, 218), Rgb(kRed)) << x;
    EXPECT_NE(Px(30 + x, 212), Rgb(kRed)) << x;
  }
  EXPECT_EQ(Px(30 + 301, 210), Rgb(kRed));
  EXPECT_NE(Px(30 + 300, 210), Rgb(kRed));
  // Moving the marker by dragging its centre redraws the followers.
  redraws.clear();
  sweep->OnLButtonDown(30 + 250 + 4, 100);
  EXPECT_TRUE(sweep->m_bDragging);
  sweep->OnMouseMove(30 + 300, 100);
  EXPECT_EQ(sweep->m_nMarkerPos, 300);
  EXPECT_EQ(sweep->FragmentSpan().first, 290 * 200);
  EXPECT_EQ(redraws, (std::vector<int>{1, 2, 3, 4, 6, 7, 8}));
  sweep->OnMouseMove(30 + 310, 20);  // above the plot: the drag ends
  EXPECT_FALSE(sweep->m_bDragging);
  EXPECT_EQ(sweep->m_nMarkerPos, 300);
  sweep->OnLButtonDown(30 + 300, 100);
  ASSERT_TRUE(sweep->m_bDragging);
  sweep->OnMouseMove(-10, 100);  // out of the client area: the drag ends
  EXPECT_FALSE(sweep->m_bDragging);
  EXPECT_EQ(sweep->m_nMarkerPos, 300);
}

TEST_F(SweepFixture, AnalysisWithoutDataOrRoomShowsTheFrameOnly) {
  analysis = true;
  recording = false;
  display.TimeFragment.ActiveTraces[0] = {0, 1};
  fileFrames.assign(10 * 3 * kD, 1000);
  recordFrames = 10;
  Make(300, 130);
  sweep->m_nScrollPos = 50;  // beyond the end of the display file
  storedLength = -1;
  sweep->RedrawNow();
  EXPECT_EQ(Px(100, 60), Rgb(kBack));
  EXPECT_EQ(storedLength, -1);
  // A window too narrow for the axis and read-outs draws, and does not hang.
  Make(90, 130);
  sweep->m_nScrollPos = 0;
  sweep->RedrawNow();
  EXPECT_EQ(Px(40, 100), Rgb(kBack));
}

TEST_F(SweepFixture, ScrollingMovesTheViewWithTheBox) {
  analysis = true;
  recording = false;
  Make(300, 130);
  sweep->m_nScrollPos = 0;
  redraws.clear();
  sweep->OnHScroll(vz::ScrollCode::ThumbTrack, 400);
  EXPECT_EQ(sweep->m_nScrollPos, 400);
  EXPECT_EQ(sweep->HScrollBar()->value(), 400);
  EXPECT_FALSE(redraws.empty());
  redraws.clear();
  sweep->OnHScroll(vz::ScrollCode::Right);
  EXPECT_EQ(sweep->m_nScrollPos, 1000);
  sweep->OnHScroll(vz::ScrollCode::LineRight);  // at the limit: nothing, no redraw
  EXPECT_EQ(sweep->m_nScrollPos, 1000);
  EXPECT_EQ(redraws, (std::vector<int>{1, 2, 3, 4, 6, 7, 8}));
}

TEST_F(SweepFixture, ProfileStateRoundTripsAndCloseIsRefused) {
  Make(300, 130);
  sweep->setGeometry(10, 20, 500, 400);
  sweep->DlgBar().m_nCompression = 37;
  sweep->DlgBar().m_nFragment = 1234;
  sweep->DlgBar().m_bX = 1;
  sweep->DlgBar().m_Pulses->setChecked(true);
  sweep->SaveState();
  auto& prof = vz::AppProfile();
  EXPECT_EQ(prof.GetInt("TimeUnwrapper", "CompressValue", 0), 37);
  EXPECT_EQ(prof.GetInt("TimeUnwrapper", "TuFragValue", 0), 1234);
  EXPECT_EQ(prof.GetInt("TimeUnwrapper", "TuCheckX", 0), 1);
  EXPECT_EQ(prof.GetInt("TimeUnwrapper", "CheckImp", 0), 1);
  EXPECT_EQ(prof.GetString("TimeUnwrapper", "Rectangle"), "10,20,510,420,");
  prof.WriteInt("TimeUnwrapper", "CompressValue", 9000);  // clamped on reading
  auto other = std::make_unique<CTimeUnwrapper>();
  other->RestoreState();
  EXPECT_EQ(other->DlgBar().m_nCompression, 500);
  EXPECT_EQ(other->DlgBar().m_nFragment, 1234);
  EXPECT_TRUE(other->DlgBar().m_Pulses->isChecked());
  EXPECT_EQ(other->geometry(), QRect(10, 20, 500, 400));
  other->show();
  EXPECT_FALSE(other->close());
  EXPECT_TRUE(other->isVisible());
  ASSERT_NE(other->systemMenu(), nullptr);
  int closeActions = 0;
  for (QAction* a : other->systemMenu()->actions())
    if (a->text().contains("Close", Qt::CaseInsensitive)) {
      ++closeActions;
      EXPECT_FALSE(a->isEnabled());
    }
  EXPECT_EQ(closeActions, 1);
}

TEST_F(SweepFixture, MaximisedStartAppliesTheRectangleAtTheFirstRestore) {
  vz::WriteProfileRect(vz::Rect{40, 50, 640, 550}, "TimeUnwrapper", "Rectangle");
  vz::AppProfile().WriteInt("TimeUnwrapper", "WinState", 3);
  auto w = std::make_unique<CTimeUnwrapper>();
  w->RestoreState();
  EXPECT_EQ(w->m_rcRestore, QRect(40, 50, 600, 500));
  w->showMaximized();
  QApplication::processEvents();
  w->showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(w->m_rcRestore.isEmpty());
  EXPECT_EQ(w->geometry(), QRect(40, 50, 600, 500));
  vz::AppProfile().WriteInt("TimeUnwrapper", "WinState", 1);
}

TEST_F(SweepFixture, WithoutTheSheetsTheTracesComeFromTheProfile) {
  vz::TimeSweepHooks().getDisplaySettings = {};
  vz::TimeSweepHooks().hasFrame = [] { return false; };
  auto& prof = vz::AppProfile();
  prof.WriteString("UnwSysConfiguration", "TFActiveChannelsX", "0,1,");
  prof.WriteString("UnwSysConfiguration", "TFActiveChannelsY", "1,");
  prof.WriteString("UnwSysConfiguration", "ChanColors", "255,");
  prof.WriteInt("MainFrame", "MainDiapazon", 12);  // not a range index: scale 2
  Make(300, 230);
  sweep->RedrawNow();
  EXPECT_EQ(sweep->m_strRowLabels, (std::vector<std::string>{"1Y", "2X"}));
  EXPECT_EQ(sweep->m_nScale, 2);
  EXPECT_EQ(Px(100, 60), qRgb(0, 0, 0));  // no background colour in the profile
  prof.Remove("UnwSysConfiguration");
  prof.Remove("MainFrame", "MainDiapazon");
}

TEST_F(SweepFixture, StoredRangeIndexOutsideTheListTakesItsDefault) {
  vz::AppProfile().WriteInt("TimeUnwrapper", "DiapazonIndex", 2147483647);
  Make(300, 230);
  sweep->RestoreState();
  EXPECT_EQ(sweep->m_nScale, 2);  // index 1
  sweep->RedrawNow();
  vz::AppProfile().Remove("TimeUnwrapper", "DiapazonIndex");
}

}  // namespace

// A live block drawn in parts on the paint threads leaves every pixel, the
// sweep's place and the indication as the block drawn whole: every style,
// at a scale where the traces reach the rows next to theirs, over blocks
// that wrap the sweep.
TEST_F(SweepFixture, ABlockDrawnInPartsLeavesEveryPixelAsOneDrawnWhole) {
  struct Case {
    const char* name;
    int scale;
    bool cscan, pulses;
  } cases[] = {{"lines", 1, false, false}, {"lines, traces over their rows", 8, false, false},
               {"c-scan", 1, true, false}, {"pulses", 4, false, true}};
  for (auto& t : display.TimeFragment.ActiveTraces) t = {1, 1};
  for (int c = 0; c < 16; ++c) display.ChanColors[c] = 0x1000F0 + 0x0F0F00 * c;
  sys.Porogi.bUseFirstChannel = 0;
  sys.Porogi.PrPorogX = 60;
  sys.Porogi.PrPorogX2 = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QImage> pictures;
    std::vector<std::vector<int>> shown;
    for (int parts : {1, 0}) {  // one part, and as many as there are threads
      const int before = vz::SetPaintParts(parts);
      Make(1400, 800);
      sweep->m_nScale = c.scale;
      sweep->DlgBar().m_CScan->setChecked(c.cscan);
      sweep->DlgBar().m_Pulses->setChecked(c.pulses);
      sweep->ResetData();
      indications.clear();
      uint32_t noise = 7;
      for (int frames : {1024, 700, 1024, 1000, 300}) {
        Feed(frames, [&](int f, int ch, int) {
          noise = noise * 1103515245u + 12345u;
          // Runs of calm values between full-range ones, and the extremes.
          if ((f / 40 + ch) % 3 == 0) return static_cast<int>(noise >> 16) % 2000 - 1000;
          if (f % 97 == 0) return ch % 2 ? -32768 : 32767;
          return static_cast<int>(static_cast<int16_t>(noise >> 16));
        });
      }
      pictures.push_back(sweep->Canvas().copy());
      shown.push_back(indications);
      shown.back().push_back(sweep->m_nSweepX);
      vz::SetPaintParts(before);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_EQ(shown[0], shown[1]);
  }
}
