#pragma once
// Beep(frequency, duration): sounds and takes the given duration; blocks the
// calling thread for it. Tests install a recorder.
#include <cstdint>
#include <functional>

namespace vz {

void Beep(uint32_t frequencyHz, uint32_t durationMs);
// Replaces the sound (the call still does what the handler does, nothing more);
// returns the previous handler; an empty one restores the system beep.
using BeepHandler = std::function<void(uint32_t frequencyHz, uint32_t durationMs)>;
BeepHandler SetBeepHandler(BeepHandler handler);

// The system beep that an empty handler stands for. Without one (a tool, a
// test) the beep is silent but still takes its duration; the program
// installs the sounding one from platform/ui.
void SetSystemBeep(BeepHandler systemBeep);

}  // namespace vz
