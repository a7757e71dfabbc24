// The protocol page on the recording canvas: coordinates, bands, marks,
// defect counts and the length axis; and the print surface's geometry.
#include <gtest/gtest.h>

#include <algorithm>

#include "records/pagecanvas.h"
#include "records/printsurface.h"
#include "records/protocolprintout.h"

namespace {

using Call = vz::RecordingPageCanvas::Call;

// The page unit is 1/7200 inch, the scale the print surface test checks with 7200 units to 96
// pixels. Letter paper of 8.5 x 11 inches less side margins of 4500 units and top and bottom
// margins of 3600 leaves 7.25 x 10 inches, that is 52200 x 72000 units.
constexpr int kW = 52200;  // letter paper, default page setup
constexpr int kH = 72000;
// Chart geometry for kW x kH.
constexpr int kX0 = 3600, kY0 = 28800, kX1 = kW;
// 41600 units for kH = 72000. The chart takes the upper half, so kY1 = 28800 + 20800 = 49600, and
// kM = 2080 is the step by which the marks, the legend and the axis are placed below it.
constexpr int kCH = kH - 30400;
constexpr int kY1 = kY0 + kCH / 2;
constexpr int kM = kCH / 20;  // CH x 0,05

// Each slot holds its own number as text, so a value drawn from the wrong slot shows in the
// comparison. Slot 19, the tolerance, is empty and gives 0% in the count line; slot 10, the tube
// length, is "f10", which is no number. hasData is not set here: a page without SetFrames has no
// recording.
vz::ProtocolPrintout Page() {
  vz::ProtocolPrintout p;
  for (int i = 0; i < vz::kProtocolSlots; ++i) p.fields[static_cast<size_t>(i)] = "f" + std::to_string(i);
  p.fields[13] = "01.02.2026";
  p.fields[14] = "10:11:12";
  p.fields[19] = "";
  p.printTime = "12:00:00  26.12.2026 г.";
  return p;
}

// Frames of `slots` slots with the given Y words (one per band, the rest 0).
void SetFrames(vz::ProtocolPrintout& p, int slots, const std::vector<std::vector<int16_t>>& ys) {
  // Set even when ys is empty: a recording of zero frames is a different case from a page without
  // data.
  p.hasData = true;
  p.slotCount = slots;
  p.frameCount = static_cast<int>(ys.size());
  // Each frame takes 3 words for each slot, and the Y word is the second of the three. With 16
  // slots, band 1 of frame 1 (both counted from 0) lies at 1 * 48 + 3 * 1 + 1 = 52. Words not
  // given stay 0 and draw on the zero line.
  p.frames.assign(ys.size() * 3 * static_cast<size_t>(slots), 0);
  for (size_t k = 0; k < ys.size(); ++k)
    for (size_t b = 0; b < ys[k].size() && b < static_cast<size_t>(slots); ++b) p.frames[k * 3 * static_cast<size_t>(slots) + 3 * b + 1] = ys[k][b];
}

// Records the drawing calls instead of painting, so a test can compare exact page coordinates. The
// canvas is returned by value; pointers from FindText are used only while that canvas lives.
vz::RecordingPageCanvas Draw(const vz::ProtocolPrintout& p, int w = kW, int h = kH) {
  vz::RecordingPageCanvas c;
  vz::DrawProtocolPage(c, w, h, p);
  return c;
}

// Selects texts by font, since a band number such as "1" could not be told from other texts by its
// content alone.
std::vector<Call> TextsWithFont(const vz::RecordingPageCanvas& c, int height, int weight) {
  std::vector<Call> out;
  for (const Call& k : c.Calls())
    if (k.kind == Call::Text && k.font.height == height && k.font.weight == weight) out.push_back(k);
  return out;
}

// The left column starts at 720 and the right one at half the width, 26100. Values of the lower
// rows stand 13680 to the right of their label's column, as separate calls, because their font
// differs from the label's.
TEST(ProtocolPage, HeaderBoxAndFooterPositions) {
  vz::ProtocolPrintout p = Page();
  // A percent sign with a digit in a field must reach the page unchanged. Composing the line by
  // placeholder substitution in several passes would replace it with another value.
  p.fields[1] = "%1 участок";
  p.protocolNumber = "17";
  const vz::RecordingPageCanvas c = Draw(p);
  struct Case {
    const char* text;
    int x, y;
    vz::PageAlign align;
  };
  const Case cases[] = {
      {"ПРОТОКОЛ ВИХРЕТОКОВОГО КОНТРОЛЯ", kW / 2, 1600, vz::PageAlign::Centre},
      {"Цех:  f2", 720, 4800, vz::PageAlign::Left},
      {"Участок:  %1 участок", 8550, 4800, vz::PageAlign::Left},
      {"Смена:  f3", 18120, 4800, vz::PageAlign::Left},
      {"Данные введены:  10:11:12", 26100, 4800, vz::PageAlign::Left},
      {" 01.02.2026", 43500, 4800, vz::PageAlign::Left},
      {"Наладчик:___________f4", 720, 6400, vz::PageAlign::Left},
      {"Оператор:___________f12", 26100, 6400, vz::PageAlign::Left},
      {"НД:", 720, 9600, vz::PageAlign::Left},
      {"  f6", 720 + 13680, 9600, vz::PageAlign::Left},
      {"Партия:", 26100, 9600, vz::PageAlign::Left},
      {"  f21", 26100 + 13680, 9600, vz::PageAlign::Left},
      {"№ трубы:", 26100, 11200, vz::PageAlign::Left},
      {"  f20", 26100 + 13680, 11200, vz::PageAlign::Left},
      {"№ контроля:", 26100, 12800, vz::PageAlign::Left},
      {"  f24", 26100 + 13680, 12800, vz::PageAlign::Left},
      {"Длина трубы:", 26100, 14400, vz::PageAlign::Left},
      {"  f10", 26100 + 13680, 14400, vz::PageAlign::Left},
      {"  f18", 720 + 13680, 16000, vz::PageAlign::Left},
      {"  f11", 26100 + 13680, 16000, vz::PageAlign::Left},
      {"Протокол вихретокового контроля", 0, kH - 800, vz::PageAlign::Left},
      {"ВЕРЛУН РЗ", kW / 2, kH - 800, vz::PageAlign::Centre},
      {"Протокол № 17 отпечатан:  12:00:00  26.12.2026 г.", kW, kH - 800, vz::PageAlign::Right},
      {"Результаты контроля", kW / 2, 27200, vz::PageAlign::Centre},
  };
  // FindText also accepts a part of a text, as the search for "Отпечатан:  12:00:00" further down
  // shows, so the whole text is compared as well. The ASSERT ends the test before a null pointer
  // is used.
  for (const Case& k : cases) {
    const Call* t = c.FindText(k.text);
    ASSERT_NE(t, nullptr) << k.text;
    EXPECT_EQ(t->text, k.text);
    EXPECT_EQ(t->x0, k.x) << k.text;
    EXPECT_EQ(t->y0, k.y) << k.text;
    EXPECT_EQ(t->align, k.align) << k.text;
  }
  // The values are italic, the labels not; every font is Times New Roman.
  EXPECT_TRUE(c.FindText("  f6")->font.italic);
  EXPECT_FALSE(c.FindText("НД:")->font.italic);
  for (const Call& k : c.Calls())
    if (k.kind == Call::Text) {
      EXPECT_EQ(k.font.face, "Times New Roman");
    }
  // Without a protocol number the footer says only when it was printed.
  p.protocolNumber.clear();
  // Drawn again from the same page with only the number cleared, so the change in the footer comes
  // from that field alone.
  const vz::RecordingPageCanvas d = Draw(p);
  ASSERT_NE(d.FindText("Отпечатан:  12:00:00"), nullptr);
  EXPECT_EQ(d.FindText("Протокол № "), nullptr);
  // Without data the page ends after the chart frame: no counts, legend or axis.
  EXPECT_EQ(d.FindText("Количество дефектов"), nullptr);
  EXPECT_EQ(d.FindText("Дефекты"), nullptr);
  EXPECT_EQ(d.FindText("Длина, "), nullptr);
}

// A second band needs both showY2 and a second slot: with showY2 on and one slot the chart stays
// undivided. The band height is the chart height divided by the bands, 20800 for one and 10400 for
// two.
TEST(ProtocolPage, BandsSplitWithShowY2) {
  struct Case {
    bool showY2;
    int slots;
    int bands;
  };
  for (const Case k : {Case{false, 16, 1}, Case{true, 16, 2}, Case{true, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << k.showY2 << " slots " << k.slots);
    vz::ProtocolPrintout p = Page();
    p.showY2 = k.showY2;
    SetFrames(p, k.slots, {{1000, -2000}, {1000, -2000}});
    const vz::RecordingPageCanvas c = Draw(p);
    const int bh = (kY1 - kY0) / k.bands;
    const std::vector<Call> labels = TextsWithFont(c, 1200, 600);
    // Looks for both band numbers in each case, so that a "2" left on an undivided chart is
    // noticed. The x0 == 0 condition keeps other texts in the same font out.
    for (int b = 0; b < 2; ++b) {
      auto it = std::find_if(labels.begin(), labels.end(),
                             [&](const Call& t) { return t.text == std::to_string(b + 1) && t.x0 == 0; });
      if (b < k.bands) {
        ASSERT_NE(it, labels.end());
        EXPECT_EQ(it->y0, kY0 + b * bh + bh / 2);
      } else {
        EXPECT_EQ(it, labels.end());
      }
    }
    // Traces: slot b's Y word in band b.
    const std::vector<Call> traces = c.LinesWith(vz::kThinPen);
    // The thin pen also draws the header's rules and box; these start above kY0 and are dropped
    // here.
    std::vector<Call> chart;
    for (const Call& t : traces)
      if (t.y0 >= kY0) chart.push_back(t);
    // Each frame gives one line for each band, the first frame included. The lines come frame by
    // frame, so the first k.bands entries belong to frame 0 in band order.
    ASSERT_EQ(chart.size(), static_cast<size_t>(2 * k.bands));
    for (int b = 0; b < k.bands; ++b) {
      const int v = b == 0 ? 1000 : -2000;
      EXPECT_EQ(chart[static_cast<size_t>(b)].y1, vz::ValueToPageY(v, b, kY0, bh, 1));
      // Full scale is 65536 counts over the band height, and positive values go down the page. For
      // 1000 in a single band: 28800 + 10400 + 1000 * 20800 / 65536 = 39517, the quotient 317.4
      // being cut to 317.
      EXPECT_EQ(chart[static_cast<size_t>(b)].y1, kY0 + bh * b + bh / 2 + v * bh / 65536);
    }
    EXPECT_EQ(chart.back().x1, kX1);  // the last frame lies on the right edge
  }
}

// Thresholds are given in mV and compared in counts, 6.5536 counts to the mV: 625 gives 4096. The
// sign of a threshold is dropped, so -1250 gives 8192, and values are compared by magnitude, which
// is why -4097 would count like 4097.
TEST(ProtocolPage, MarksOnlyStrictlyOverAThreshold) {
  ASSERT_EQ(vz::ProtocolThresholdCounts(625), 4096.0);
  ASSERT_EQ(vz::ProtocolThresholdCounts(-1250), 8192.0);
  const int grey0 = kY1 + 2 * kM, black0 = kY1 + kM * 9 / 2;
  struct Case {
    const char* what;
    std::vector<int16_t> ys;  // band 1, band 2
    bool sortByThreshold2;
    int grey, black;
  };
  // A value exactly at a threshold gives no mark for it. The order of the bands matters: {5000,
  // 9000} gives grey marks for both bands and a black one for the second, while {9000, 5000} gives
  // one of each, because after a band over threshold 2 the next band adds none. With
  // sortByThreshold2 the grey marks are absent.
  const Case cases[] = {
      {"at threshold 1", {4096, 0}, false, 0, 0},
      {"at minus threshold 1", {-4096, 0}, false, 0, 0},
      {"over threshold 1", {4097, 0}, false, 1, 0},
      {"at threshold 2", {8192, 0}, false, 1, 0},
      {"over threshold 2", {-8193, 0}, false, 1, 1},
      {"over 2 in band 1, over 1 in band 2", {9000, 5000}, false, 1, 1},
      {"over 1 in band 1, over 2 in band 2", {5000, 9000}, false, 2, 1},
      {"over 2, sorting by threshold 2", {9000, 5000}, true, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    vz::ProtocolPrintout p = Page();
    p.showY2 = true;
    p.thresholdY1 = 625;
    p.thresholdY2 = -1250;
    p.sortByThreshold2 = k.sortByThreshold2;
    // A single frame lies on the right edge, so its marks are looked for at kX1.
    SetFrames(p, 16, {k.ys});
    const vz::RecordingPageCanvas c = Draw(p);
    int grey = 0, black = 0;
    for (const Call& l : c.LinesWith(vz::kGreyPen))
      if (l.x0 == kX1 && l.y0 == grey0 && l.y1 == kY1 + 3 * kM) ++grey;
    // The thick pen also draws the length axis and its ticks. Both ends of the line are compared,
    // 58960 and 61040, so that the closing tick, which also stands at kX1, is not counted as a
    // mark.
    for (const Call& l : c.LinesWith(vz::kThickPen))
      if (l.x0 == kX1 && l.x1 == kX1 && l.y0 == black0 && l.y1 == kY1 + kM * 11 / 2) ++black;
    EXPECT_EQ(grey, k.grey);
    EXPECT_EQ(black, k.black);
  }
}

// The four dotted lines come in the order minus threshold 1, minus threshold 2, plus threshold 1,
// plus threshold 2. At range 4 the 4096 counts of 625 mV lie 4096 * 20800 * 4 / 65536 = 5200 units
// from the zero line at 39200, so at 34000 and 44400.
TEST(ProtocolPage, ThresholdAndZeroLines) {
  vz::ProtocolPrintout p = Page();
  p.thresholdY1 = 625;
  p.thresholdY2 = 0;  // threshold 2 off: its lines lie on the zero line
  p.scale = 4;
  SetFrames(p, 16, {{30000}});
  const vz::RecordingPageCanvas c = Draw(p);
  const int bh = kY1 - kY0;
  const std::vector<Call> dotted = c.LinesWith(vz::kThresholdPen);
  ASSERT_EQ(dotted.size(), 4u);
  const int zero = kY0 + bh / 2;
  EXPECT_EQ(dotted[0].y0, zero + static_cast<int>(-4096.0 * bh * 4 / 65536.0));
  EXPECT_EQ(dotted[1].y0, zero);
  EXPECT_EQ(dotted[2].y0, zero + static_cast<int>(4096.0 * bh * 4 / 65536.0));
  EXPECT_EQ(dotted[3].y0, zero);
  ASSERT_EQ(c.LinesWith(vz::kZeroPen).size(), 1u);
  EXPECT_EQ(c.LinesWith(vz::kZeroPen)[0].y0, zero);
  // 30000 is beyond the full scale of range 4 (8192): drawn on the band's edge.
  const std::vector<Call> traces = c.LinesWith(vz::kThinPen);
  EXPECT_EQ(traces.back().y1, kY1);
  // The same limit at the upper edge: the lowest 16-bit value would lie 41600 units above the zero
  // line, four times the half band, and is held at kY0.
  EXPECT_EQ(vz::ValueToPageY(-32768, 0, kY0, bh, 4), kY0);
}

// Picks the numbers of the length axis by font height and alignment. The axis title "Длина, м" is
// not among them, as the exact label counts below require.
std::vector<Call> AxisLabels(const vz::RecordingPageCanvas& c) {
  std::vector<Call> out;
  for (const Call& k : c.Calls())
    if (k.kind == Call::Text && k.font.height == 1000 && k.align == vz::PageAlign::Centre) out.push_back(k);
  return out;
}

TEST(ProtocolPage, LengthAxis) {
  // The axis lies six kM below the chart, at 62080, and its numbers one kM lower.
  const int axisY = kY1 + 6 * kM;
  {  // 12,5 m: ticks 0 to 12, each n / 12,5 frames, and the closing tick
    vz::ProtocolPrintout p = Page();
    p.fields[10] = "12,5";
    // 100 frames over 12,5 m are 8 frames to the metre. Tick i therefore stands at kX0 + i * 3888,
    // and the last full metre, 12, at 50256, short of the right edge at 52200 where the closing
    // tick is.
    SetFrames(p, 16, std::vector<std::vector<int16_t>>(100, {0}));
    const vz::RecordingPageCanvas c = Draw(p);
    ASSERT_NE(c.FindText("Длина, м"), nullptr);
    EXPECT_EQ(c.FindText("Длина, м")->x0, -(kM / 2));
    const std::vector<Call> labels = AxisLabels(c);
    ASSERT_EQ(labels.size(), 13u);
    for (int i = 0; i <= 12; ++i) {
      EXPECT_EQ(labels[static_cast<size_t>(i)].text, std::to_string(i));
      EXPECT_EQ(labels[static_cast<size_t>(i)].x0, kX0 + i * 8 * (kX1 - kX0) / 100);
      EXPECT_EQ(labels[static_cast<size_t>(i)].y0, kY1 + 7 * kM);
    }
    int ticks = 0;
    bool closing = false;
    // A tick is known by starting on the axis and being half a kM long. The 14 are the 13 numbered
    // ones and the closing tick, which has no number.
    for (const Call& l : c.LinesWith(vz::kThickPen))
      if (l.y0 == axisY && l.y1 == axisY + kM / 2) {
        ++ticks;
        closing = closing || l.x0 == kX1;
      }
    EXPECT_EQ(ticks, 14);
    EXPECT_TRUE(closing);
  }
  // A length that is zero, negative, not a number, empty or over 1000 gives no metre axis. The
  // percent axis has 11 numbers in steps of 10: with 50 frames a step is 5 frames, or 4860 units.
  for (const char* text : {"0", "-3", "abc", "", "1e9", "1001"}) {  // the percent axis
    SCOPED_TRACE(text);
    vz::ProtocolPrintout p = Page();
    p.fields[10] = text;
    SetFrames(p, 16, std::vector<std::vector<int16_t>>(50, {0}));
    const vz::RecordingPageCanvas c = Draw(p);
    ASSERT_NE(c.FindText("Длина, %"), nullptr);
    const std::vector<Call> labels = AxisLabels(c);
    ASSERT_EQ(labels.size(), 11u);
    for (int i = 0; i <= 10; ++i) {
      EXPECT_EQ(labels[static_cast<size_t>(i)].text, std::to_string(10 * i));
      EXPECT_EQ(labels[static_cast<size_t>(i)].x0, kX0 + i * 5 * (kX1 - kX0) / 50);
    }
  }
  {  // 1000 m is the longest metre axis
    const vz::LengthAxis a = vz::MakeLengthAxis("1000");
    EXPECT_TRUE(a.metres);
    EXPECT_EQ(a.ticks, 1000);
  }
}

// With no frames there is nothing to divide the length by, so the axis has no numbered ticks
// although "12" is a valid length. The count line is still drawn, with zeros.
TEST(ProtocolPage, NoFramesDrawsAxisLineAndClosingTick) {
  vz::ProtocolPrintout p = Page();
  p.fields[10] = "12";
  SetFrames(p, 16, {});
  const vz::RecordingPageCanvas c = Draw(p);
  EXPECT_TRUE(AxisLabels(c).empty());
  EXPECT_NE(c.FindText("Количество дефектов:  порог 1 (0%):  0;"), nullptr);
  const int axisY = kY1 + 6 * kM;
  std::vector<Call> axis;
  // The lower limit on the page, kH - 1600, keeps the footer region out of the count.
  for (const Call& l : c.LinesWith(vz::kThickPen))
    if (l.y0 >= axisY && l.y0 < kH - 1600) axis.push_back(l);
  ASSERT_EQ(axis.size(), 2u);
  EXPECT_EQ(axis[0].x0, kX0);
  EXPECT_EQ(axis[0].x1, kX1);
  EXPECT_EQ(axis[1].x0, kX1);
  EXPECT_EQ(c.LinesWith(vz::kThinPen).size(), 7u);  // rules and box only
}

TEST(ProtocolPage, FrameCountBeyondTheDataIsCut) {
  vz::ProtocolPrintout p = Page();
  p.showY2 = true;
  SetFrames(p, 2, {{1, 2}, {3, 4}});
  // frameCount is raised after the buffer was filled. Drawing must go by the smaller of the two,
  // otherwise it would read past the end of frames.
  p.frameCount = 1000;  // the buffer holds two
  const vz::RecordingPageCanvas c = Draw(p);
  EXPECT_EQ(c.LinesWith(vz::kThinPen).size(), 7u + 4u);  // rules and box, two frames of two bands
}

// The counts shown are one less than the stored levels and do not fall below zero: levels 3 and 2
// show 2 and 1, while level 0 shows 0.
TEST(ProtocolPage, DefectCountText) {
  struct Case {
    int percent, level1, tolerance, level2;
    const char* text;
  };
  const Case cases[] = {
      {5, 3, 10, 2, "Количество дефектов:  порог 1 (5%):  2;      порог 2 (10%):  1"},
      {0, 0, 0, 0, "Количество дефектов:  порог 1 (0%):  0;      порог 2 (0%):  0"},
      {50, 1, 100, 12, "Количество дефектов:  порог 1 (50%):  0;      порог 2 (100%):  11"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(vz::DefectCountText(k.percent, k.level1, k.tolerance, k.level2), k.text);
  // The percentage of threshold 1 from the tolerance.
  EXPECT_EQ(vz::ThresholdOnePercent(10, 4096, 8192, false), 5);
  // The percentage is 0 when the fourth argument is set, and also without a tolerance or without
  // threshold 1.
  EXPECT_EQ(vz::ThresholdOnePercent(10, 4096, 8192, true), 0);
  EXPECT_EQ(vz::ThresholdOnePercent(0, 4096, 8192, false), 0);
  EXPECT_EQ(vz::ThresholdOnePercent(10, 0, 8192, false), 0);
  // 2000000000 * 32768 / 3 does not fit into 32 bits; the result is held at the largest int
  // instead of wrapping.
  EXPECT_EQ(vz::ThresholdOnePercent(2000000000, 32768, 3, false), 2147483647);
  // On the page: tolerance "10" with thresholds 625 and 1250 mV.
  vz::ProtocolPrintout p = Page();
  // Slot 19 holds the tolerance as text. Threshold 1 is half of threshold 2, so its percentage is
  // 10 * 625 / 1250 = 5.
  p.fields[19] = "10";
  p.thresholdY1 = 625;
  p.thresholdY2 = 1250;
  p.level1Events = 4;
  p.level2Events = 3;
  SetFrames(p, 16, {{0}});
  const vz::RecordingPageCanvas c = Draw(p);
  const Call* t = c.FindText("Количество дефектов:");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->text, "Количество дефектов:  порог 1 (5%):  3;      порог 2 (10%):  2");
  EXPECT_EQ(t->x0, 720);
  EXPECT_EQ(t->y0, 20000);
}

// The first frame is the chart itself, the other two are the legend's boxes. These begin at the
// same heights as the grey and the black marks, 53760 and 58960, so each box lines up with its row
// of marks.
TEST(ProtocolPage, LegendBoxes) {
  vz::ProtocolPrintout p = Page();
  SetFrames(p, 16, {{0}});
  const vz::RecordingPageCanvas c = Draw(p);
  std::vector<Call> frames;
  for (const Call& k : c.Calls())
    if (k.kind == Call::Frame) frames.push_back(k);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].y0, kY0);
  EXPECT_EQ(frames[0].y1, kY1);
  EXPECT_EQ(frames[1].y0, kY1 + 2 * kM);
  EXPECT_EQ(frames[2].y0, kY1 + kM * 9 / 2);
  EXPECT_EQ(c.FindText("Дефекты")->y0, kY1 + kM * 3 / 2);
  EXPECT_EQ(c.FindText("Брак")->y0, kY1 + 4 * kM);
  EXPECT_EQ(c.FindText("Порог 1")->y0, kY1 + 2 * kM + kM * 7 / 10);
}

TEST(PrintSurface, DefaultPrinterGeometry) {
  vz::PrinterMetrics m;  // the fallbacks: 300 dpi, 8,33 x 11 in
  vz::PageSetup s = vz::DefaultPageSetup(m);
  // Page setup sizes are in thousandths of an inch, so 8333 is the 8,33 inch of the fallback.
  EXPECT_EQ(s.paperWidth, 8333);
  EXPECT_EQ(s.paperHeight, 11000);
  EXPECT_EQ(s.minLeft, 250);
  EXPECT_EQ(s.minTop, 40);
  EXPECT_EQ(s.minRight, 8333 - 250 - 676);
  vz::PrintSurface ps;
  ps.Initialize(s, 96);
  EXPECT_EQ(ps.marginLeft, 4500);
  EXPECT_EQ(ps.marginTop, 3600);
  EXPECT_EQ(ps.minLeft, 900);  // half of the page-setup value, as the surface converts it
  // Thousandths of an inch become 1/7200 inch by the factor 7.2: 8333 * 7.2 = 59997.6, cut to
  // 59997. The printable width takes off the two side margins of 4500.
  EXPECT_EQ(ps.paperWidth, 59997);
  EXPECT_EQ(ps.GetPrintableWidth(), 59997 - 9000);
  EXPECT_EQ(ps.pixelsPerInch, 96);
  EXPECT_EQ(ps.canvasWidth, ps.PageToPixelX(ps.paperWidth, 0) + 16);
  // Page position 0 is drawn 16 pixels from the canvas edge, and the canvas width includes the
  // same 16.
  EXPECT_EQ(ps.PageToPixelX(0, 0), 16);
  EXPECT_EQ(ps.PageToPixelX(7200, 0), 96 + 16);
  // False means that nothing changed, since 100 is the zoom already set. At 72 the resolution
  // becomes 96 * 72 / 100 = 69.12, cut to 69.
  EXPECT_FALSE(ps.SetZoom(100));
  EXPECT_TRUE(ps.SetZoom(72));
  EXPECT_EQ(ps.pixelsPerInch, 69);
  const vz::ZoomMapping z100 = vz::MakeZoomMapping(600, 100), z72 = vz::MakeZoomMapping(600, 72);
  // The ratio of window to viewport is compared by cross multiplication, which stays exact in
  // integers. At zoom 72 an inch has 7200 / 0.72 = 10000 units, and 10000 / 600 reduces to 50 / 3.
  EXPECT_EQ(z100.window * 600, z100.viewport * 7200);   // 1/7200 inch
  EXPECT_EQ(z72.window * 600, z72.viewport * 10000);    // 1/10000 inch
  EXPECT_EQ(z72.window, 50);
  EXPECT_EQ(z72.viewport, 3);
}

}  // namespace
