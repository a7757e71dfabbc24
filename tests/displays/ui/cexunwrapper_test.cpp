// The complex-plane window drawn offscreen: axes, grid, zones, projection
// boxes, the live trace with its cross and its indication, the analysis
// picture with the peak-to-peak marks; the label, the drags and the sheet.
#include "displays/ui/cexunwrapper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "displays/ui/dlgbar.h"
#include "platform/ui/statuslabel.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "processing/processedblock.h"
#include "settings/sysconfiguration.h"
#include "tests/support/testhome.h"
#include "platform/ui/cellheightfont.h"

namespace {

using vz::DisplayHost;

constexpr int W = 600, H = 449;  // plot 32..432: centre (300, 232), grid step 40
constexpr QRgb kGrey = 0xFF808080;
constexpr QRgb kBlack = 0xFF000000;

// The settings pages as a complex plane sees them.
class FakeSettings : public vz::CexSettingsAccess {
 public:
  bool pageShown = false;
  int method = 0, channel = 0;
  bool marker = false, calInit = true, centInit = true, dopInit = true;
  int32_t refAmp = -1, refPhase = -1;
  int32_t gain[16] = {}, shift[16] = {}, cx[16] = {}, cy[16] = {};
  int32_t dopX = 0, dopY = 0, dopGain = 1000, dopShift = 0;
  int applied = 0, updates = 0;
  int32_t graduationPhase = 9999;
  bool CalibrationPageShown() const override { return pageShown; }
  int CalibrationMethod() const override { return method; }
  int CalibrationChannel() const override { return channel; }
  bool MarkerSwitch() const override { return marker; }
  bool CalibrationInitialised() const override { return calInit; }
  void SetMarkerReference(int32_t a, int32_t p) override { refAmp = a, refPhase = p; }
  void UpdateCalibrationPage(int, int) override { ++updates; }
  void UpdateMethodControls() override {}
  void ResetCalibration() override {}
  int32_t Gain(int c) const override { return gain[c]; }
  void SetGain(int c, int32_t g) override { gain[c] = g; }
  int32_t PhaseShift(int c) const override { return shift[c]; }
  void SetPhaseShift(int c, int32_t s) override { shift[c] = s; }
  bool CentringInitialised() const override { return centInit; }
  int CentringChannel() const override { return channel; }
  void GetCentre(int c, int32_t& x, int32_t& y) const override { x = cx[c], y = cy[c]; }
  void SetCentre(int c, int32_t x, int32_t y) override { cx[c] = x, cy[c] = y; }
  void SelectCentringChannel(int) override { ++updates; }
  bool DopChanInitialised() const override { return dopInit; }
  void GetDopCentre(int32_t& x, int32_t& y) const override { x = dopX, y = dopY; }
  void SetDopCentre(int32_t x, int32_t y) override { dopX = x, dopY = y; }
  int32_t DopGain() const override { return dopGain; }
  void SetDopGain(int32_t g) override { dopGain = g; }
  int32_t DopShift() const override { return dopShift; }
  void SetDopShift(int32_t s) override { dopShift = s; }
  void UpdateDopDerivedValues() override { ++updates; }
  void ApplySettings() override { ++applied; }
  void GraduationSetPhase(int32_t phase) override { graduationPhase = phase; }
};

class CexPlaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::ResetProfilesForTests();
    std::filesystem::remove(vz::AppProfile().Path());
    sheet = std::make_unique<CUnwConfigDlg>();
    sheet->Pages().CexWindows[0].MainChannel = 1;
    sheet->Pages().CexWindows[0].BackColor = 0x000000;
    for (uint32_t& c : sheet->Pages().ChanColors) c = 0x0000FF;  // red
    sheet->GatherDisplaySettings();
    DisplayHost::SetDisplaySheet(sheet.get());
    DisplayHost::SetHostPresent(true);
    auto& h = vz::DisplayHooks();
    h = vz::DisplayServices{};
    h.getSysConfig = [this](SysConfiguration& c) { c = cfg; return true; };
    h.channelCount = [](int kind) { return kind == 0 ? 31 : (kind == 1 ? 16 : 15); };
    h.getLastBlock = [this](ProcessedBlock& b) { b = *block; };
    h.waitIndicator = [this](int level) { indications.push_back(level); };
    h.startOutputs = [this] { ++outputs; };
    h.cexSettings = [this] { return &settings; };
    cfg.Porogi.PorogColor2 = 0x00FFFF;  // yellow
    cfg.Porogi.PorogColor4 = 0xFF0000;  // blue
    block = std::make_unique<ProcessedBlock>();
    plane = std::make_unique<CCexUnwrapper>(1);
    plane->Client()->setFixedSize(W, H);
    plane->show();
    QApplication::processEvents();
    ASSERT_EQ(plane->ClientRect().size(), QSize(W, H));
  }
  void TearDown() override {
    plane.reset();
    vz::DisplayHooks() = vz::DisplayServices{};
    DisplayHost::SetDisplaySheet(nullptr);
    DisplayHost::SetHostPresent(false);
  }

  QImage DrawEmpty() {
    QPainter p(&plane->Canvas());
    plane->DrawAll(p, plane->ClientRect());
    p.end();
    return plane->Canvas().copy();
  }
  // Whether the colour lies within `r` pixels of (x, y).
  static bool Near(const QImage& img, int x, int y, QRgb colour, int r = 1) {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (img.pixel(x + dx, y + dy) == colour) return true;
    return false;
  }
  static int CountInColumn(const QImage& img, int x, int y0, int y1, QRgb colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y) n += img.pixel(x, y) == colour;
    return n;
  }
  void SetFrames(const std::vector<std::pair<int16_t, int16_t>>& points) {
    std::memset(block->values, 0, sizeof block->values);
    for (size_t i = 0; i < points.size(); ++i) {
      block->values[i * 48] = points[i].first;  // channel 0 of 16
      block->values[i * 48 + 1] = points[i].second;
    }
    block->count = static_cast<uint32_t>(points.size());
  }

  SysConfiguration cfg;
  FakeSettings settings;
  std::unique_ptr<CUnwConfigDlg> sheet;
  std::unique_ptr<ProcessedBlock> block;
  std::unique_ptr<CCexUnwrapper> plane;
  std::vector<int> indications;
  int outputs = 0;
};

