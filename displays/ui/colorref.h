#pragma once
// Windows colours 0x00BBGGRR to and from QColor.
#include <QColor>
#include <cstdint>

namespace vz {

inline QColor ColorFromRef(uint32_t ref) {
  return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

inline uint32_t RefFromColor(const QColor& c) {
  return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

}  // namespace vz
