#pragma once
// The arithmetic of the complex-plane window, free of any window: scales and
// pixel conversion, the phase rule, read-outs, the sizing rule, the drags of
// the three tool modes, the threshold levels, the min/max thinning and the
// calibration searches. The window (displays/ui/cexunwrapper) calls these.
//
// Plane counts are signed 16-bit sample units (6553.6 per volt, 6.5536 per
// millivolt). Pixels are client coordinates: the client area includes the
// 32-pixel bar at the top and the 19-pixel status bar at the bottom.
#include <cstdint>
#include <vector>

#include "processing/sampleextremum.h"
#include "platform/profile.h"

struct SysConfiguration;

namespace vz {

inline constexpr int kCexTopBar = 32;     // toolbar and dialog bar
inline constexpr int kCexBottomBar = 19;  // status bar
inline constexpr int kCexBufferValues = 49152;

struct PlanePoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PlanePoint&) const = default;
};

// Range index 0..9 -> display scale 1, 2, 4, 10, 20, 40, 100, 200, 400,
// 1000; any other value is returned unchanged.
int DiapazonToScale(int index);

// Client pixel -> plane counts for a plane with client width w and height h
// at display scale s. A plane 51 pixels high or less (no plot) gives (0, 0).
PlanePoint ScreenToPlane(int x, int y, int w, int h, int scale);

// Plane counts -> pixel offset from the centre, for client height h.
int32_t ValueToPixels(int32_t value, int clientHeight, int scale);

// The phase rule for a screen vector (dy grows downwards): whole degrees,
// counter-clockwise, -180..180.
int32_t PhaseOfScreenVector(int32_t dx, int32_t dy);

// Amplitude (plane counts) and phase (degrees) of a client point.
PlanePoint PointToAmplitudePhase(int x, int y, int w, int h, int scale);

// The client area less the bars, narrowed to a horizontally centred square
// whose side is its height (read-out and drag square). Rect is half-open.
Rect PlotSquare(int w, int h);
// A rectangle narrowed to a horizontally centred square of its height.
Rect CentredSquare(const Rect& r);
bool PointInRect(const Rect& r, int x, int y);

// The status-bar read-out of a client point: "Aмплитуда: %.3f", "Фаза: %d",
// "X: %.3f", "Y: %.3f" (Y positive upwards). Zeros outside the square.
struct ReadOut {
  double amplitude = 0;  // volts x 4
  int32_t phase = 0;
  double x = 0;
  double y = 0;
};
ReadOut ReadOutAt(int x, int y, int w, int h, int scale);

// Sizing rule of the window (rectangle requested while the user drags an edge).
Rect ApplyCexSizingRule(const Rect& requested);

// The three tool-mode drags. Each takes the current setting and the measured
// move and returns the new, clamped setting; `moved` tells whether the drag
// origin is to follow.
struct CentreDrag {
  int32_t x, y;
  bool moved;
};
// Main channel: X += dx, Y -= dy. Additional channel: X -= dx, Y -= dy.
CentreDrag DragCentre(int32_t x, int32_t y, PlanePoint p, PlanePoint origin, bool additional);
struct ValueDrag {
  int32_t value;
  bool moved;
};
ValueDrag DragGain(int32_t gain, PlanePoint p, PlanePoint origin);
// Rotation works in pixels: `plotHalfHeight` is half the client height less
// both bars; a drag is refused (nothing moves) when it is 0 or less.
ValueDrag DragRotation(int32_t shift, int pointY, int originY, double plotHalfHeight);

// Threshold levels of one sample against the configuration.
// Colour level (>= tests, needs a second projection threshold).
int ThresholdColourLevel(const SysConfiguration& cfg, int32_t x, int32_t y);
// Live test (> tests): the zone level of a sample (sector zone) and its
// projection level.
int LiveZoneLevel(const SysConfiguration& cfg, int32_t x, int32_t y);
int LiveProjectionLevel(const SysConfiguration& cfg, int32_t x, int32_t y);
// Whether the live test is made at all for channel index ch.
bool LiveTestApplies(const SysConfiguration& cfg, int ch, bool additional);

// Min/max thinning in place: frames of 3 values per data channel; groups of
// 2 x compression frames become two frames per group. Returns the new count.
int DecimateMinMax(int16_t* frames, int count, int dataChannels, int compression);

// Calibration searches on channel c of `count` frames.
struct PeakResult {
  PlanePoint amplitudePhase;  // (amplitude in millivolts, phase in degrees)
  PlanePoint point1, point2;
  int32_t frame1 = 0, frame2 = 0;
  bool found = false;  // false: nothing larger than 0 was found; the points stay as they were
};
PeakResult FindMaxPoint(const int16_t* frames, int count, int dataChannels, int c,
                        PlanePoint oldPoint1);
PeakResult FindPeakToPeak(const int16_t* frames, int count, int dataChannels, int c,
                          PlanePoint oldPoint1, PlanePoint oldPoint2);

// Geometry of the empty plane for a client of w x h pixels.
struct PlaneGeometry {
  int plotTop, plotBottom;  // 32 .. h - 17
  int axisX, axisY;         // axes: x = w / 2, y = (plotBottom + 32) / 2
  int cX, cY, hh, step;     // centre, half height, grid step
  Rect grid;                // the grid square cX +- 5 step, cY +- 5 step
};
PlaneGeometry ComputePlaneGeometry(int w, int h);

// Sector zone in pixels: radii and the four angles (degrees).
struct SectorZone {
  double r1 = 0, r2 = 0, gridRadius = 0;
  double a1 = 0, a2 = 0, a3 = 0, a4 = 0;
  bool inverse = false;
};
SectorZone ComputeSectorZone(const SysConfiguration& cfg, const PlaneGeometry& g, int scale);
// The point at angle a (degrees) on radius r around (cX, cY).
PlanePoint PointOnCircle(double r, double a, int cX, int cY);

// Projection boxes 1 and 2 (outline rectangles, corners inclusive).
struct ProjectionBoxes {
  Rect box1, box2;
};
ProjectionBoxes ComputeProjectionBoxes(const SysConfiguration& cfg, const PlaneGeometry& g,
                                       int clientHeight, int scale);

// The windows a redraw kind names, in the order they are redrawn.
enum class DisplayWindow { TimeSweep, Cex1, Cex2, Cex3, Cex4, Fragment, BarChart, Gap };
std::vector<DisplayWindow> RedrawOrder(int kind);

}  // namespace vz