TEST_F(CexPlaneTest, AxesAndGridAtTheirPixels) {
  const QImage img = DrawEmpty();
  // Solid axes: x = W / 2 from the plot top to its bottom, y = (432 + 32) / 2 across.
  EXPECT_EQ(CountInColumn(img, 300, 32, 432, kGrey), 400);
  EXPECT_EQ(img.pixel(300, 31), kBlack);
  for (int x : {0, 50, 599}) EXPECT_EQ(img.pixel(x, 232), kGrey) << x;
  // Dotted grid lines every 40 pixels inside the square 100..500 x 32..432.
  for (int i : {-5, -3, -1, 1, 2, 4}) {
    const int x = 300 + 40 * i;
    if (x >= 500) continue;
    EXPECT_GT(CountInColumn(img, x, 32, 432, kGrey), 100) << x;
    EXPECT_LE(CountInColumn(img, x + 1, 33, 431, kGrey), 12) << x + 1;  // only the crossings
  }
  EXPECT_EQ(CountInColumn(img, 60, 32, 432, kGrey), 1);  // outside the square: the axis only
  EXPECT_EQ(img.pixel(310, 105), kBlack);
}

TEST_F(CexPlaneTest, SectorZoneOfEachKind) {
  cfg.Porogi.bVkl = 1;
  cfg.Porogi.FirstAngle = 90;
  cfg.Porogi.Radius = 2500;   // 100 pixels
  cfg.Porogi.Radius2 = 5000;  // 200 pixels
  auto at = [](double r, double deg) {
    return QPoint(int(300 + r * std::cos(deg * M_PI / 180)), int(232 - r * std::sin(deg * M_PI / 180)));
  };
  struct Case {
    int opening;
    bool inverse;
    double r, angle;
    bool zone;
  };
  const Case cases[] = {
      {30, false, 100, 100, true},   // inner arc inside 60..120
      {30, false, 200, 75, true},    // outer arc
      {30, false, 100, -45, false},  // outside the sector
      {30, false, 150, 60.5, true},  // radial segment at 60 degrees
      {30, false, 100, 280, false},  // the opposite side: not without inversion
      {30, true, 100, 280, true},    // the inverted zone adds 240..300
      {30, true, 200, 255, true},
      {180, false, 100, -45, true},  // start and end coincide: the full circle
      {180, false, 200, 200, true},
      {0, false, 100, -45, true},    // an opening of 0 also gives coinciding ends
  };
  for (const Case& c : cases) {
    cfg.Porogi.LastAngle = c.opening;
    cfg.Porogi.bInv = c.inverse;
    const QImage img = DrawEmpty();
    const QPoint p = at(c.r, c.angle);
    EXPECT_EQ(Near(img, p.x(), p.y(), kGrey), c.zone)
        << "opening " << c.opening << " inv " << c.inverse << " r " << c.r << " at " << c.angle;
  }
  // A zone is drawn only for a main channel that is tested: none for "нет".
  cfg.Porogi.LastAngle = 180;
  sheet->LiveRecord().CexWindows[0].MainChannel = 0;
  const QImage none = DrawEmpty();
  const QPoint p = at(100, -45);
  EXPECT_FALSE(Near(none, p.x(), p.y(), kGrey));
}

