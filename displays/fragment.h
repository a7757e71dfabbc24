#pragma once
// The arithmetic of the fragment window, Qt-free: the sub-marker's hit test,
// drag and placement, the k/s choice of the analysis picture, the peak-mark
// index of complex plane 1's pair, a channel's threshold level, the bounded
// history of the live strip chart and the decimation of the analysis span.
// The window (displays/ui/fragmentunwrapper) draws with it; rows, the value-to-pixel
// mapping and the zone pieces are the time sweep's (displays/timesweep.h).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vz {

inline constexpr int kFragmentSampleValues = 49152;    // m_samples
inline constexpr int kFragmentHistoryValues = 135168;  // m_pHistory

// The sub-marker: centre in pixels from the plot's left edge (window x - 30)
// and half width in pixels.
struct SubMarker {
  int32_t pos = 0;
  int32_t halfWidth = 0;
};
enum class SubMarkerGrab { None, Centre, Edge };
// Left button at window pixel x: within 5 pixels (exclusive) of the centre
// line, else of the right, else of the left edge line.
SubMarkerGrab SubMarkerHitTest(const SubMarker& m, int x);
// Mouse move at (x, y) while dragging; false when the drag ends (nothing
// changed), else the marker is updated.
bool SubMarkerDrag(SubMarker& m, SubMarkerGrab mode, int x, int y, int clientRight);
// The analysis frame's placement in a bitmap of `right` pixels: a marker
// never placed goes to the middle with half width 50, the centre is kept
// between the half width and the read-out strip.
void PlaceSubMarker(SubMarker& m, int right);

// The analysis picture of a span of `frames` frames in a client `width`
// pixels wide: k = frames / (width - 60); from k >= 1 the span is decimated
// by k and drawn one column a frame (s = 1.0), below it every frame is drawn
// stretched by s = (width - 70) / frames. `draw` is false for a client of 70
// pixels or less or an empty span.
struct FragmentScale {
  int32_t k = 0;
  double s = 1.0;
  bool draw = false;
};
FragmentScale AnalysisScale(int64_t frames, int width);
// The scroll limit of the analysis picture for n decimated frames (0 when k is 0).
int32_t AnalysisScrollLimit(int64_t n, int32_t k);

// Index, in frames of the fragment's drawing, of one point of complex plane
// 1's peak-to-peak pair found at index p of the plane's data. A compression
// below 1 counts as 1.
int64_t PeakMarkIndex(int32_t p, int32_t fragmentCompression, int32_t planeCompression, double s,
                      int32_t scrollPos, const SubMarker& m);

// Level 0, 1 or 2 of a channel at one frame: the higher of its X and Y
// levels; a threshold of 0 or less never triggers, a value equal to it does not.
int FragmentLevel(int32_t t1x, int32_t t1y, int32_t t2x, int32_t t2y, int32_t x, int32_t y);

// Appends n frames of `stride` values to a history holding `frames` frames,
// keeping at most `capacityValues` values: the newest frames stay.
void AppendHistory(std::vector<int16_t>& history, int& frames, const int16_t* add, int n, int stride,
                   int capacityValues = kFragmentHistoryValues);
// The strip chart's update: a history of H frames keeps its length; when H >
// n its oldest n frames go and the n new ones follow, else it becomes the
// first H new frames. Returns m, the number of new frames at its end.
int ShiftHistory(std::vector<int16_t>& history, int frames, const int16_t* add, int n, int stride);

// The min/max decimation of whole groups of 2c frames of `channels`
// channels, as the display file's decimation does it (a compression of 1 or
// less keeps every frame): per channel the frames of its smallest and its largest Y in time order,
// the largest first when both are the same frame, the earliest of equal
// extremes winning. `groups` groups are read from `frames`; two frames a
// group are appended to `out`.
void DecimateWholeGroups(const int16_t* frames, size_t groups, int channels, int compression,
                         std::vector<int16_t>& out);

}  // namespace vz
