// Small signal services shared by the live processing, the processing of
// recordings, the settings pages and the displays: one FIR step on a delay
// line, the two per-channel transforms, the gain correction by the gap, the
// span of frames the fragment shows, the autosave part length and the
// preparation of the autosave directory. No state of their own.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/framelayout.h"
#include "settings/sysconfiguration.h"

namespace vz {

// 6553.6 counts are one volt.
constexpr double kCountsPerMillivolt = 6.5536;
constexpr double kCountsPerVolt = 6553.6;
// Index of the common calibration entry ("все") and of the additional
// channel in the fixed-index transform.
constexpr int kCommonCalibrationEntry = 15;
constexpr int kAdditionalChannelIndex = 15;

struct SignalPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const SignalPoint&) const = default;
};

// One FIR step on a delay line of taps + 1 doubles (history newest first and
// a marker whose integer part equals taps once the line has started). A new
// line is filled with x. The result is truncated toward zero and saturated
// to -32768..32767. With taps 0 the result is 0 and the line is untouched.
int16_t FilterStep(int x, int taps, const double* coefficients, double* line);

// Transform with the common entry and the additional channel at index 15;
// gain clamped to 0.001..30, phase wrapped into -180..180.
SignalPoint RotateChannel(int x, int y, int channel, const SysConfiguration& configuration);

// Transform of a recorded sample of position `channel` of a frame laid out
// as `layout` gives: a main channel with its calibration (gain clamped to
// 0.01..30), the additional channel with its own, a spare position (0, 0).
SignalPoint TransformSample(int x, int y, int channel, const SysConfiguration& configuration,
                            const FrameLayout& layout);
// The same for a frame of `channels` positions with the additional channel
// last and `mainChannels` main channels first.
SignalPoint TransformSample(int x, int y, int channel, const SysConfiguration& configuration,
                            int channels, int mainChannels);

// Gain correction factor x 1000 for the additional channel's value v.
int GapCorrection(int v, const SysConfiguration& configuration);

// What the span computation needs of the time sweep and the fragment.
struct TimeSweepView {
    int scroll = 0;           // scroll position
    int markerCentre = 0;     // pixels
    int markerHalfWidth = 0;  // pixels
    int compression = 1;      // frames per pixel
};
struct FragmentView {
    int clientWidth = 0;
    int markerCentre = 0;
    int markerHalfWidth = 0;
    int compression = 1;  // below 1: the span is stretched over the plot width
    int scroll = 0;
};
struct SweepSpan {
    int first = 0;
    int last = 0;
    bool operator==(const SweepSpan&) const = default;
};
// Without a time sweep (nullptr) the span is (0, 0); a fragment narrows it.
SweepSpan GetTimeSweepSpan(const TimeSweepView* sweep, const FragmentView* fragment);

struct AutoSavePortion {
    int compression = 1;     // "AutoSaveCompression" to use (computed when automatic)
    int recordsPerPart = 2;  // records per autosave part
};
// rateKHz: total sampling rate; compressV: averaging length; boardSamples:
// samples in a board frame; portionSeconds: part time. Computed in 64 bits;
// arguments below 1 count as 1; at least 2 records per part.
AutoSavePortion ComputeAutoSavePortion(int rateKHz, int compressV, int boardSamples, int portionSeconds,
                                       bool automaticCompression, int compression);

// The tube length by speed: the speed text (a decimal number, comma or
// point) times the whole seconds elapsed, with one decimal and a point.
std::string TubeLengthText(const std::string& speed, long long seconds);

// Creates the autosave directory when it is missing (privately), then checks
// that it is a directory the user can write into. Changes no permissions.
// Every failure shows its message with the stop icon and returns false.
// `dir` is the directory as the operator gave it (drive paths are mapped).
bool PrepareDatabaseDirectory(const std::string& dir);

}  // namespace vz
