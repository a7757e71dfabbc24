#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "displays/paintparts.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/unwdisplayconfig.h"
#include "platform/profile.h"
#include "processing/processedblock.h"
#include "settings/sysconfiguration.h"

namespace {

constexpr int kD = 16;
constexpr COLORREF kBack = 0x402010;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kYellow = 0x00FFFF;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

QRgb Rgb(COLORREF c) { return vz::ColorFromRef(c).rgb() | 0xFF000000u; }

// A fragment window with the shared services stood in: a display record, a
// configuration copy with thresholds on Y of 4096 and 8192 counts, blocks
// fed one by one, a processed recording in memory, and the indication and
// outputs recorded.
class FragmentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&display, 0, sizeof display);
    display.TimeFragment.BackColor = kBack;
    for (auto& c : display.ChanColors) c = kGreen;
    sys = SysConfiguration{};
    for (auto& table : sys.Calibration)
      for (auto& e : table) e = {0, 0, 1000, 0};
    sys.DopChan.DopKoef = 1000;
    auto& p = sys.Porogi;
    p.PrPorogVkl = 1;
    p.bVklSignalize = 1;
    p.PrPorogY = 625;    // 4096 counts
    p.PrPorogY2 = 1250;  // 8192 counts
    p.PorogColor1 = p.PorogColor2 = kYellow;
    p.PorogColor3 = p.PorogColor4 = kRed;
    p.IsPorogColor = 1;

    savedDisplay = vz::DisplayHooks();
    savedFragment = vz::FragmentHooks();
    auto& fh = vz::FragmentHooks();
    fh = {};
    fh.getDisplaySettings = [this](UnwDisplayConfig& out) { out = display; return true; };
    fh.hasFrame = [] { return true; };
    fh.analysisMode = [this] { return analysis; };
    fh.sampleCount = [this] { return samples; };
    fh.readSample = [this](int64_t n) -> std::pair<int16_t, int16_t> {
      if (n < 0 || n + 1 >= static_cast<int64_t>(file.size())) return {0, 0};
      return {file[n], file[n + 1]};
    };
    fh.timeSweep = [this](vz::TimeSweepView& v) {
      v = sweepView;
      return haveSweep;
    };
    fh.peakPair = [this](vz::FragmentServices::PeakPair& p) {
      p = peak;
      return havePeak;
    };
    auto& dh = vz::DisplayHooks();
    dh = {};
    dh.getSysConfig = [this](SysConfiguration& out) { out = sys; return true; };
    dh.channelCount = [](int kind) { return kind == 1 ? kD : kind == 2 ? kD - 1 : 2 * kD - 1; };
    dh.getLastBlock = [this](ProcessedBlock& b) { b = block; };
    dh.waitIndicator = [this](int level) { indications.push_back(level); };
    dh.startOutputs = [this] { ++outputs; };
    dh.timeSweepSpan = [this] { return std::pair<int32_t, int32_t>(0, 0); };
    dh.analysisFileReadable = [] { return true; };
    dh.processedFileFrames = [this] { return static_cast<int64_t>(file.size() / (3 * kD)); };
    dh.openTempFileForReading = [this](void* dest, int64_t offset, int64_t bytes, int) -> int {
      const int64_t have = static_cast<int64_t>(file.size()) * 2 - offset;
      const int64_t n = std::max<int64_t>(0, std::min(bytes, have));
      if (n > 0) std::memcpy(dest, reinterpret_cast<const char*>(file.data()) + offset, n);
      return static_cast<int>(n / (6 * kD));
    };
  }
  void TearDown() override {
    window.reset();
    vz::FragmentHooks() = savedFragment;
    vz::DisplayHooks() = savedDisplay;
  }

  void Make(int w, int h) {
    window = std::make_unique<CFragmentUnwrapper>();
    window->show();
    window->Client()->setFixedSize(w, h);
    window->adjustSize();
    QApplication::processEvents();
    ASSERT_EQ(window->Client()->size(), QSize(w, h));
    window->DlgBar().m_nCompression = 1;
  }
  template <class F>
  void Feed(int frames, F value) {
    block.count = static_cast<uint32_t>(frames);
    for (int f = 0; f < frames; ++f)
      for (int c = 0; c < kD; ++c) {
        block.values[(f * kD + c) * 3] = static_cast<int16_t>(value(f, c, 0));
        block.values[(f * kD + c) * 3 + 1] = static_cast<int16_t>(value(f, c, 1));
        block.values[(f * kD + c) * 3 + 2] = static_cast<int16_t>(f);
      }
    window->NotifyNewData();
  }
  // The processed recording: `frames` frames, value(f, channel, component).
  template <class F>
  void Record(int frames, F value) {
    file.assign(static_cast<size_t>(frames) * 3 * kD, 0);
    for (int f = 0; f < frames; ++f)
      for (int c = 0; c < kD; ++c) {
        file[(f * kD + c) * 3] = static_cast<int16_t>(value(f, c, 0));
        file[(f * kD + c) * 3 + 1] = static_cast<int16_t>(value(f, c, 1));
      }
  }
  // The plot, right of and below the margins, as it stands.
  QImage Plot() const {
    const QImage& img = window->Canvas();
    return img.copy(30, 30, img.width() - 30, img.height() - 30);
  }
  // What a live block leaves: the plot, the traces' levels, the indication
  // and whether the chart moves.
  struct Step {
    QImage plot;
    std::array<int32_t, 32> levels;
    std::vector<int> indications;
    bool scrolling;
  };
  int Count(int x, QRgb c, int y0 = 30, int y1 = -1) const {
    const QImage& img = window->Canvas();
    if (y1 < 0) y1 = img.height();
    int n = 0;
    for (int y = y0; y < y1; ++y) n += img.pixel(x, y) == c;
    return n;
  }

  UnwDisplayConfig display{};
  SysConfiguration sys{};
  ProcessedBlock block{};
  bool analysis = false;
  int32_t samples = 0;
  std::vector<int16_t> file;
  vz::TimeSweepView sweepView{0, 200, 100, 1};
  bool haveSweep = true;
  vz::FragmentServices::PeakPair peak;
  bool havePeak = false;
  std::vector<int> indications;
  int outputs = 0;
  std::unique_ptr<CFragmentUnwrapper> window;
  vz::DisplayServices savedDisplay;
  vz::FragmentServices savedFragment;
};

