#pragma once
// The one-page inspection protocol: title, header, data box, footer, the
// chart of the recording with its threshold lines, traces and marks, the
// defect counts, the legend and the length axis. Drawn in 1/7200 inch on a
// PageCanvas, the same for printer and preview. Plain C++ (no Qt).
#include <cstdint>
#include <string>
#include <vector>

#include "records/pagecanvas.h"
#include "records/protocoltext.h"

namespace vz {

// What the page shows besides its texts.
struct ProtocolPrintout {
  ProtocolFields fields;          // the protocol form, index order
  std::string protocolNumber;     // "Протокол №"
  std::string printTime;          // "%H:%M:%S  %d.%m.%Y г."
  bool showY2 = false;            // "Отображать данные канала 2"
  bool hasData = false;           // a time sweep is open and the processed data exist
  // The processed frames as the defect list left them: `frameCount` frames of
  // three words (X, Y, time stamp) per slot.
  std::vector<int16_t> frames;
  int slotCount = 16;
  int frameCount = 0;
  int32_t thresholdY1 = 0;        // PrPorogY, mV
  int32_t thresholdY2 = 0;        // PrPorogY2, mV
  bool sortByThreshold2 = false;  // bVklIsDefectPorog2Ex
  int32_t level1Events = 0;       // as the defect list counts them
  int32_t level2Events = 0;
  int scale = 1;
};

// Page quantities.
inline constexpr int kLineHeight = 1600;
inline constexpr int kIndent = 720;
inline constexpr int kValueOffset = 19 * kIndent;  // 13680
inline constexpr int kMaxLengthTicks = 1000;

// The fonts and pens of the page.
PageFont PrintFont(int height, int weight, bool italic);
extern const PagePen kThinPen, kThickPen, kThresholdPen, kZeroPen, kGreyPen;

// A threshold level in mV as counts: |mV| / 1000 x 6553,6.
double ProtocolThresholdCounts(int32_t millivolts);

// A chart value's vertical page position in band `band`, clamped to the band.
int ValueToPageY(int value, int band, int chartTop, int bandHeight, int scale);

// "Количество дефектов: ..." for the percentage of threshold 1, the
// tolerance and the two event counts as the defect list reports them; each
// count is printed one less, and at least 0.
std::string DefectCountText(int percent1, int32_t level1Events, int tolerance, int32_t level2Events);

// The percentage of threshold 1: tolerance x Y1 / Y2 (64 bits), when the
// tolerance is positive, sorting by threshold 2 is off and both levels are.
int ThresholdOnePercent(int tolerance, double y1, double y2, bool sortByThreshold2);

// The length axis from the form's length text: metres with floor(length)
// ticks when the length is a positive number of at most 1000 ticks, else
// percent with ten ticks.
struct LengthAxis {
  bool metres = false;
  double length = 0;
  int ticks = 10;
  std::string caption;
};
LengthAxis MakeLengthAxis(const std::string& lengthText);

// Draws the page with printable width `W` and height `H`.
void DrawProtocolPage(PageCanvas& canvas, int W, int H, const ProtocolPrintout& page);

}  // namespace vz
