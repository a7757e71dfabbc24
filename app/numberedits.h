#pragma once
// The tube and control number edits of the main toolbar: what a typed text
// makes of the numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vz {

// Empty text: 1. Otherwise the text read as a signed integer the way atoi
// reads it (leading blanks, sign, leading digits; a text that is not a
// number reads as 0, values beyond 32 bits are clamped); 0 or more becomes
// the tube number, a negative value leaves `current` unchanged.
int32_t TubeNumberFromText(std::string_view text, int32_t current);

// Empty text: "1"; otherwise the text as typed.
std::string ControlNumberFromText(std::string_view text);

// Width of the plan record's control-number field; the field keeps at most
// width - 1 bytes of code page 1251.
inline constexpr size_t kControlNumberFieldWidth = 100;

}  // namespace vz