TEST_F(FragmentFixture, LiveSweepDrawsAZoneSegmentInThreeColours) {
  display.TimeFragment.ActiveTraces[0] = {0, 1};  // 1Y alone: one row of 200
  Make(400, 230);
  Feed(1, [](int, int, int) { return 0; });  // the empty frame
  ASSERT_EQ(window->m_nSweepX, 30);
  // 0, then a jump beyond threshold 2: the column at x = 31 runs through the
  // channel colour, the threshold-1 and the threshold-2 zone.
  Feed(3, [](int f, int, int k) { return k == 1 && f == 1 ? 12000 : 0; });
  const int x = 31;
  EXPECT_GT(Count(x, Rgb(kGreen)), 0);
  EXPECT_GT(Count(x, Rgb(kYellow)), 0);
  EXPECT_GT(Count(x, Rgb(kRed)), 0);
  EXPECT_EQ(window->m_strRowLabels, (std::vector<std::string>{"1Y"}));
}

TEST_F(FragmentFixture, LevelsRaiseTheIndicatorAndOnlyLevelTwoWithAnOutputCommandsIt) {
  display.TimeFragment.ActiveTraces[0] = {0, 1};
  sys.Vihod.bVihodVkl2 = 1;
  Make(400, 230);
  Feed(1, [](int, int, int) { return 0; });
  struct Case {
    int y;
    int level;
    int outputs;
  };
  const Case cases[] = {{4096, 0, 0}, {4097, 1, 0}, {-8192, 1, 0}, {8193, 2, 1}};
  for (const Case& c : cases) {
    indications.clear();
    outputs = 0;
    Feed(3, [&](int, int ch, int k) { return ch == 0 && k == 1 ? c.y : 0; });
    EXPECT_EQ(window->m_nTraceLevel[1], c.level) << c.y;
    EXPECT_EQ(indications, c.level ? std::vector<int>{c.level} : std::vector<int>{}) << c.y;
    EXPECT_EQ(outputs, c.outputs) << c.y;
  }
  sys.Vihod.bVihodVkl2 = 0;
  outputs = 0;
  Feed(3, [](int, int ch, int k) { return ch == 0 && k == 1 ? 9000 : 0; });
  EXPECT_EQ(outputs, 0) << "no output switched on";
}

