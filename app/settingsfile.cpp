/*
 * Splits a settings file's bytes into its header and window layout, with a readable error text
 * when the size or the header is refused.
 */
#include "app/settingsfile.h"

#include <cstring>

namespace vz {

bool ParseSettingsFile(const uint8_t* data, size_t size, SettingsFile& out, std::string& error) {
  const std::string unchanged = ". Настройки не изменены.";
  // The exact size is settled first because both copies below read fixed lengths from data.
  if (!data || size != kSettingsFileSize) {
    error = "Файл установки повреждён: в нём " + std::to_string(size) + " байт вместо " +
            std::to_string(kSettingsFileSize) + unchanged;
    return false;
  }
  std::memcpy(out.header.bytes, data, kVrnHeaderSize);
  const std::string bad = CheckVrnHeader(out.header);
  if (!bad.empty()) {
    error = "Файл установки повреждён: " + bad + unchanged;
    return false;
  }
  std::memcpy(&out.layout, data + kSettingsLayoutOffset, sizeof out.layout);
  return true;
}

}  // namespace vz
