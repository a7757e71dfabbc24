#pragma once
// Runs a command line through the shell for the tests that check what the
// program made with an outside program (pdftotext, the database client,
// the server script).
#include <string>

namespace vz::test {

// Runs `command`, its standard output into `out`; the exit status (-1 when
// it could not be run or did not exit).
int RunCommand(const std::string& command, std::string* out = nullptr);
// The standard output of `command` (empty when it could not be run).
std::string CommandOutput(const std::string& command);

}  // namespace vz::test
