#pragma once
// The version line of the about box.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vz {

struct FileVersion {
  int major = 0, minor = 0, patch = 0, build = 0;
};

// "1.2.3" or "1.2.3.4" (missing parts 0).
FileVersion ParseVersionString(std::string_view text);
// The program's version as the build sets it (VZ_VERSION_STRING).
FileVersion ProgramVersion();

// "Верлун РЗ. Версия 1.0.0.0-B от " followed by the file date as
// "%d.%m.%y" when it is known.
std::string AboutVersionText(const FileVersion& version, const std::optional<std::tm>& fileDate);

// Local last-write date of a file; nullopt when it cannot be read.
std::optional<std::tm> FileLastWriteDate(const std::string& path);

}  // namespace vz
