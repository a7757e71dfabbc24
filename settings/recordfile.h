// Raw record files (*.clp, *.clb): read whole, written atomically
// (WriteFileAtomically of the platform).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/safefile.h"

namespace vz {

// Reads a file of exactly `size` bytes into `out`.  False, `out` untouched
// and a Russian text in `error` when the file cannot be read or has another
// size; `openFailed` tells the two apart.
bool ReadExactFile(const std::filesystem::path& path, void* out, size_t size,
                   std::string& error, bool* openFailed = nullptr);

}  // namespace vz
