/*
 * Turns the build's version text into four numbers and joins them with a file's local modification
 * date into the about box line.
 */
#include "app/aboutversion.h"

#include <sys/stat.h>

#include <cstdio>

namespace vz {

// Reading ends at the first character that is neither digit nor dot, keeping what was read:
// "1.2-x" gives 1.2.0.0.
FileVersion ParseVersionString(std::string_view text) {
  FileVersion v;
  int* parts[4] = {&v.major, &v.minor, &v.patch, &v.build};
  size_t index = 0;
  for (char c : text) {
    if (c == '.') {
      // A fourth dot would index past the four parts.
      if (++index == 4) break;
    } else if (c >= '0' && c <= '9') {
      *parts[index] = *parts[index] * 10 + (c - '0');
    } else {
      break;
    }
  }
  return v;
}

FileVersion ProgramVersion() {
#ifdef VZ_VERSION_STRING
  return ParseVersionString(VZ_VERSION_STRING);
#else
  return FileVersion{};
#endif
}

std::string AboutVersionText(const FileVersion& v, const std::optional<std::tm>& fileDate) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "Верлун РЗ. Версия %d.%d.%d.%d-B от ", v.major, v.minor,
                v.patch, v.build);
  std::string text = buffer;
  // Without a date the line still ends in "от ".
  if (fileDate) {
    char date[32];
    if (std::strftime(date, sizeof date, "%d.%m.%y", &*fileDate) > 0) text += date;
  }
  return text;
}

std::optional<std::tm> FileLastWriteDate(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  std::tm local{};
  const std::time_t t = st.st_mtime;
  if (!::localtime_r(&t, &local)) return std::nullopt;
  return local;
}

}  // namespace vz
