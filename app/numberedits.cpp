/*
 * Turns the text typed into the two number edits into values to store, with 1 standing for an
 * emptied edit.
 */
#include "app/numberedits.h"

#include <limits>

namespace vz {

int32_t TubeNumberFromText(std::string_view text, int32_t current) {
  if (text.empty()) return 1;
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\r' || text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  // The cap of 2147483648 keeps the next multiplication by 10 within 64 bits however many digits
  // follow; 99999999999 ends as 2147483647.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  // "-5" keeps current, while "-0" and a lone "-" give 0.
  if (negative) return value == 0 ? 0 : current;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

std::string ControlNumberFromText(std::string_view text) {
  if (text.empty()) return "1";
  return std::string(text);
}

}  // namespace vz
