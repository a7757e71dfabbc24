/*
 * Converts between the numbers a settings page shows and the integers that are stored, and
 * provides small index and angle helpers. Typed text goes through ParseTypedValue; the conversions
 * to stored units then share StoredFromShown, which rounds and saturates.
 */
#include "settings/pagevalues.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/numtext.h"

namespace vz {

// Returns exactly the number the operator sees, so 1.23456 at three decimals becomes 1.235;
// infinities and NaN become 0.
double RoundShown(double value, int decimals) {
    if (!std::isfinite(value)) return 0;
    return ParseDecimal(FormatFixed(value, decimals)).value_or(0);
}

// Halves round away from zero. NaN and the int32 limits are handled before the cast, which would
// be undefined for them.
int32_t StoredFromShown(double value) {
    if (!(value == value)) return 0;
    const double r = std::round(value);
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

// A shown 5 is stored as 1250, and ShownFromMv turns that back into 5.
int32_t MvFromShown(double shown) { return StoredFromShown(shown / 4.0 * 1000.0); }

double ShownFromMv(int32_t mv) { return RoundShown(mv * 4 / 1000.0, 3); }

int32_t MsFromSeconds(double seconds) { return StoredFromShown(seconds * 1000.0); }

int32_t GainFromShown(double factor) { return StoredFromShown(factor * 1000.0); }

std::optional<double> ParseTypedValue(std::string_view text, bool allowMinus) {
    bool negative = false;
    // The sign is removed here and applied after parsing; without allowMinus the text is passed on
    // unchanged.
    if (allowMinus && !text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const std::optional<double> v = ParseTypedNumber(text);
    if (!v) return std::nullopt;
    return negative ? -*v : *v;
}

int DopChanPairIndex(int dataChannels) { return dataChannels > 0 ? dataChannels - 1 : 0; }

int FrameValueIndex(int64_t frame, int dataChannels, int channel) {
    if (frame < 0 || dataChannels <= 0 || channel < 0) return -1;
    // Three values per channel: frame 2 of 16 channels, channel 1, gives 96 + 3 = 99. The channel
    // must be below dataChannels, or the index falls into a later frame.
    const int64_t index = frame * 3 * dataChannels + 3 * static_cast<int64_t>(channel);
    return index > std::numeric_limits<int>::max() ? -1 : static_cast<int>(index);
}

// Corrects by a single turn: 270 becomes -90, but 600 becomes 240, still out of range.
int WrapDegreesOnce(int degrees) {
    if (degrees > 180) return degrees - 360;
    if (degrees < -180) return degrees + 360;
    return degrees;
}

double WrapDegreesOnce(double degrees) {
    if (degrees > 180) return degrees - 360;
    if (degrees < -180) return degrees + 360;
    return degrees;
}

// The scale runs backwards: 20 maps to 0, 10 to 0.25 and -20 to 1.
double ValueToSchemePosition(double v) {
    if (v == 0.0) return 0.5;
    v = std::clamp(v, -20.0, 20.0);
    return (20.0 - v) / 20.0 / 2.0;
}

}  // namespace vz
