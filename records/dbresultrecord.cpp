/*
 * Turns save records and plan text into the forms the database rows take. The result of
 * SaveValuesOf points into the record it was given, so that record must outlive it.
 */
#include "records/dbresultrecord.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/numtext.h"

namespace vz {

DbSaveValues SaveValuesOf(const DbResultRecord& r) {
  return {&r.plan, &r.hardware, &r.config.Porogi, r.scale, r.time};
}

DbSaveValues SaveValuesOf(const DbCompResultRecord& r) {
  return {&r.plan, &r.hardware, &r.config.Porogi, r.scale, r.time};
}

// A field filled to its full width has no terminator; strnlen then stops at the width.
std::string PlanText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

int32_t ReadPlanInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  // "-12 mm" gives -12, as parsing stops at the blank. "3000000000" parses in 64 bits but fails
  // the 32-bit range check below and gives 0.
  if (ec != std::errc() || end == first) return 0;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

double ReadPlanDecimal(std::string_view text) { return ParseDecimalPrefix(text); }

std::string DbDateText(const std::tm& t) {
  char buffer[32];
  // The tm structure counts years from 1900 and months from 0: 124, 0 and 5 give 2024-01-05.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return buffer;
}

std::string DbDateTimeText(const std::tm& t) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

}  // namespace vz
