/*
 * Collects a shell command's output through a pipe and decodes its wait status.
 */
#include "tests/support/command.h"

#include <sys/wait.h>

#include <cstdio>

namespace vz::test {

int RunCommand(const std::string& command, std::string* out) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  // Reading to end of file comes first, since a command blocked on a full pipe would keep pclose
  // waiting.
  const int status = ::pclose(pipe);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  RunCommand(command, &out);
  return out;
}

}  // namespace vz::test