TEST_F(FragmentFixture, SweepTurnsIntoAStripChartAtTheRightEdge) {
  display.TimeFragment.ActiveTraces[0] = {1, 0};
  Make(300, 130);
  Feed(1, [](int, int, int) { return 0; });
  for (int i = 0; i < 10; ++i) Feed(40, [](int f, int, int) { return (f % 20) * 500; });
  EXPECT_EQ(window->m_bScrolling, 1);
  EXPECT_GT(window->m_nHistoryFrames, 100);
  EXPECT_LE(window->m_nHistoryFrames, 300);
  // The strip chart draws its traces in the plot.
  int drawn = 0;
  for (int x = 31; x < 299; ++x) drawn += Count(x, Rgb(kGreen));
  EXPECT_GT(drawn, 100);
}

// The strip chart keeps its frame between paints. After each change its
// plot must be what a window shows that drew its frame anew (an expose
// before the next block), and differ from the picture before the change.
TEST_F(FragmentFixture, StripChartFrameFollowsEachChangeLikeAFreshlyDrawnOne) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"nothing", [] {}},
      {"threshold 1 of Y", [this] { sys.Porogi.PrPorogY = 400; }},
      {"thresholds off", [this] { sys.Porogi.PrPorogVkl = 0; }},
      {"background", [this] { display.TimeFragment.BackColor = 0x203040; }},
      {"a trace switched off", [this] { display.TimeFragment.ActiveTraces[1] = {0, 0}; }},
      {"range", [this] { window->m_nScale = 2; }},
      {"size", [this] {
         window->Client()->setFixedSize(380, 290);
         window->adjustSize();
         QApplication::processEvents();
       }},
  };
  auto signal = [](int f, int c, int k) { return ((f * (3 + c) + 40 * k) % 64) * 300 - 9000; };
  display.TimeFragment.ActiveTraces[0] = {1, 1};
  display.TimeFragment.ActiveTraces[1] = {0, 1};
  const UnwDisplayConfig display0 = display;
  const SysConfiguration sys0 = sys;
  for (const Case& c : cases) {
    QImage shown[2];
    for (int expose = 0; expose < 2; ++expose) {
      display = display0;
      sys = sys0;
      Make(420, 260);
      Feed(1, [](int, int, int) { return 0; });
      for (int i = 0; i < 14; ++i) Feed(40, signal);
      ASSERT_EQ(window->m_bScrolling, 1) << c.what;
      const QImage before = Plot();
      c.change();
      if (expose) window->RedrawNow();
      Feed(40, signal);
      shown[expose] = Plot();
      if (std::string(c.what) != "nothing") {
        EXPECT_TRUE(shown[expose] != before) << c.what;
      }
    }
    EXPECT_TRUE(shown[0] == shown[1]) << c.what << ": the kept frame differs from one drawn anew";
  }
}

