#pragma once
// The reason a system call gave, as a message tells it: the program's own
// Russian text for the errors an operator meets (no space on the disk, no
// right to the file, a file or folder that does not exist, a file system
// that is read-only), the system's text for any other.
#include <string>

namespace vz {

std::string SystemErrorText(int error);

}  // namespace vz
