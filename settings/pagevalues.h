// The settings pages' conversions between shown and stored values, and the
// typed-number rule, in one place.  Qt-free.
//
// Shown units: voltages as 4 x volts (mV x 4 / 1000), gains as the stored
// value / 1000, durations in seconds.  A shown or typed value becomes its
// stored integer by rounding to nearest (one rule for every page, so that
// 2,01 s is 2010 ms and not 2009).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vz {

// The shown rounding of the pages: the value formatted with `decimals`
// decimals ("%.3f") and read back.
double RoundShown(double value, int decimals);

// A shown or typed value as its stored integer: rounded to nearest (halves
// away from zero), kept within the 32-bit range; not a number gives 0.
int32_t StoredFromShown(double value);
// Display units (4 x volts) <-> millivolts.
int32_t MvFromShown(double shown);
double ShownFromMv(int32_t mv);  // rounded to three decimals
// Seconds <-> milliseconds.
int32_t MsFromSeconds(double seconds);
// A gain shown as a factor (1,5) <-> its stored value x 1000.
int32_t GainFromShown(double factor);

// The typed-number rule of the page edits: the text is taken only when it is
// not empty, holds only digits and one decimal comma (or point) and is not
// the comma alone.  Where the field's range includes negative values
// (`allowMinus`), one leading minus sign is accepted as well ("-" alone is
// no number).  nullopt means the row's fallback value.
std::optional<double> ParseTypedValue(std::string_view text, bool allowMinus);

// The frame layout as the pages read recordings: every data channel of a
// frame is three 16-bit values (X, Y, a third), the additional channel is the
// last data channel.
int DopChanPairIndex(int dataChannels);
// Index of the X value of channel `channel` in frame `frame`, in 16-bit
// values from the start of the frames; -1 when it would not fit an int.
int FrameValueIndex(int64_t frame, int dataChannels, int channel);

// Degrees kept in -180..180 by one wrap of 360 (above 180: -360; below
// -180: +360).
int WrapDegreesOnce(int degrees);
double WrapDegreesOnce(double degrees);

// Position of a value in shown units (mV x 4 / 1000) in the C-scan's
// colour scheme of the thresholds: the value clamped into -20 .. 20, +20 at
// 0.0, 0 at exactly 0.5, -20 at 1.0.
double ValueToSchemePosition(double shown);

}  // namespace vz
