#pragma once
// Windows colours 0x00BBGGRR (as stored in records, files and the profile)
// to and from QColor: the one place that knows the byte order.
#include <QColor>
#include <cstdint>

namespace vz {

inline QColor FromColorRef(uint32_t colorRef) {
  return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                static_cast<int>((colorRef >> 16) & 0xFF));
}

inline uint32_t ToColorRef(const QColor& color) {
  const QColor rgb = color.toRgb();
  return static_cast<uint32_t>(rgb.red()) | (static_cast<uint32_t>(rgb.green()) << 8) |
         (static_cast<uint32_t>(rgb.blue()) << 16);
}

}  // namespace vz
