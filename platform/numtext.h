#pragma once
// Numbers as the operator sees and types them: the decimal comma, whatever
// the process locale; reading takes a comma or a point. Also the "%f" texts
// of the profile. The process locale is never used or changed for numbers.
#include <optional>
#include <string>
#include <string_view>

namespace vz {

// printf-like fixed formatting with a decimal comma: FormatFixed(0.5, 3) is "0,500".
std::string FormatFixed(double value, int decimals);
// "%f" with a decimal comma (six decimals), as the profile stores cut-offs.
std::string FormatProfileDouble(double value);
// Parses a decimal number written with a comma or a point, surrounding blanks
// allowed; nullopt when the text is not a number as a whole (nor for
// infinities, "nan" or a number beyond the double range).
std::optional<double> ParseDecimal(std::string_view text);
// Like atof/strtod on a leading part: reads as much of a number as there is
// (comma or point), 0 when there is none. A number beyond the double range
// reads as 0 rather than infinity.
double ParseDecimalPrefix(std::string_view text);
// The typed-number rule of the settings pages: the text is taken only when it
// is not empty, holds only the characters "1234567890," and is not the comma
// alone; otherwise nullopt (the caller uses its fallback). A text of several
// commas ("1,2,") is no number either and gives nullopt.
std::optional<double> ParseTypedNumber(std::string_view text);

}  // namespace vz
