#pragma once
// Tube numbering of the page "Объект": the packet of tube/control entries,
// the step to the next tube, and the length and speed values the page's
// spins and edits keep. Plain C++ (no Qt).
#include <cstdint>
#include <optional>
#include <string>

#include "records/planrecord.h"

namespace vz {

inline constexpr int32_t kMaxTubeNumber = 999999;

// A packet entry: the tube number, a slash and the control number ("%ld/%s").
std::string PacketEntry(int32_t tube, const std::string& control);
// A line of the packet list: "%3d. %s" with the 1-based index.
std::string PacketListLine(int index, const std::string& entry);

// Advances the numbering by one tube: in packet mode with entries the first
// entry becomes the tube and control numbers and leaves the packet; in
// sequential mode (and packet mode with an empty packet) the tube number
// grows by one; in manual mode nothing changes. An entry without "/" gives
// its number as the tube number and keeps the control number.
void AdvanceTubeNumber(OborudValues& values);

// The spins of the length and speed: the member's text read as a decimal
// number plus step x 0.1, clamped to [low, high], with one decimal.
std::string StepDecimalText(const std::string& text, int step, double low, double high);
// The value of a left edit clamped to [low, high] with one decimal; `below`
// and `above` tell which limit was applied.
std::string ClampDecimalText(const std::string& text, double low, double high, bool* below,
                             bool* above);

// The tube-number text of the toolbar edit: digits only, at most 6.
bool IsValidTubeNumberText(const std::string& text);
// The number typed in a tube-number edit; nothing when the edit is empty or
// holds no valid tube number.
std::optional<int32_t> TypedTubeNumber(const std::string& text);

}  // namespace vz