// While nothing it is drawn with changes, the strip chart moves what it drew
// left and draws only the new frames. After every block its plot, its trace
// levels and the indication must be those of a window that drew the whole
// chart anew (an expose before each block): with blocks of odd and even
// sizes, a signal over the whole range, one that rests on the rows' dotted
// middle lines, defect marks in channel 15's row, and decimation.
TEST_F(FragmentFixture, StripChartMovedOnIsTheChartDrawnAnewAfterEveryBlock) {
  struct Case {
    const char* what;
    int compression;
    bool allTraces;
    std::function<int(std::mt19937&, int f, int c, int k)> value;
  };
  const Case cases[] = {
      {"full range", 1, true,
       [](std::mt19937& rng, int, int, int) { return static_cast<int>(rng() % 65536) - 32768; }},
      {"at rest with spikes", 1, true,
       [](std::mt19937& rng, int, int c, int k) {
         const unsigned r = rng() % 100;
         return r < 4 ? (k ? 9000 : -9000) * (c % 3 == 0 ? 1 : -1) : r < 8 ? 5000 : 0;
       }},
      {"slow waves, a few traces", 1, false,
       [](std::mt19937&, int f, int c, int k) { return ((f * (3 + c) + 40 * k) % 64) * 300 - 9000; }},
      {"full range, compression 3", 3, true,
       [](std::mt19937& rng, int, int, int) { return static_cast<int>(rng() % 65536) - 32768; }},
  };
  for (const Case& c : cases) {
    std::vector<Step> steps[2];
    for (int expose = 0; expose < 2; ++expose) {
      std::memset(&display.TimeFragment.ActiveTraces, 0, sizeof display.TimeFragment.ActiveTraces);
      for (int ch = 0; ch < kD; ++ch)
        if (c.allTraces || ch % 5 == 0) display.TimeFragment.ActiveTraces[ch] = {1, 1};
      Make(360, 420);
      window->DlgBar().m_nCompression = c.compression;
      std::mt19937 rng(7);
      auto signal = [&](int f, int ch, int k) { return c.value(rng, f, ch, k); };
      Feed(1, [](int, int, int) { return 0; });
      while (!window->m_bScrolling) Feed(50, signal);
      const int moves = window->m_nStripMoves;
      for (int i = 0; i < 40; ++i) {
        if (expose) window->RedrawNow();
        indications.clear();
        // Each block is drawn (more than two groups of the compression).
        Feed(static_cast<int>(2 + rng() % 70) * c.compression + 1, signal);
        steps[expose].push_back({Plot(), window->m_nTraceLevel, indications, window->m_bScrolling != 0});
      }
      // Without an expose every block but the first moved the chart on; with
      // one, none did.
      EXPECT_EQ(window->m_nStripMoves - moves, expose ? 0 : 39) << c.what;
    }
    for (size_t i = 0; i < steps[0].size(); ++i) {
      SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(i));
      EXPECT_TRUE(steps[0][i].plot == steps[1][i].plot) << "the moved chart differs from one drawn anew";
      EXPECT_EQ(steps[0][i].levels, steps[1][i].levels);
      EXPECT_EQ(steps[0][i].indications, steps[1][i].indications);
    }
  }
}

// What the client shows anew: the regions of its paint events.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* w) { w->installEventFilter(this); }
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

// A block that does not fit beside the frames held back makes one paint
// draw twice: the held frames, then the block. Every pixel either draw
// changed must be shown anew on the screen, when both move the chart on and
// when the second draws it anew.
TEST_F(FragmentFixture, APaintThatDrawsTwiceShowsWhatBothDrawsChanged) {
  struct Case {
    const char* what;
    int width;
    int moves;  // of the two draws, those that move the chart on
  };
  const Case cases[] = {{"both move the chart", 360, 2}, {"the second draws it anew", 280, 1}};
  display.TimeFragment.ActiveTraces[0] = {1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.width, 420);
    window->DlgBar().m_nCompression = 4;  // a full block is 256 frames drawn
    auto zero = [](int, int, int) { return 0; };
    Feed(1, zero);
    while (!window->m_bScrolling) Feed(50, zero);
    const int H = window->m_nHistoryFrames;
    // A spike in the first frame drawn of a full block; then as many frames
    // as bring it to the chart's left edge.
    Feed(1024, [](int f, int ch, int k) { return f < 4 && ch == 0 && k == 1 ? 20000 : 0; });
    const int spikeAt = std::max(H - 256, 0);
    ASSERT_TRUE(spikeAt == 0 || spikeAt > 2) << H;
    if (spikeAt > 0) Feed(4 * spikeAt, zero);
    // Held back: no more than two groups of the compression.
    Feed(8, zero);
    ASSERT_EQ(window->m_nBufferedFrames, 8);
    QApplication::processEvents();
    const QImage before = window->Canvas().copy();
    const int moves = window->m_nStripMoves;
    PaintWatch watch(window->Client());
    // The block lifts the X trace above its row's middle, away from the
    // spike below the Y trace's.
    Feed(1024, [](int, int ch, int k) { return ch == 0 && k == 0 ? 9000 : 0; });
    QApplication::processEvents();
    ASSERT_EQ(window->m_nStripMoves - moves, c.moves);
    const QImage& after = window->Canvas();
    int changed = 0, unshown = 0;
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x)
        if (after.pixel(x, y) != before.pixel(x, y)) {
          ++changed;
          if (!watch.painted.contains(QPoint(x, y))) ++unshown;
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(unshown, 0) << "changed pixels left off the screen";
  }
}

