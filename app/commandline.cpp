/*
 * Joins the start-up arguments and searches the text for a switch as a plain substring, so
 * "-metrics" matches too.
 */
#include "app/commandline.h"

namespace vz {

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += argument;
  }
  return line;
}

bool HasMetrologySwitch(std::string_view commandLine) {
  return !commandLine.empty() && commandLine.find("-metr") != std::string_view::npos;
}

}  // namespace vz