TEST_F(CexPlaneTest, BothProjectionBoxes) {
  cfg.Porogi.PrPorogVkl = 1;
  cfg.Porogi.PrPorogX = 1250;   // 8192 counts: 49 pixels
  cfg.Porogi.PrPorogY = 750;    // 4915 counts: 29 pixels
  cfg.Porogi.PrPorogX2 = 2250;  // 14745 counts: 89 pixels
  cfg.Porogi.PrPorogY2 = 0;     // box 2 spans the grid's height
  const QImage img = DrawEmpty();
  EXPECT_TRUE(Near(img, 251, 215, kGrey));  // box 1 left edge
  EXPECT_TRUE(Near(img, 349, 215, kGrey));  // right edge
  EXPECT_TRUE(Near(img, 290, 203, kGrey));  // top edge
  EXPECT_TRUE(Near(img, 290, 261, kGrey));  // bottom edge
  EXPECT_TRUE(Near(img, 211, 215, kGrey));  // box 2 left edge
  EXPECT_TRUE(Near(img, 389, 390, kGrey));  // box 2 right edge, below box 1
  EXPECT_FALSE(Near(img, 231, 215, kGrey)); // between the boxes
  EXPECT_FALSE(Near(img, 290, 185, kGrey)); // above box 1, inside box 2
}

TEST_F(CexPlaneTest, LiveTraceAndItsCross) {
  // The first notified paint after construction only clears.
  SetFrames({{0, 0}, {6554, 0}, {6554, 6554}});
  plane->NotifyNewData();
  const QImage cleared = plane->Canvas().copy();
  EXPECT_EQ(cleared.pixel(320, 230), kBlack);
  // Then a block of three frames is drawn at once: frames 0 and 1.
  plane->NotifyNewData();
  const QImage traced = plane->Canvas().copy();
  const QRgb red = 0xFFFF0000;
  for (int x : {301, 310, 320, 330}) EXPECT_EQ(traced.pixel(x, 230), red) << x;  // cY = H / 2 + 6
  EXPECT_NE(traced.pixel(339, 240), red);  // frame 2 is not drawn yet
  EXPECT_EQ(plane->m_nFrameCount, 0);
  EXPECT_EQ(plane->m_nLastX[0], 339);
  // The cross at the last point, drawn twice in exclusive-or mode, leaves the canvas as it was.
  QImage before = plane->Canvas().copy();
  {
    QPainter p(&plane->Canvas());
    p.setPen(QPen(Qt::red, 1));
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    plane->DrawCross(p, 200, 300, true);
    EXPECT_NE(plane->Canvas().pixel(197, 300), before.pixel(197, 300));
    plane->DrawCross(p, 200, 300, true);
  }
  EXPECT_EQ(plane->Canvas(), before);
  // Two frames wait for the next block.
  SetFrames({{0, 100}, {0, 200}});
  plane->NotifyNewData();
  EXPECT_EQ(plane->m_nFrameCount, 2);
}

TEST_F(CexPlaneTest, TheSampleBufferNeverOverflows) {
  // With compression 500 a pass needs more than 1000 frames; blocks of 1000
  // frames (48000 values) fill the buffer at once.
  plane->SetCompressionFactor(500);
  std::vector<std::pair<int16_t, int16_t>> points(1000, {100, 100});
  SetFrames(points);
  plane->NotifyNewData();  // clears
  plane->NotifyNewData();
  EXPECT_EQ(plane->m_nFrameCount, 1000);
  plane->NotifyNewData();  // would not fit: what is held is drawn first
  EXPECT_EQ(plane->m_nFrameCount, 1000);
  EXPECT_EQ(plane->m_nLastX[0], 300 + plane->ValueToPixels(100));
}