// Blocks drawn in parts on the paint threads, in the sweep and in the strip
// chart, leave every pixel, the levels and the indication as the blocks
// drawn whole.
TEST_F(FragmentFixture, BlocksDrawnInPartsLeaveTheChartAsBlocksDrawnWhole) {
  struct Case {
    const char* what;
    std::function<int(std::mt19937&, int f, int c, int k)> value;
  };
  const Case cases[] = {
      {"full range", [](std::mt19937& rng, int, int, int) { return static_cast<int>(rng() % 65536) - 32768; }},
      {"at rest with spikes and extremes",
       [](std::mt19937& rng, int f, int c, int k) {
         const unsigned r = rng() % 100;
         if (f % 89 == 0) return k ? 32767 : -32768;
         return r < 4 ? (k ? 9000 : -9000) * (c % 3 == 0 ? 1 : -1) : r < 8 ? 5000 : 0;
       }},
  };
  for (auto& t : display.TimeFragment.ActiveTraces) t = {1, 1};
  for (int ch = 0; ch < kD; ++ch) display.ChanColors[ch] = 0x2000E0 + 0x0D0B00 * ch;
  for (const Case& c : cases) {
    std::vector<Step> steps[2];
    for (int whole = 0; whole < 2; ++whole) {
      const int before = vz::SetPaintParts(whole ? 1 : 0);
      Make(1400, 700);
      std::mt19937 rng(11);
      auto signal = [&](int f, int ch, int k) { return c.value(rng, f, ch, k); };
      Feed(1, [](int, int, int) { return 0; });
      for (int i = 0; i < 12; ++i) {
        indications.clear();
        Feed(static_cast<int>(300 + rng() % 724), signal);
        steps[whole].push_back({Plot(), window->m_nTraceLevel, indications, window->m_bScrolling != 0});
      }
      vz::SetPaintParts(before);
    }
    ASSERT_TRUE(steps[0].back().scrolling) << "the blocks reach the strip chart";
    for (size_t i = 0; i < steps[0].size(); ++i) {
      SCOPED_TRACE(std::string(c.what) + ", block " + std::to_string(i));
      EXPECT_TRUE(steps[0][i].plot == steps[1][i].plot) << "drawn in parts, the chart differs";
      EXPECT_EQ(steps[0][i].levels, steps[1][i].levels);
      EXPECT_EQ(steps[0][i].indications, steps[1][i].indications);
      EXPECT_EQ(steps[0][i].scrolling, steps[1][i].scrolling);
    }
  }
}

// The analysis span is read in pieces of about 2730 frames: of whole groups
// of 2k frames at k = 4, while at k = 1400 a group spans two pieces. A peak
// is drawn at its group's first column when it is the group's first frame,
// else at its second.
TEST_F(FragmentFixture, AnalysisPeakIsKeptWhereverItsGroupMeetsAPieceEdge) {
  analysis = true;
  sys.Porogi.PrPorogVkl = 0;
  display.TimeFragment.ActiveTraces[0] = {0, 1};
  display.ChanColors[0] = kBlue;
  struct Case {
    int width, halfSpan, k, frame, column;
  };
  const Case cases[] = {
      {1000, 2000, 4, 2728, 682}, {1000, 2000, 4, 2729, 683}, {1000, 2000, 4, 2730, 683},
      {1000, 2000, 4, 2735, 683}, {1000, 2000, 4, 100, 25},   {100, 28000, 1400, 2700, 1},
      {100, 28000, 1400, 2750, 1}, {100, 28000, 1400, 2800, 2}, {100, 28000, 1400, 5000, 3},
  };
  for (const Case& c : cases) {
    Make(c.width, 230);
    sweepView = {0, c.halfSpan, c.halfSpan, 1};  // frames 0 .. 2 x halfSpan
    Record(2 * c.halfSpan + 100, [&c](int f, int, int k) { return k == 1 && f == c.frame ? -8000 : 0; });
    window->RedrawNow();
    ASSERT_EQ(window->DlgBar().m_nCompression, c.k);
    const int peakY = 30 + window->SampleToY(-8000, 0, vz::SweepRowHeight(230, 1));
    EXPECT_EQ(window->Canvas().pixel(30 + c.column, peakY), Rgb(kBlue)) << c.frame;
    EXPECT_NE(window->Canvas().pixel(30 + c.column + 2, peakY), Rgb(kBlue)) << c.frame;
  }
}

