// The ranges a stored configuration value must keep before it is put into
// force: what the settings pages let the operator enter. Every reader of a
// stored block (*.clp, the data-file headers) refuses a block outside them,
// and the profile load gives a value outside them its default.
#pragma once

#include <cstdint>

namespace vz {

struct StoredRange {
    int32_t lo;
    int32_t hi;
    constexpr bool Holds(int64_t v) const { return v >= lo && v <= hi; }
};

// Calibration phases and shifts, the additional channel's shift, degrees.
inline constexpr StoredRange kPhaseRange{-180, 180};
// Sector zone: centre angle and opening width, degrees.
inline constexpr StoredRange kFirstAngleRange{-180, 180};
inline constexpr StoredRange kLastAngleRange{0, 180};
// Thresholds and radii, millivolts (the pages show 0 .. 20 = 0 .. 5000 mV).
inline constexpr StoredRange kThresholdRange{0, 5000};
// The additional channel's threshold (nominal gap) x 1000 in display units,
// and the two slopes x 1000 of the gain correction by the gap. The page sets
// no bound of its own; these hold every gap the board can measure (display
// units 0 .. 21) with room to spare.
inline constexpr StoredRange kNomZazorRange{0, 100000};
inline constexpr StoredRange kParamKorrRange{-100000, 100000};
// The adjacent-channel time window of the sorting, ms.
inline constexpr StoredRange kTimeWindowRange{0, 10000};
// A display's range index (the range list offers ten scales).
inline constexpr StoredRange kRangeIndexRange{0, 9};
// A complex plane's main channel: 0 none, 1..15 main channels, 16 the
// additional channel.
inline constexpr StoredRange kMainChannelRange{0, 16};

// What the display windows keep in their own profile sections: a show
// state (0 not shown, 1 normal, 2 minimised, 3 maximised), a complex
// plane's compression, the time sweep's compression of control mode and
// its fragment in frames (at most what 1000 frames a point can show across
// a window of 100000 points).
inline constexpr StoredRange kShowStateRange{0, 3};
inline constexpr StoredRange kPlaneCompressionRange{1, 1000};
inline constexpr StoredRange kControlCompressionRange{1, 500};
inline constexpr StoredRange kFragmentFramesRange{1, 100000000};

// The value when it lies in the range, else the default.
constexpr int32_t InStoredRange(int64_t v, StoredRange r, int32_t def) {
    return r.Holds(v) ? static_cast<int32_t>(v) : def;
}

}  // namespace vz