TEST_F(CexPlaneTest, AWindowTooLowForAPlotDrawsNothingButItsBackground) {
  sheet->LiveRecord().CexWindows[0].BackColor = 0x0000FF;
  plane->Client()->setFixedSize(W, 45);
  QApplication::processEvents();
  ASSERT_EQ(plane->ClientRect().height(), 45);
  SetFrames({{100, 100}, {200, 200}, {300, 300}});
  plane->NotifyNewData();
  plane->NotifyNewData();
  plane->OnMouseMove(QPoint(300, 20));
  EXPECT_EQ(plane->m_pPanes[0]->text(), QString::fromUtf8("Aмплитуда: 0,000"));
  plane->OnGainMode();
  plane->OnLButtonDown(QPoint(300, 20));
  plane->OnMouseMove(QPoint(300, 10));
  EXPECT_EQ(settings.gain[0], 0);
  const QImage img = DrawEmpty();
  EXPECT_EQ(img.pixel(300, 30), 0xFFFF0000);
}

TEST_F(CexPlaneTest, ThresholdsRaiseTheIndicationAndTheOutputs) {
  struct Case {
    int16_t x;
    bool signalize, output;
    std::vector<int> levels;
    int outputs;
  };
  cfg.Porogi.PrPorogVkl = 1;
  cfg.Porogi.PrPorogX = 100;   // 655.36
  cfg.Porogi.PrPorogX2 = 500;  // 3276.8
  const Case cases[] = {
      {0, true, true, {}, 0},
      {700, true, true, {1}, 0},
      {4000, true, true, {2}, 1},
      {4000, false, true, {}, 1},   // no alarm: the outputs still start
      {4000, true, false, {2}, 0},  // no output switched on
      {3276, true, true, {1}, 0},   // below threshold 2
  };
  for (const Case& c : cases) {
    cfg.Porogi.bVklSignalize = c.signalize;
    cfg.Vihod.bVihodVkl2 = c.output;
    indications.clear();
    outputs = 0;
    plane->ClearData();
    SetFrames({{0, 0}});
    plane->NotifyNewData();  // clears
    SetFrames({{c.x, 0}, {c.x, 0}, {c.x, 0}});
    plane->NotifyNewData();
    EXPECT_EQ(indications, c.levels) << c.x;
    EXPECT_EQ(outputs, c.outputs) << c.x;
  }
  // Only the first channel raises anything when thresholds apply to it alone.
  cfg.Porogi.bUseFirstChannel = 1;
  sheet->LiveRecord().CexWindows[0].MainChannel = 2;
  indications.clear();
  plane->ClearData();
  plane->NotifyNewData();
  std::memset(block->values, 0, sizeof block->values);
  for (int i = 0; i < 3; ++i) block->values[i * 48 + 3] = 4000;
  block->count = 3;
  plane->NotifyNewData();
  EXPECT_TRUE(indications.empty());
}

