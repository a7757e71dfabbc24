#pragma once
// The time sweep's inputs taken from the system's records: the display
// record and the configuration block.
#include "displays/sorting.h"
#include "displays/timesweep.h"

struct SysConfiguration;
struct UnwDisplayConfig;

namespace vz {

SweepDisplayInputs SweepInputsFrom(const UnwDisplayConfig& display);
SweepConfig SweepConfigFrom(const SysConfiguration& cfg);
// The sorting evaluation's parameters (thresholds in counts).
SortingParams SortingParamsFrom(const SweepConfig& cfg);

}  // namespace vz