// A client squeezed to no width has no canvas and draws nothing; given its
// area back it draws again.
TEST_F(FragmentFixture, AClientWithoutAreaDrawsNothingUntilItGrowsAgain) {
  display.TimeFragment.ActiveTraces[0] = {1, 1};
  Make(400, 230);
  Feed(1, [](int, int, int) { return 0; });
  window->Client()->setFixedSize(0, 150);
  QApplication::processEvents();
  Feed(40, [](int f, int, int) { return f * 100; });
  window->RedrawNow();
  EXPECT_TRUE(window->Canvas().isNull());
  window->Client()->setFixedSize(400, 230);
  window->adjustSize();
  QApplication::processEvents();
  for (int i = 0; i < 3; ++i) Feed(40, [](int f, int, int) { return (f % 20) * 500; });
  ASSERT_EQ(window->Canvas().size(), QSize(400, 230));
  EXPECT_GT(Count(35, Rgb(kGreen)) + Count(40, Rgb(kGreen)) + Count(45, Rgb(kGreen)), 0);
}

TEST_F(FragmentFixture, AWideWindowAndAHighCompressionStayInsideTheHistory) {
  display.TimeFragment.ActiveTraces[0] = {1, 1};
  for (int compression : {1, 1000}) {
    Make(4000, 200);
    window->DlgBar().m_nCompression = compression;
    Feed(1, [](int, int, int) { return 0; });
    // A minute of signal at 1000 frames a second, in blocks of 100 frames.
    for (int i = 0; i < 600; ++i) Feed(100, [i](int f, int, int) { return ((i * 100 + f) % 300) * 50 - 7500; });
    EXPECT_LE(window->m_nHistoryFrames, vz::kFragmentHistoryValues / (3 * kD)) << compression;
    EXPECT_LE(window->m_pHistory.size(), static_cast<size_t>(vz::kFragmentHistoryValues)) << compression;
  }
}

TEST_F(FragmentFixture, AnalysisFirstColumnIsOnePixelInTheChannelColour) {
  analysis = true;
  display.TimeFragment.ActiveTraces[0] = {0, 1};
  display.ChanColors[0] = kBlue;
  Make(800, 230);
  // The sweep's marker spans 200 frames of a recording of 1000: k = 0,
  // stretched 730 / 200.
  sweepView = {0, 300, 100, 1};
  Record(1000, [](int f, int, int k) { return k == 1 ? (f % 40) * 300 : 0; });
  window->RedrawNow();
  const QImage& img = window->Canvas();
  EXPECT_EQ(Count(30, Rgb(kBlue), 30, img.height()), 1);
  EXPECT_GT(Count(35, Rgb(kBlue)) + Count(34, Rgb(kBlue)) + Count(33, Rgb(kBlue)), 0) << "lines from the second column";
  EXPECT_FALSE(window->HScrollBar()->isVisible()) << "k = 0 hides the scroll bar";
  EXPECT_EQ(window->DlgBar().m_nCompression, 0);
  EXPECT_EQ(window->m_nFirstFrame, 200);
  EXPECT_EQ(window->m_nLastFrame, 400);
  // Read-outs show "0,000" while nothing has been recorded.
  EXPECT_EQ(window->m_strReadouts, (std::vector<std::string>{"0,000"}));
}

TEST_F(FragmentFixture, AnalysisWithoutATimeSweepDrawsNothingAndReportsOnce) {
  analysis = true;
  haveSweep = false;
  display.TimeFragment.ActiveTraces[0] = {0, 1};
  Make(400, 230);
  const QImage before = window->Canvas();
  window->RedrawNow();
  window->RedrawNow();
  EXPECT_EQ(window->Canvas(), before);
}