TEST_F(CexPlaneTest, AnalysisPictureWithPeakToPeakMarks) {
  // Four frames of channel 0: the farthest pair is frame 0 and frame 2.
  const int16_t frames[4][2] = {{-3277, 0}, {0, 0}, {3277, 3277}, {100, 100}};
  auto& h = vz::DisplayHooks();
  h.timeSweepSpan = [] { return std::pair<int32_t, int32_t>{10, 14}; };
  h.analysisFileReadable = [] { return true; };
  int64_t askedOffset = -1;
  h.openTempFileForReading = [&](void* dest, int64_t offset, int64_t bytes, int source) {
    askedOffset = offset;
    EXPECT_EQ(source, 1);
    EXPECT_EQ(bytes, 4 * 6 * 16);
    auto* v = static_cast<int16_t*>(dest);
    for (int i = 0; i < 4; ++i) {
      v[i * 48] = frames[i][0];
      v[i * 48 + 1] = frames[i][1];
    }
    return 4;
  };
  plane->m_bPeakToPeak = 1;
  plane->DrawAnalysis(plane->ClientRect());
  EXPECT_EQ(askedOffset, 10 * 6 * 16);
  EXPECT_EQ(plane->m_nSpanFirst, 10);
  EXPECT_EQ(plane->CompressionFactor(), 1);
  const QImage& img = plane->Canvas();
  // Marks at (W/2 + px, H/2 + 7 + py), one pixel lower on the window.
  const int p = plane->ValueToPixels(3277);
  const QPoint yellow(300 - p, 231 + 1), red(300 + p, 231 + p + 1);
  EXPECT_EQ(img.pixel(yellow), 0xFFFFFF00);
  EXPECT_EQ(img.pixel(red), 0xFFFF0000);
  EXPECT_EQ(plane->m_ptPeak1[0], (vz::PlanePoint{-3277, 0}));
  EXPECT_EQ(plane->m_nPeakFrames[0], (std::pair<int32_t, int32_t>{0, 2}));
  // The phase went to the graduation page; the texts stand at (10, 70) and (10, 85).
  EXPECT_EQ(settings.graduationPhase, -26);  // atan(3277 / 6554) = 26.6
  int redText = 0;
  for (int y = 71; y < 100; ++y)
    for (int x = 10; x < 120; ++x) redText += img.pixel(x, y) == 0xFFFF0000;
  EXPECT_GT(redText, 40);
  // The texts themselves: red on black in bold "Arial Cyr" of height 14 (the
  // character cell), each in its own black box at (10, 70) and (10, 85), one
  // pixel lower on the window.
  {
    const QFont font = vz::CellHeightFont(QStringLiteral("Arial Cyr"), 14, QFont::Bold);
    EXPECT_EQ(QFontMetrics(font).height(), 14);
    const QFontMetrics fm(font);
    for (auto [text, y] : {std::pair{QString::fromUtf8("Амп.:  4,472"), 70},  // 1118 mV x 4 / 1000
                           std::pair{QString::fromUtf8("Фаза:  -26"), 85}}) {
      const QRect box(10, y, fm.horizontalAdvance(text), fm.height());
      QImage ref(box.size(), QImage::Format_RGB32);
      ref.fill(Qt::black);
      QPainter rp(&ref);
      rp.setFont(font);
      rp.setPen(QColor(0xFF, 0, 0));
      rp.drawText(QRect(QPoint(0, 0), box.size()), Qt::AlignLeft | Qt::AlignTop, text);
      rp.end();
      int differ = 0;
      for (int yy = 0; yy < box.height(); ++yy)
        for (int xx = 0; xx < box.width(); ++xx)
          differ += img.pixel(box.x() + xx, box.y() + 1 + yy) != ref.pixel(xx, yy);
      EXPECT_EQ(differ, 0) << text.toStdString();
    }
  }
  // The trace itself: from frame 0 to frame 1 along the row of cY = H / 2 + 6.
  EXPECT_EQ(img.pixel(300 - p / 2, 230 + 1), 0xFFFF0000);
}

