#pragma once
// Start-up switches of the command line.
#include <string>
#include <string_view>
#include <vector>

namespace vz {

// The command line as one text: the arguments after the program name,
// separated by blanks.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// Metrology mode (the graduation page): the command line is not empty and
// contains "-metr" anywhere, letter case significant.
bool HasMetrologySwitch(std::string_view commandLine);

}  // namespace vz
