/*
 * Splits dialog filters at the bar character, takes a default extension from the first entry, and
 * appends an extension to names that lack one.
 */
#include "settings/filefilter.h"

namespace vz {

std::vector<FileFilterEntry> ParseFileFilter(std::string_view filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The <= lets a closing bar yield an empty last part: "A|*.a||" gives four parts, and the empty
  // pair at the end stops the list.
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string_view::npos) bar = filter.size();
    parts.emplace_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FileFilterEntry> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;
    out.push_back({parts[i], parts[i + 1]});
  }
  return out;
}

std::string DefaultExtensionOfFilter(std::string_view filter) {
  auto entries = ParseFileFilter(filter);
  if (entries.empty()) return {};
  std::string pattern = entries.front().patterns;
  if (size_t semi = pattern.find(';'); semi != std::string::npos) pattern.resize(semi);
  size_t dot = pattern.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = pattern.substr(dot + 1);
  if (ext.empty() || ext.find_first_of("*?") != std::string::npos) return {};
  return ext;
}

std::string WithDefaultExtension(const std::string& name, std::string_view ext) {
  if (ext.empty() || name.empty()) return name;
  size_t slash = name.find_last_of("/\\");
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  // Searching from the base name ignores dots in folders: "a.b/c" with "cgr" becomes "a.b/c.cgr".
  if (name.find('.', base) != std::string::npos) return name;
  return name + "." + std::string(ext);
}

}  // namespace vz