TEST_F(CexPlaneTest, ALongSpanIsThinnedAsIfReadWhole) {
  // 100003 frames of a sweep with compression 40 -> factor 10 (groups of
  // 20): the span is read in pieces, and the picture, the peak pair and its
  // frame indexes are those of thinning the whole span at once.
  static constexpr int kFrames = 100003, kFirst = 7;
  std::vector<int16_t> recording(static_cast<size_t>(kFirst + kFrames) * 48 + 48);
  for (int i = 0; i < kFirst + kFrames; ++i) {
    recording[static_cast<size_t>(i) * 48] = static_cast<int16_t>(9000 * std::sin(i * 0.0007) + (i % 13) * 50);
    recording[static_cast<size_t>(i) * 48 + 1] = static_cast<int16_t>(9000 * std::cos(i * 0.0011) - (i % 7) * 80);
    recording[static_cast<size_t>(i) * 48 + 2] = static_cast<int16_t>(i);
  }
  auto& h = vz::DisplayHooks();
  h.timeSweepSpan = [] { return std::pair<int32_t, int32_t>{kFirst, kFirst + kFrames}; };
  h.analysisFileReadable = [] { return true; };
  h.analysisSourceCompression = [] { return 40; };
  int64_t next = int64_t{kFirst} * 96;
  bool contiguous = true;
  h.openTempFileForReading = [&](void* dest, int64_t offset, int64_t bytes, int) {
    contiguous = contiguous && offset == next;
    next = offset + bytes;
    const int64_t have = int64_t{kFirst + kFrames} * 96 - offset;
    const int64_t n = std::max<int64_t>(0, std::min(bytes, have));
    std::memcpy(dest, reinterpret_cast<const char*>(recording.data()) + offset, static_cast<size_t>(n));
    return static_cast<int>(n / 96);
  };
  cfg.Porogi.PrPorogVkl = 1;
  cfg.Porogi.PrPorogX = 1000;
  cfg.Porogi.PrPorogX2 = 1300;
  plane->m_bPeakToPeak = 1;
  plane->DrawAnalysis(plane->ClientRect());
  EXPECT_TRUE(contiguous);
  EXPECT_EQ(next, int64_t{kFirst + kFrames} * 96);
  ASSERT_EQ(plane->CompressionFactor(), 10);
  const QImage pieces = plane->Canvas().copy();
  const vz::PlanePoint p1 = plane->m_ptPeak1[0], p2 = plane->m_ptPeak2[0];
  const auto frames = plane->m_nPeakFrames[0];

  // The same span thinned whole.
  std::vector<int16_t> whole(recording.begin() + kFirst * 48, recording.begin() + (kFirst + kFrames) * 48);
  const int n = plane->DecimateMinMax(whole.data(), kFrames);
  EXPECT_EQ(n, kFrames / 20 * 2);
  const vz::PeakResult r = vz::FindPeakToPeak(whole.data(), n, 16, 0, {}, {});
  EXPECT_EQ(p1, r.point1);
  EXPECT_EQ(p2, r.point2);
  EXPECT_EQ(frames, (std::pair<int32_t, int32_t>{r.frame1, r.frame2}));
  // The trace runs through the thinned points: its middle point carries the white cross part.
  const QPoint mid(300 + plane->ValueToPixels(whole[static_cast<size_t>(n / 2) * 48]),
                   230 + plane->ValueToPixels(whole[static_cast<size_t>(n / 2) * 48 + 1]) + 1);
  EXPECT_EQ(pieces.pixel(mid.x() - 1, mid.y() - 2), 0xFFFFFFFF);
}

TEST_F(CexPlaneTest, AnEmptySpanShowsOnlyThePlane) {
  auto& h = vz::DisplayHooks();
  h.timeSweepSpan = [] { return std::pair<int32_t, int32_t>{5, 5}; };
  bool read = false;
  h.openTempFileForReading = [&](void*, int64_t, int64_t, int) { read = true; return 0; };
  h.analysisFileReadable = [] { return true; };
  plane->DrawAnalysis(plane->ClientRect());
  EXPECT_FALSE(read);
  EXPECT_EQ(plane->Canvas().pixel(300, 101), kGrey);  // the vertical axis, one pixel lower
}

