// Raw record files (*.clp, *.clb): read whole, written atomically.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vz {

// Writes `size` bytes to `path` through a temporary file in the same folder
// that is flushed and renamed over the target, so that a failure leaves an
// old file whole.  False with a Russian text in `error` on failure.
bool WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size,
                         std::string& error);

// Reads a file of exactly `size` bytes into `out`.  False, `out` untouched
// and a Russian text in `error` when the file cannot be read or has another
// size; `openFailed` tells the two apart.
bool ReadExactFile(const std::filesystem::path& path, void* out, size_t size,
                   std::string& error, bool* openFailed = nullptr);

}  // namespace vz