TEST_F(FragmentFixture, PeakMarksInYellowAndRedOnPlaneOnesMainChannel) {
  analysis = true;
  display.TimeFragment.ActiveTraces[0] = {0, 1};
  display.TimeFragment.ActiveTraces[1] = {0, 1};
  Make(800, 430);
  // 1480 frames under the sweep's marker: k = 2, decimated one frame a column.
  sweepView = {0, 740, 740, 1};
  Record(1480, [](int, int, int) { return 0; });
  window->m_nMarkerPos = 300;
  window->m_nMarkerHalfWidth = 50;
  havePeak = true;
  peak.channel = 0;
  peak.compression = 2;
  peak.frames[0] = {20, 60};  // drawn frames 20 + 250 and 60 + 250
  window->RedrawNow();
  EXPECT_EQ(window->DlgBar().m_nCompression, 2);
  EXPECT_TRUE(window->HScrollBar()->isVisible());
  EXPECT_EQ(window->HScrollBar()->maximum(), 740 / 4) << "740 decimated frames";
  const QImage& img = window->Canvas();
  const int row0 = 30 + 200 / 2;
  EXPECT_EQ(img.pixel(30 + 270, row0 + 2), Rgb(kYellow));
  EXPECT_EQ(img.pixel(30 + 310, row0 + 2), Rgb(kRed));
  // Not on the other channel's row.
  EXPECT_NE(img.pixel(30 + 270, row0 + 200 + 2), Rgb(kYellow));
}

TEST_F(FragmentFixture, DraggingTheSubMarkerMovesItAndEndsAboveThePlot) {
  analysis = true;
  display.TimeFragment.ActiveTraces[0] = {0, 1};
  Make(800, 230);
  Record(1000, [](int, int, int) { return 0; });
  window->m_nMarkerPos = 0;  // never placed
  window->RedrawNow();
  ASSERT_EQ(window->m_nMarkerPos, 385);  // placed in the middle
  window->OnLButtonDown(30 + 385 + 4, 100);
  window->OnMouseMove(30 + 200, 100);
  EXPECT_EQ(window->m_nMarkerPos, 200);
  window->OnMouseMove(30 + 300, 20);
  EXPECT_EQ(window->m_nMarkerPos, 200) << "the drag ended above the plot";
  window->OnLButtonUp();
  window->OnLButtonDown(30 + 200 + 50 + 3, 100);  // the right edge
  window->OnMouseMove(30 + 200 + 80, 100);
  EXPECT_EQ(window->m_nMarkerHalfWidth, 80);
  window->OnLButtonUp();
  window->m_bNewData = 1;
  window->OnLButtonDown(30 + 200, 100);
  EXPECT_EQ(window->m_bDragging, 0) << "no grab while live data is pending";
}

}  // namespace

namespace {

TEST_F(FragmentFixture, StateRoundTripsThroughItsProfileSectionAndNotWhenMinimised) {
  Make(400, 230);
  window->setGeometry(40, 50, 500, 300);
  window->DlgBar().m_nCompression = 7;
  window->DlgBar().m_bX = 1;
  window->SaveState();
  vz::ProfileFile& prof = vz::AppProfile();
  EXPECT_EQ(prof.GetInt("FragmentUnwrapper", "CompressValue", 0), 7);
  EXPECT_EQ(prof.GetInt("FragmentUnwrapper", "FragCheckX", 0), 1);
  EXPECT_EQ(prof.GetInt("FragmentUnwrapper", "FragCheckY", 1), 0);
  EXPECT_EQ(prof.GetInt("FragmentUnwrapper", "WinState", 0), 1);

  auto other = std::make_unique<CFragmentUnwrapper>();
  other->RestoreState();
  EXPECT_EQ(other->geometry(), QRect(40, 50, 500, 300));
  EXPECT_EQ(other->DlgBar().m_nCompression, 7);
  EXPECT_EQ(other->DlgBar().m_bX, 1);

  // Closed while minimised: the stored values stay.
  window->DlgBar().m_nCompression = 3;
  window->showMinimized();
  QApplication::processEvents();
  window->SaveState();
  EXPECT_EQ(prof.GetInt("FragmentUnwrapper", "CompressValue", 0), 7);
}

}  // namespace
