#pragma once
// File-dialog filters as the program writes them ("Name (*.ext)|*.ext||").
#include <string>
#include <string_view>
#include <vector>

namespace vz {

struct FileFilterEntry {
  std::string description;  // "VERLUN Data Files (*.cgr)"
  std::string patterns;     // "*.cgr" (several separated by ';')
};

// Splits "Desc|patterns|Desc|patterns||" into its entries.
std::vector<FileFilterEntry> ParseFileFilter(std::string_view filter);
// The extension of the first pattern of the first entry ("cgr"), empty when
// it has none or is a wildcard.
std::string DefaultExtensionOfFilter(std::string_view filter);
// The given name with ".ext" appended when it has no extension of its own.
std::string WithDefaultExtension(const std::string& name, std::string_view ext);

}  // namespace vz
