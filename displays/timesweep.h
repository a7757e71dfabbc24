#pragma once
// The arithmetic of the time sweep, Qt-free: rows and their labels, the
// value-to-pixel mapping, threshold levels and zone-coloured segments, the
// C-scan level with the amplitude-phase zone, the fragment marker (hit test,
// drag, placement, span), the horizontal scroll steps and the length axis of
// the analysis picture. The window (displays/ui/timeunwrapper) draws with it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "displays/gradient.h"

namespace vz {

inline constexpr int kSweepLeft = 30;         // left margin (row labels)
inline constexpr int kSweepTop = 30;          // top band (dialog bar side)
inline constexpr int kSweepReadoutWidth = 40;  // right margin of the analysis read-outs
inline constexpr int kSweepChannels = 16;

// What the time sweep takes of the display record.
struct SweepDisplayInputs {
  std::array<int32_t, kSweepChannels> activeX{};
  std::array<int32_t, kSweepChannels> activeY{};
  COLORREF background = 0;
  std::array<COLORREF, kSweepChannels> chanColors{};
};

// What the time sweep takes of the system configuration (millivolts where
// the configuration keeps millivolts).
struct SweepConfig {
  int32_t prPorogX = 0, prPorogY = 0, prPorogX2 = 0, prPorogY2 = 0;
  bool prPorogVkl = false;
  bool signalize = false;       // "bVklSignalize"
  bool useFirstChannel = false; // "bUseFirstChannel"
  std::array<COLORREF, 4> porogColor{0x00FFFF, 0x00FFFF, 0x0000FF, 0x0000FF};
  bool isPorogColor = false;
  // amplitude-phase zone
  bool zoneOn = false;  // "bVkl"
  bool zoneInverse = false;
  int32_t firstAngle = 0, lastAngle = 0, radius = 0, radius2 = 0;
  int32_t nomZazor = 0;
  std::array<bool, 3> outputs{};  // "bVihodVkl1" .. "bVihodVkl3"
  // sorting
  bool sortingOn = false;   // "bVklIsDefect"
  bool sortingEx = false;   // "bVklIsDefectEx"
  bool sortingByThreshold2 = false;  // "bVklIsDefectPorog2"
  int32_t lTime = 50;
  int32_t iNumber = 3;
};

// Threshold in counts from millivolts (mV / 1000 x 6553.6).
double ThresholdCounts(int32_t mV);
// Thresholds of one trace in counts: component 0 X, 1 Y; the channel with
// index 15 takes NomZazor / 4000 x 6553.6 for both.
struct TraceThresholds {
  double t1 = 0, t2 = 0;
};
TraceThresholds ThresholdsOf(const SweepConfig& cfg, int channel, int component);
// Whether the thresholds apply to a channel (channel 0, or not "first only").
bool ThresholdsApply(const SweepConfig& cfg, int channel);

// The range index of the profile fallback: 0 .. 9 give 1 .. 1000, any other 2.
int ProfileRangeScale(int index);
// The main frame's conversion: 0 .. 9 give 1 .. 1000, any other unchanged.
int RangeIndexToScale(int index);

// Rows: one per active trace of a main channel (index below m) or of the
// additional channel (index d - 1), channel order, X before Y.
struct SweepRow {
  int channel = 0;
  int component = 0;  // 0 X, 1 Y
};
struct SweepRows {
  std::vector<SweepRow> rows;
  std::vector<std::string> labels;  // "%dX", "%dY", "DX", "DY"
  int count = 1;                    // number of rows, at least 1
};
SweepRows BuildSweepRows(const SweepDisplayInputs& in, int mainChannels, int dataChannels);
// Whether a channel is drawn or tested at all.
bool SweepChannelShown(int channel, int mainChannels, int dataChannels);
// Row height (client height - 30) / rows; 0 when there is no room.
int SweepRowHeight(int clientHeight, int rows);

// Where the y of a value is measured from.
enum class SweepOrigin {
  LiveWindow,  // live recording: window pixels, the 30-pixel top band added
  Plot,        // analysis picture: pixels of the plot, origin at (30, 30)
  NoFrame,     // without a main frame: the bare offset
};
struct SweepY {
  int y = 0;
  int colourIndex = 32768;  // 32768 + the clamped value: index into the C-scan table
};
SweepY SampleToY(int32_t value, int row, int rowHeight, int scale, SweepOrigin origin);

// Threshold level of a magnitude: 2 beyond T2 (> 0), 1 beyond T1 (> 0), else 0.
int ThresholdLevel(double magnitude, double t1, double t2);

// Pieces of a zone-coloured segment from (x - 1, prevY) to (x, y). Zones: 2
// above the upper threshold-2 row, 1 between the upper rows, 0 between the
// threshold-1 rows, -1 and -2 below likewise.
struct ZoneRows {
  int y2u = 0, y1u = 0, y1d = 0, y2d = 0;
};
int ZoneOfY(int y, const ZoneRows& r);
struct SweepSegment {
  int x0, y0, x1, y1;
  int zone;
};
std::vector<SweepSegment> ThresholdSegments(int x, int prevY, int y, const ZoneRows& r);
// The same into a caller's array of at least 5 pieces; returns their number.
int ThresholdSegments(int x, int prevY, int y, const ZoneRows& r, SweepSegment* out);

// C-scan level of one component's value against its thresholds.
int CScanComponentLevel(const SweepConfig& cfg, int channel, int component, int32_t value);
// Level of the amplitude-phase zone for a channel's (X, Y).
int ZoneLevel(const SweepConfig& cfg, int32_t x, int32_t y);
// The level the C-scan style draws a trace with (0 when the thresholds do not
// apply to its channel).
int CScanTraceLevel(const SweepConfig& cfg, int channel, int component, int32_t x, int32_t y);

// The fragment marker, in display points from the plot's left edge.
struct SweepMarker {
  int32_t pos = 0;        // m_nMarkerPos
  int32_t halfWidth = 0;  // m_nMarkerHalfWidth
};
enum class MarkerGrab { None, Centre, Edge };
// Left button at window pixel x.
MarkerGrab MarkerHitTest(const SweepMarker& m, int x);
// Mouse move while dragging: returns false when the drag ends (nothing
// changed); otherwise updates the marker.
bool MarkerDrag(SweepMarker& m, MarkerGrab mode, int x, int y, int clientLeft, int clientRight);
// The analysis frame's placement: half width from the fragment value, a
// marker never placed goes to the middle, the centre kept within the plot.
// A compression of 0 counts as 1.
void PlaceMarker(SweepMarker& m, int32_t fragmentValue, int32_t compression, int clientWidth,
                 int clientRight);
// The raw frames of the fragment span.
struct FrameSpan {
  int64_t first = 0, last = 0;
};
FrameSpan MarkerSpan(int32_t scrollPos, const SweepMarker& m, int32_t compression);

// Horizontal scroll codes, as the scroll bar reports them.
enum class ScrollCode { LineLeft, LineRight, PageLeft, PageRight, ThumbPosition, ThumbTrack, Left, Right };
// The new position; `track` is the box position reported with a thumb code.
int32_t ScrollStep(ScrollCode code, int32_t pos, int32_t minimum, int32_t limit, int32_t track);

// The tube length of the plan as a number; a comma or a point as the decimal
// separator, 0 when empty or not a number.
double ParseTubeLength(std::string_view text);

// The length axis: step P (pixels per tick) and exponent e.
struct AxisScale {
  bool percent = false;
  int64_t step = 0;
  int exponent = 0;
};
// nullopt when no axis fits: no record, a window narrower than the axis needs
// or a step that comes to zero.
std::optional<AxisScale> ComputeAxisScale(int64_t recordFrames, int32_t compression,
                                          double tubeLength, int clientRight);
struct AxisTick {
  int x = 0;        // plot column
  int height = 12;  // 12, or 48 for the end mark
  std::string label;  // UTF-8
};
// Ticks for `columns` columns drawn from scroll position `scrollPos`.
std::vector<AxisTick> AxisTicks(const AxisScale& s, int32_t scrollPos, int columns,
                                double tubeLength, int clientRight);
// One label's text.
std::string AxisLabel(const AxisScale& s, int64_t n);

}  // namespace vz
