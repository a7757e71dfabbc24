/*
 * Steps the tube and control numbers and turns typed numbers into values within their limits.
 * PacketEntry writes the form that AdvanceTubeNumber splits again, so both must keep to the same
 * slash. Numbers out of range are mostly held at a limit, while TypedTubeNumber gives nothing for
 * a text it can't accept.
 */
#include "records/tubenumbering.h"

#include <algorithm>
#include <cstdio>

#include "platform/numtext.h"

namespace vz {

std::string PacketEntry(int32_t tube, const std::string& control) {
  return std::to_string(tube) + "/" + control;
}

std::string PacketListLine(int index, const std::string& entry) {
  char head[32];
  std::snprintf(head, sizeof head, "%3d. ", index);
  return head + entry;
}

namespace {

// atol of the leading part, within the page's range.
int32_t TubeNumberOf(const std::string& text) {
  // Reading stops at the first character that is no digit: " 12a" gives 12, an empty text 0.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  // Capping after each digit keeps value x 10 small, so a digit string of any length ends at
  // 999999 without overflow.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), kMaxTubeNumber);
  return negative ? 0 : static_cast<int32_t>(value);
}

}  // namespace

void AdvanceTubeNumber(OborudValues& v) {
  const auto mode = static_cast<NumberingMode>(v.NumberingMode);
  if (mode == NumberingMode::Packet && !v.Packet.empty()) {
    // Copied before the erase, which destroys the element.
    const std::string entry = v.Packet.front();
    v.Packet.erase(v.Packet.begin());
    // The first slash splits: "15/7/2" gives tube 15 and control "7/2".
    const size_t slash = entry.find('/');
    v.OborNomTrubi = TubeNumberOf(entry.substr(0, slash));
    if (slash != std::string::npos) v.OborNomKontrola = entry.substr(slash + 1);
    return;
  }
  if (mode == NumberingMode::Manual) return;
  // At 999999 the number stays; it does not wrap.
  if (v.OborNomTrubi < kMaxTubeNumber) ++v.OborNomTrubi;
}

std::string StepDecimalText(const std::string& text, int step, double low, double high) {
  // "12.3" with step -2 gives 12.1. std::clamp requires low <= high.
  const double value = std::clamp(ParseDecimalPrefix(text) + step * 0.1, low, high);
  return FormatFixed(value, 1);
}

std::string ClampDecimalText(const std::string& text, double low, double high, bool* below,
                             bool* above) {
  double value = ParseDecimalPrefix(text);
  if (below) *below = value < low;
  if (value < low) value = low;
  if (above) *above = value > high;
  if (value > high) value = high;
  return FormatFixed(value, 1);
}

bool IsValidTubeNumberText(const std::string& text) {
  // Six digits hold at most 999999, which is kMaxTubeNumber. An empty text passes here.
  if (text.size() > 6) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int32_t> TypedTubeNumber(const std::string& text) {
  if (text.empty() || !IsValidTubeNumberText(text)) return std::nullopt;
  // One to six digits are certain here, so stoi can neither throw nor overflow.
  return std::stoi(text);
}

}  // namespace vz
