#pragma once
// The bar chart's arithmetic: where the bars stand, how high a value rises,
// which traces have bars and what their labels read.
#include <cstdint>
#include <string>
#include <vector>

#include "displays/timesweep.h"
#include "displays/unwdisplayconfig.h"

namespace vz {

// Geometry of the client area W x H: the plot bottom B = H - 40 with the
// label strip below it, tenths of the width and of the plot height, and the
// width of one of `bars` bar positions between margins of 1.5 tenths.
struct BarGeometry {
  int width = 0;
  int height = 0;
  int bottom = 0;  // B
  int w10 = 0;
  int h10 = 0;
  int barWidth = 0;  // bw
  int left = 0;      // floor(1.5 x w10)
  // Whether there is a plot to draw into at all.
  bool Drawable() const { return bottom > 0 && barWidth > 0; }
  int BarLeft(int k) const { return left + k * barWidth; }
};
BarGeometry MakeBarGeometry(int width, int height, int bars);

// The top row of a bar for value v at `scale` (1..1000) over a plot of
// bottom B: the magnitude capped at 32768 / scale, rising from B.
int ValueToBarTop(int v, int bottom, int scale);

// One bar: data channel c (0-based) and component (0 X, 1 Y).
struct BarTrace {
  int channel = 0;
  int component = 0;
};
// The active traces of `channels` data channels (at most 16) in bar order,
// X before Y within a channel.
std::vector<BarTrace> ActiveBarTraces(const TFDisplaySettings& traces, int channels);
// Their labels "%dX" / "%dY" with the channel number.
std::vector<std::string> BarLabels(const std::vector<BarTrace>& bars);
// The channel number (1-based) a label names, read as the window does: a
// second character X or Y means a one-digit number, otherwise 10 plus the
// second digit. 0 for an empty label.
int BarLabelChannel(const std::string& label);

// The window's own marker, moved by the mouse over a client area `width`
// wide (the hit test is the time sweep's). Returns false when the drag ends
// with nothing changed: the pointer near the top edge, or an edge dragged
// into the left margin or the right 40 pixels.
bool BarMarkerDrag(SweepMarker& m, MarkerGrab mode, int x, int y, int width);
// The scroll position after a scroll-bar code: a line moves by 1, a page by
// 100, both stopping at the minimum or the limit.
int32_t BarScrollStep(ScrollCode code, int32_t pos, int32_t minimum, int32_t limit, int32_t track);

}  // namespace vz
