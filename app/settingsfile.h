#pragma once
// The settings file (*.cfg, 53724 bytes): a data-file header (hardware
// record, plan record, configuration block, display record) followed by the
// window-layout record. Little-endian, no other header. Plain C++ (no Qt).
#include <cstddef>
#include <cstdint>
#include <string>

#include "acquisition/vrnheader.h"
#include "app/windowlayout.h"

namespace vz {

inline constexpr size_t kSettingsLayoutOffset = kVrnHeaderSize;
inline constexpr size_t kSettingsFileSize = kVrnHeaderSize + sizeof(WindowLayout);
static_assert(kSettingsFileSize == 53724);

struct SettingsFile {
  VrnHeader header;
  WindowLayout layout;
};

// A *.cfg file's bytes as its records: false with a Russian text (nothing
// taken) when the file is not exactly 53724 bytes or its hardware record or
// configuration block is out of range, as a data-file header's would be.
bool ParseSettingsFile(const uint8_t* data, size_t size, SettingsFile& out, std::string& error);

}  // namespace vz
