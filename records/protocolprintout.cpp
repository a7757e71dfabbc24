/*
 * Draws a one-page inspection report onto a canvas, from the title and data box down to the
 * charts, defect strips and length axis. DrawProtocolPage does the drawing and derives its
 * positions from the page size and line height, while the functions before it turn thresholds,
 * samples and texts into counts, page ordinates and captions. The canvas keeps its current pen and
 * font between calls, so a step that moves or is added must set its own. Without measured data the
 * page ends at an empty chart frame.
 */
#include "records/protocolprintout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/numtext.h"
#include "settings/gradfit.h"

namespace vz {

const PagePen kThinPen{PagePen::Solid, 102, 0};
const PagePen kThickPen{PagePen::Solid, 144, 0};
const PagePen kThresholdPen{PagePen::Dotted, 48, 0};
const PagePen kZeroPen{PagePen::Solid, 48, 0};
const PagePen kGreyPen{PagePen::Solid, 144, 0x646464};

PageFont PrintFont(int height, int weight, bool italic) {
  PageFont f;
  f.face = "Times New Roman";
  f.height = height;
  f.weight = weight;
  f.italic = italic;
  return f;
}

namespace {

// The form's fields as the page reads them.
enum Field {
  // The values are indexes into the page's fields, so they must follow the form's numbering; gaps
  // such as 5 and 15 to 17 are fields this page does not print.
  kFieldUchastok = 1, kFieldCeh = 2, kFieldSmena = 3, kFieldNaladchik = 4,
  kFieldNd = 6, kFieldSteel = 7, kFieldType = 8, kFieldDiameter = 9, kFieldLength = 10,
  kFieldSop = 11, kFieldOperator = 12, kFieldDate = 13, kFieldTime = 14, kFieldWall = 18,
  kFieldTolerance = 19, kFieldTube = 20, kFieldParty = 21, kFieldControl = 24,
};

// Converting a double outside the range of int is undefined in C++, so the value is held at the
// limits first. The fraction is dropped towards zero: -2.7 gives -2.
int Trunc(double v) {
  // Only NaN differs from itself; it would slip through both range tests below.
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

// 1000 mV make 6553.6 counts and 5000 mV make 32768, the full scale in ValueToPageY. The sign is
// dropped because thresholds are compared with magnitudes and drawn on both sides of zero.
double ProtocolThresholdCounts(int32_t millivolts) {
  return std::fabs(static_cast<double>(millivolts)) / 1000.0 * 6553.6;
}

// Zero lies in the middle of the band and positive values go down the page. With a band of 1000
// units at chartTop 0, the value 16384 gives 500 + 250 = 750 at scale 1 and 500 + 500 = 1000, the
// band's edge, at scale 2.
int ValueToPageY(int value, int band, int chartTop, int bandHeight, int scale) {
  if (scale < 1) scale = 1;
  const int full = 32768 / scale;
  // Holds the trace inside its own band: at the limit the offset is half the band's height,
  // whatever the scale.
  value = std::clamp(value, -full, full);
  const int d = Trunc(static_cast<double>(value) * bandHeight * scale / 65536.0);
  return Trunc(chartTop + (band + 0.5) * bandHeight + d);
}

std::string DefectCountText(int percent1, int32_t level1Events, int tolerance, int32_t level2Events) {
  // One less than the event count is printed, never below zero: 0 and 1 both show 0, and 3 shows
  // 2. Widening first keeps the subtraction from overflowing.
  const int64_t c1 = std::max<int64_t>(int64_t{level1Events} - 1, 0);
  const int64_t c2 = std::max<int64_t>(int64_t{level2Events} - 1, 0);
  return "Количество дефектов:  порог 1 (" + std::to_string(percent1) + "%):  " + std::to_string(c1) +
         ";      порог 2 (" + std::to_string(tolerance) + "%):  " + std::to_string(c2);
}

int ThresholdOnePercent(int tolerance, double y1, double y2, bool sortByThreshold2) {
  // Written as negated comparisons so that NaN is refused along with zero and negative levels.
  if (tolerance <= 0 || sortByThreshold2 || !(y1 > 0) || !(y2 > 0)) return 0;
  // The levels are whole counts at most 32768 x 1000 / 1000 x 6,5536, so
  // the product stays well inside 64 bits.
  const int64_t p = static_cast<int64_t>(static_cast<int64_t>(tolerance) * static_cast<int64_t>(y1) /
                                         std::max<int64_t>(static_cast<int64_t>(y2), 1));
  // Both levels lose their fractions before the division. For a tolerance of 10 with 1000 and 2000
  // mV, 10 * 6553 / 13107 gives 4.
  return static_cast<int>(std::clamp<int64_t>(p, 0, std::numeric_limits<int>::max()));
}

LengthAxis MakeLengthAxis(const std::string& lengthText) {
  LengthAxis a;
  const double length = ParseDecimalPrefix(lengthText);
  // The limit is tested before the length becomes an int tick count, so that conversion stays in
  // range. A length of 12.5 gives 12 ticks in metres; a length of 0 gives the percent axis with
  // ten steps.
  if (length > 0 && std::isfinite(length) && std::floor(length) <= kMaxLengthTicks) {
    a.metres = true;
    a.length = length;
    a.ticks = static_cast<int>(std::floor(length));
    a.caption = "Длина, м";
  } else {
    a.metres = false;
    a.length = 0;
    a.ticks = 10;
    a.caption = "Длина, %";
  }
  return a;
}

void DrawProtocolPage(PageCanvas& cv, int W, int H, const ProtocolPrintout& page) {
  const ProtocolFields& f = page.fields;
  const int LH = kLineHeight;
  const int X0 = kIndent;
  const int C = W / 6;
  const PageFont titleFont = PrintFont(1800, 600, false);
  const PageFont textFont = PrintFont(1200, 600, false);
  const PageFont valueFont = PrintFont(1200, 600, true);
  const PageFont footerFont = PrintFont(800, 500, false);
  const PageFont headingFont = PrintFont(1500, 700, false);
  const PageFont legendFont = PrintFont(1400, 700, false);
  const PageFont smallFont = PrintFont(1000, 500, false);
  // Converts a position in text lines, which may be fractional, to page units.
  auto at = [&](double line) { return Trunc(LH * line); };

  // Title and rules.
  cv.SetFont(titleFont);
  cv.Text(W / 2, at(1), PageAlign::Centre, "ПРОТОКОЛ ВИХРЕТОКОВОГО КОНТРОЛЯ");
  cv.SetPen(kThickPen);
  cv.Line(0, 0, W, 0);
  cv.SetPen(kThinPen);
  cv.Line(0, at(1.5), W, at(1.5));
  cv.Line(0, at(1.7), W, at(1.7));

  // Header lines.
  cv.SetFont(textFont);
  cv.Text(X0, at(3), PageAlign::Left, "Цех:  " + f[kFieldCeh]);
  cv.Text(X0 + Trunc(0.9 * C), at(3), PageAlign::Left, "Участок:  " + f[kFieldUchastok]);
  cv.Text(X0 + 2 * C, at(3), PageAlign::Left, "Смена:  " + f[kFieldSmena]);
  cv.Text(W / 2, at(3), PageAlign::Left, "Данные введены:  " + f[kFieldTime]);
  cv.Text(W / 2 + 2 * C, at(3), PageAlign::Left, " " + f[kFieldDate]);
  cv.Text(X0, at(4), PageAlign::Left, "Наладчик:___________" + f[kFieldNaladchik]);
  cv.Text(W / 2, at(4), PageAlign::Left, "Оператор:___________" + f[kFieldOperator]);

  // Data box.
  cv.SetPen(kThinPen);
  cv.Line(0, at(5), W, at(5));
  cv.Line(0, at(14), W, at(14));
  cv.Line(0, at(5), 0, at(14));
  cv.Line(W, at(5), W, at(14));

  struct Row {
    const char* left;
    int leftField;
    const char* right;
    int rightField;
  };
  static const Row kRows[] = {
      {"НД:", kFieldNd, "Партия:", kFieldParty},
      {"Марка стали:", kFieldSteel, "№ трубы:", kFieldTube},
      {"Тип трубы:", kFieldType, "№ контроля:", kFieldControl},
      {"Диаметр трубы:", kFieldDiameter, "Длина трубы:", kFieldLength},
      {"Толщина стенки:", kFieldWall, "СОП:", kFieldSop},
  };
  cv.SetFont(textFont);
  for (int i = 0; i < 5; ++i) {
    cv.Text(X0, at(6 + i), PageAlign::Left, kRows[i].left);
    cv.Text(W / 2, at(6 + i), PageAlign::Left, kRows[i].right);
  }
  // A second pass over the same rows, so that the italic font is set once for all the values
  // rather than for each row.
  cv.SetFont(valueFont);
  for (int i = 0; i < 5; ++i) {
    cv.Text(X0 + kValueOffset, at(6 + i), PageAlign::Left, "  " + f[static_cast<size_t>(kRows[i].leftField)]);
    cv.Text(W / 2 + kValueOffset, at(6 + i), PageAlign::Left,
            "  " + f[static_cast<size_t>(kRows[i].rightField)]);
  }
  cv.SetPen(kThinPen);
  cv.Line(0, LH * 11 + LH / 2, W, LH * 11 + LH / 2);
  // The place is fixed here with the data box, but the text is drawn only after the traces;
  // without data this line stays blank.
  const int countsX = X0, countsY = LH * 12 + LH / 2;

  // Footer.
  cv.SetPen(kThickPen);
  cv.Line(0, H - LH, W, H - LH);
  cv.SetFont(footerFont);
  const int footerY = H - LH / 2;
  cv.Text(0, footerY, PageAlign::Left, "Протокол вихретокового контроля");
  cv.Text(W / 2, footerY, PageAlign::Centre, "ВЕРЛУН РЗ");
  if (!page.protocolNumber.empty())
    cv.Text(W, footerY, PageAlign::Right,
            "Протокол № " + page.protocolNumber + " отпечатан:  " + page.printTime);
  else
    cv.Text(W, footerY, PageAlign::Right, "Отпечатан:  " + page.printTime);

  cv.SetFont(headingFont);
  cv.Text(W / 2, at(17), PageAlign::Centre, "Результаты контроля");

  // Chart frame and bands.
  const int CH = H - LH * 19;
  const int x0 = 5 * X0, y0 = LH * 18, x1 = W;
  const int y1 = y0 + Trunc(CH * 0.5);
  cv.SetPen(kThickPen);
  cv.Frame(x0, y0, x1, y1);
  const int slots = std::max(page.slotCount, 1);
  // A second band needs both the request and a second slot in the data; otherwise the single band
  // gets the full height.
  const int N = page.showY2 && slots >= 2 ? 2 : 1;
  const int BH = (y1 - y0) / N;
  for (int b = 0; b < N; ++b) {
    cv.SetFont(textFont);
    cv.Text(0, y0 + b * BH + Trunc(BH * 0.5), PageAlign::Left, std::to_string(b + 1));
    cv.SetPen(kThickPen);
    cv.Line(x0, y0 + b * BH, x1, y0 + b * BH);
  }
  if (!page.hasData) return;

  // A twentieth of CH is the unit for everything under the chart. The lowest text is centred on 7
  // of the 10 units there, which leaves room above the footer.
  const int m = Trunc(CH * 0.05);
  const double Y1 = ProtocolThresholdCounts(page.thresholdY1);
  const double Y2 = ProtocolThresholdCounts(page.thresholdY2);
  const int scale = std::max(page.scale, 1);
  const size_t frameWords = 3 * static_cast<size_t>(slots);
  // Limits the count to whole frames really present: with 2 slots a frame has 6 words, so 20 words
  // hold 3 frames even if frameCount says more. A negative count becomes 0, and the trace loop is
  // then skipped.
  const int n = static_cast<int>(std::clamp<int64_t>(page.frameCount, 0,
                                                     static_cast<int64_t>(page.frames.size() / frameWords)));

  // Threshold and zero lines.
  for (int b = 0; b < N; ++b) {
    cv.SetPen(kThresholdPen);
    // A threshold beyond full scale is not lost: ValueToPageY holds its line at the band's edge.
    for (double v : {-Y1, -Y2, Y1, Y2}) {
      const int y = ValueToPageY(Trunc(v), b, y0, BH, scale);
      cv.Line(x0, y, x1, y);
    }
    cv.SetPen(kZeroPen);
    const int y = ValueToPageY(0, b, y0, BH, scale);
    cv.Line(x0, y, x1, y);
  }

  // Traces and marks.
  const int markGrey0 = y1 + 2 * m, markGrey1 = y1 + 3 * m;
  const int markBlack0 = y1 + Trunc(4.5 * m), markBlack1 = y1 + Trunc(5.5 * m);
  std::vector<int> prevX(static_cast<size_t>(N)), prevY(static_cast<size_t>(N));
  for (int k = 0; k < n; ++k) {
    // Counting from k + 1 puts the last frame exactly on the right edge: four frames fall at a
    // quarter, half, three quarters and the full width. The 64-bit product keeps long records from
    // overflowing.
    const int x = x0 + static_cast<int>(int64_t{k + 1} * (x1 - x0) / n);
    bool level1 = false, level2 = false;
    for (int b = 0; b < N; ++b) {
      // Each slot has three words in a frame, and the trace takes the middle one.
      const int v = page.frames[static_cast<size_t>(k) * frameWords + 3 * static_cast<size_t>(b) + 1];
      const int y = ValueToPageY(v, b, y0, BH, scale);
      if (k == 0) {  // each trace starts on its band's zero line
        prevX[static_cast<size_t>(b)] = x;
        prevY[static_cast<size_t>(b)] = ValueToPageY(0, b, y0, BH, scale);
      }
      cv.SetPen(kThinPen);
      cv.Line(prevX[static_cast<size_t>(b)], prevY[static_cast<size_t>(b)], x, y);
      prevX[static_cast<size_t>(b)] = x;
      prevY[static_cast<size_t>(b)] = y;
      const double mag = std::abs(v);
      // The flags belong to the frame, not the band, so a second band does not repeat a mark
      // already made for the same level. With levels 6553.6 and 13107.2, a sample of -8000 marks
      // only the upper strip, while 14000 marks both, or only the lower one under
      // sortByThreshold2. A sample equal to a level does not count.
      if (Y2 > 0 && mag > Y2) {
        if (!level2) {
          if (!page.sortByThreshold2) {
            cv.SetPen(kGreyPen);
            cv.Line(x, markGrey0, x, markGrey1);
          }
          cv.SetPen(kThickPen);
          cv.Line(x, markBlack0, x, markBlack1);
          level2 = true;
        }
      } else if (Y1 > 0 && mag > Y1) {
        if (!level1 && !level2) {
          cv.SetPen(kGreyPen);
          cv.Line(x, markGrey0, x, markGrey1);
          level1 = true;
        }
      }
    }
  }

  // Defect counts.
  const int tolerance = LeadingInteger(f[kFieldTolerance]);
  cv.SetFont(textFont);
  // The tolerance is printed as the percentage of threshold 2, and that of threshold 1 is scaled
  // from it by the ratio of the levels.
  cv.Text(countsX, countsY, PageAlign::Left,
          DefectCountText(ThresholdOnePercent(tolerance, Y1, Y2, page.sortByThreshold2), page.level1Events,
                          tolerance, page.level2Events));

  // Legend.
  cv.SetFont(legendFont);
  cv.Text(W / 2, y1 + Trunc(1.5 * m), PageAlign::Centre, "Дефекты");
  cv.SetPen(kThickPen);
  cv.Frame(x0, markGrey0, x1, markGrey1);
  cv.SetFont(smallFont);
  cv.Text(0, markGrey0 + Trunc(0.7 * m), PageAlign::Left, "Порог 1");
  cv.SetFont(legendFont);
  cv.Text(W / 2, y1 + 4 * m, PageAlign::Centre, "Брак");
  cv.SetPen(kThickPen);
  cv.Frame(x0, markBlack0, x1, markBlack1);
  cv.SetFont(smallFont);
  cv.Text(0, markBlack0 + Trunc(0.7 * m), PageAlign::Left, "Порог 2");

  // Length axis.
  const LengthAxis axis = MakeLengthAxis(f[kFieldLength]);
  // Frames per tick: 1000 frames over 12.5 m give 80 per metre, so tick 12 lies at 960/1000 of the
  // width. In percent, a tick stands for a tenth of the frames, rounded down.
  const int64_t s = axis.metres ? static_cast<int64_t>(n / axis.length) : n / 10;
  cv.SetFont(smallFont);
  cv.Text(-(m / 2), markBlack1 + Trunc(0.8 * m), PageAlign::Left, axis.caption);
  const int axisY = y1 + 6 * m;
  cv.SetPen(kThickPen);
  cv.Line(x0, axisY, x1, axisY);
  // The tick positions divide by n, so without frames only the bare axis is drawn.
  if (n > 0) {
    for (int i = 0; i <= axis.ticks; ++i) {
      const int xi = x0 + static_cast<int>(int64_t{i} * s * (x1 - x0) / n);
      cv.SetPen(kThickPen);
      cv.Line(xi, axisY, xi, axisY + m / 2);
      cv.SetFont(smallFont);
      cv.Text(xi, y1 + 7 * m, PageAlign::Centre, std::to_string(axis.metres ? i : 10 * i));
    }
  }
  cv.SetPen(kThickPen);
  // Closes the axis at the right edge, which the last numbered tick need not reach.
  cv.Line(x1, axisY, x1, axisY + m / 2);
}

}  // namespace vz