TEST_F(CexPlaneTest, ChannelLabelTextAndColour) {
  struct Case {
    int channel;
    const char* text;
    QColor back;
  };
  sheet->LiveRecord().ChanColors[2] = 0x00FF00;
  sheet->LiveRecord().ChanColors[15] = 0xFF0000;
  const Case cases[] = {
      {0, "нет", QColor(0x80, 0x80, 0x80)},
      {3, "Канал 3", QColor(0, 0xFF, 0)},
      {16, "Доп.канал", QColor(0, 0, 0xFF)},
      {17, "нет", QColor(0x80, 0x80, 0x80)},
  };
  for (const Case& c : cases) {
    sheet->LiveRecord().CexWindows[0].MainChannel = c.channel;
    plane->UpdateChannelLabel();
    EXPECT_EQ(plane->m_pChannelLabel->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(plane->m_pChannelLabel->BkColor(), c.back) << c.channel;
    EXPECT_EQ(plane->m_pChannelLabel->TextColor(), QColor(0xFF, 0xFF, 0xFF));
  }
}

TEST_F(CexPlaneTest, ToolModeDragsAndTheirSquare) {
  QComboBox* list = plane->m_pDlgBar->m_ChannelCombo;
  ASSERT_EQ(list->count(), 17);  // "нет", 1..15, "Доп."
  list->setCurrentIndex(2);      // channel 2: index 1
  settings.gain[1] = 20000;
  plane->OnGainMode();
  plane->OnLButtonDown(QPoint(300, 300));
  plane->OnMouseMove(QPoint(300, 100));  // upwards by 15075: the gain stops at its top
  EXPECT_EQ(settings.gain[1], 30000);
  settings.gain[1] = 5000;
  plane->OnMouseMove(QPoint(300, 429));  // down by about 24800: its bottom
  EXPECT_EQ(settings.gain[1], 1);
  // Leaving the square (x below 100) ends the drag; coming back does nothing.
  plane->OnMouseMove(QPoint(50, 200));
  EXPECT_EQ(plane->m_bDrag, 0);
  plane->OnMouseMove(QPoint(300, 100));
  EXPECT_EQ(settings.gain[1], 1);
  // Rotation, then centring on the additional channel.
  plane->OnRotateMode();
  EXPECT_FALSE(plane->m_bGainMode);
  plane->OnLButtonDown(QPoint(300, 400));
  plane->OnMouseMove(QPoint(300, 40));
  EXPECT_EQ(settings.shift[1], 180);
  list->setCurrentIndex(16);
  plane->OnCentreMode();
  settings.dopX = -100;
  settings.dopY = 500;
  plane->OnLButtonDown(QPoint(300, 232));
  plane->OnMouseMove(QPoint(498, 40));  // about +4970 mV in X and -4750 in Y
  EXPECT_EQ(settings.dopX, -5000);  // the additional channel moves the other way in X
  EXPECT_EQ(settings.dopY, 5000);
  // "нет": no setting changes.
  list->setCurrentIndex(0);
  settings.cx[0] = 7;
  plane->OnLButtonDown(QPoint(300, 232));
  plane->OnMouseMove(QPoint(400, 300));
  EXPECT_EQ(settings.cx[0], 7);
}

TEST_F(CexPlaneTest, ReadOutPanesUseTheDecimalComma) {
  plane->OnMouseMove(QPoint(50, 232));  // outside the square
  EXPECT_EQ(plane->m_pPanes[0]->text(), QString::fromUtf8("Aмплитуда: 0,000"));
  EXPECT_EQ(plane->m_pPanes[1]->text(), QString::fromUtf8("Фаза: 0"));
  plane->OnMouseMove(QPoint(300, 200));  // above the centre
  EXPECT_EQ(plane->m_pPanes[1]->text(), QString::fromUtf8("Фаза: 90"));
  // 29 pixels above the centre row H / 2 + 5: Y = 4775 counts, positive upwards.
  EXPECT_EQ(plane->m_pPanes[3]->text(), QString::fromUtf8("Y: 2,914"));
  EXPECT_EQ(plane->m_pPanes[2]->text(), QString::fromUtf8("X: 0,000"));
}

TEST_F(CexPlaneTest, MarkerClickArmsFirstThenStoresTheReference) {
  settings.pageShown = true;
  settings.marker = true;
  plane->OnLButtonDown(QPoint(350, 232));
  EXPECT_EQ(settings.refAmp, -1);  // the first click only arms
  plane->OnLButtonDown(QPoint(350, 200));
  EXPECT_EQ(CCexUnwrapper::MarkerPosition(), QPoint(350, 200));
  EXPECT_GT(settings.refAmp, 0);
  EXPECT_GT(settings.refPhase, 0);
  // Below the square the marker is clamped onto its bottom edge.
  plane->OnLButtonDown(QPoint(350, 900));
  EXPECT_EQ(CCexUnwrapper::MarkerPosition().y(), H);
}

TEST_F(CexPlaneTest, ProfileStateOfEachPlaneIsItsOwn) {
  plane->SetCompressionFactor(7);
  plane->SaveWindowState();
  EXPECT_EQ(vz::AppProfile().GetInt("CexUnwrapper 1", "CompressValue", 0), 7);
  CCexUnwrapper second(2);
  vz::AppProfile().WriteInt("UnwSysConfiguration", "CexGlavniyChan 1", 3);
  vz::AppProfile().WriteInt("CexUnwrapper 2", "CompressValue", 4);
  second.RestoreWindowState();
  EXPECT_EQ(second.CompressionFactor(), 4);
  EXPECT_EQ(second.m_pDlgBar->m_ChannelCombo->currentIndex(), 3);
  EXPECT_EQ(CCexUnwrapper::CurrentPlane(), 2);
  second.showMinimized();
  vz::AppProfile().WriteInt("CexUnwrapper 2", "CompressValue", 11);
  second.SaveWindowState();  // minimised: nothing written
  EXPECT_EQ(vz::AppProfile().GetInt("CexUnwrapper 2", "CompressValue", 0), 11);
}

TEST_F(CexPlaneTest, StoredRangeIndexAndMainChannelOutsideTheirListsTakeTheDefaults) {
  // Without a main frame the plane reads its range from the profile.
  DisplayHost::SetHostPresent(false);
  vz::AppProfile().WriteInt("CexUnwrapper 2", "DiapazonIndex", 2147483647);
  vz::AppProfile().WriteInt("UnwSysConfiguration", "CexGlavniyChan 2", -2147483647 - 1);
  CCexUnwrapper second(2);
  second.RestoreWindowState();
  EXPECT_EQ(second.m_nScale, 1);  // index 0
  UnwDisplayConfig record{};
  second.ReadPlaneSettingsFromProfile(record);
  EXPECT_EQ(record.CexWindows[1].MainChannel, 0);
  // Drawing with it draws the plane and no channel.
  sheet->LiveRecord().CexWindows[0].MainChannel = -2147483647 - 1;
  plane->UpdateChannelLabel();
  EXPECT_EQ(plane->m_pChannelLabel->text(), QString::fromUtf8("нет"));
  DrawEmpty();
}

TEST(UnwConfigSheet, GatherMakesSixteenPensAndCgrRoundTrips) {
  vz::ResetProfilesForTests();
  std::filesystem::remove(vz::AppProfile().Path());
  CUnwConfigDlg sheet;
  EXPECT_EQ(sheet.ChanPen(0), nullptr);  // no pens before the first gather
  sheet.LoadDisplaySettingsFromProfile();
  sheet.GatherDisplaySettings();
  for (int k = 0; k < 16; ++k) {
    ASSERT_NE(sheet.ChanPen(k), nullptr);
    EXPECT_EQ(sheet.ChanPen(k)->color(), QColor(0, 0xFF, 0));
    EXPECT_EQ(sheet.ChanPen(k)->width(), 1);
  }
  sheet.Pages().ChanColors[4] = 0x0000FF;
  sheet.GatherDisplaySettings();
  EXPECT_EQ(sheet.PenGeneration(), 2);
  EXPECT_EQ(sheet.ChanPen(4)->color(), QColor(0xFF, 0, 0));
  EXPECT_EQ(sheet.ChanPen(16), nullptr);

  // Saving writes the record as of the last gather, not pending page edits.
  const std::string path = vz::test::TestHome() + "/sheet";
  vz::DisplayHost::SetFileDialogHook([&](bool, const std::string&) { return path; });
  sheet.Pages().CexWindows[0].MainChannel = 9;
  sheet.OnSave();
  ASSERT_TRUE(std::filesystem::exists(path + ".cgr"));  // the extension of its own kind
  CUnwConfigDlg other;
  vz::DisplayHost::SetFileDialogHook([&](bool, const std::string&) { return path + ".cgr"; });
  other.OnLoad();
  other.GatherDisplaySettings();
  UnwDisplayConfig a, b;
  sheet.GetDisplaySettings(a);
  other.GetDisplaySettings(b);
  EXPECT_EQ(b.CexWindows[0].MainChannel, 1);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  // A cancelled dialog does nothing; a short file is refused with a message.
  vz::MessageRecorder rec;
  vz::DisplayHost::SetFileDialogHook([](bool, const std::string&) { return std::string(); });
  other.OnLoad();
  EXPECT_TRUE(rec.Entries().empty());
  {
    FILE* f = std::fopen((path + ".bad").c_str(), "wb");
    std::fputs("short", f);
    std::fclose(f);
  }
  vz::DisplayHost::SetFileDialogHook([&](bool, const std::string&) { return path + ".bad"; });
  other.Pages().CexWindows[0].MainChannel = 5;
  other.OnLoad();
  EXPECT_EQ(rec.Entries().size(), 1u);
  EXPECT_EQ(other.Pages().CexWindows[0].MainChannel, 5);
  vz::DisplayHost::SetFileDialogHook(nullptr);
}

}  // namespace
