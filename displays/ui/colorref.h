#pragma once
// The display windows' names for the one colour conversion of the platform.
#include "platform/ui/colorref.h"

namespace vz {

inline QColor ColorFromRef(uint32_t ref) { return FromColorRef(ref); }
inline uint32_t RefFromColor(const QColor& c) { return ToColorRef(c); }

}  // namespace vz
