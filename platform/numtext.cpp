/*
 * Writes doubles with a decimal comma and reads them with a comma or a point, using to_chars and
 * from_chars, which ignore the locale. All reading goes through ReadNumber, which reports how many
 * characters it used. ParseDecimal requires that to be the whole trimmed text, ParseDecimalPrefix
 * is content with a leading part, and ParseTypedNumber limits the characters before it calls
 * ParseDecimal.
 */
#include "platform/numtext.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vz {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimBlanks(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

// Reads the longest number at the start of `text` (no leading blanks):
// optional sign, digits with one decimal comma or point, optional exponent.
// Returns the count of characters used (0 when there is no number); the
// value is finite or the read fails.
size_t ReadNumber(std::string_view text, double& value) {
  // Holds the number rewritten with a point for from_chars. The sign is kept apart because
  // from_chars does not accept a plus.
  std::string buf;
  buf.reserve(text.size());
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') buf.push_back(text[i++]), ++digits;
  if (i < text.size() && (text[i] == ',' || text[i] == '.')) {
    size_t j = i + 1;
    std::string frac;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') frac.push_back(text[j++]);
    // The separator needs a digit on one side at least: "5," and ",5" are numbers, a lone comma is
    // not.
    if (digits > 0 || !frac.empty()) {
      buf.push_back('.');
      buf += frac;
      digits += frac.size();
      i = j;
    }
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp.push_back(text[j++]);
    const size_t start = j;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') exp.push_back(text[j++]);
    // An exponent without digits is left unread: "2e" uses one character, so ParseDecimal refuses
    // it and ParseDecimalPrefix gives 2.
    if (j > start) {
      buf += exp;
      i = j;
    }
  }
  double v = 0;
  const auto res = std::from_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general);
  // A number such as 1e999 fails here, and value stays untouched.
  if (res.ec != std::errc() || res.ptr != buf.data() + buf.size() || !std::isfinite(v)) return 0;
  value = negative ? -v : v;
  return i;
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 60) decimals = 60;
  // The largest double has 309 digits before the point; with a sign, the point and 60 decimals
  // that makes 371 characters.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return "0";
  std::string out(buf, res.ptr);
  for (char& c : out) {
    if (c == '.') c = ',';
  }
  return out;
}

std::string FormatProfileDouble(double value) { return FormatFixed(value, 6); }

std::optional<double> ParseDecimal(std::string_view text) {
  text = TrimBlanks(text);
  double v = 0;
  const size_t used = ReadNumber(text, v);
  // "1,2,3" stops after "1,2", three characters of five, and is refused.
  if (used == 0 || used != text.size()) return std::nullopt;
  return v;
}

double ParseDecimalPrefix(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  double v = 0;
  return ReadNumber(text, v) > 0 ? v : 0.0;
}

std::optional<double> ParseTypedNumber(std::string_view text) {
  if (text.empty() || text == ",") return std::nullopt;
  for (char c : text) {
    // strchr also finds the terminating zero, hence the separate test for it. Signs, points,
    // blanks and exponents are refused here, so "-5" and "1.5" give nullopt.
    if (std::strchr("1234567890,", c) == nullptr || c == '\0') return std::nullopt;
  }
  // More than one comma is not a number: the caller's fallback applies.
  return ParseDecimal(text);
}

}  // namespace vz
