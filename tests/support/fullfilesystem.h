// A folder whose file system is full after `bytes`: a file system of that
// size mounted on it (tmpfs) where the test may mount one; elsewhere the
// process may write no file longer than `bytes` while the object lives
// (RLIMIT_FSIZE, writes beyond it failing with EFBIG). Either way a write
// that does not fit fails as on a full disk. Says which in Kind().
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <string>

namespace vz::test {

class FullFileSystem {
 public:
  FullFileSystem(const std::filesystem::path& folder, size_t bytes);
  ~FullFileSystem();
  FullFileSystem(const FullFileSystem&) = delete;
  FullFileSystem& operator=(const FullFileSystem&) = delete;

  // "tmpfs" or "file size limit".
  std::string Kind() const { return mounted_ ? "tmpfs" : "file size limit"; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  bool limited_ = false;
  rlimit oldLimit_{};
  struct sigaction oldAction_ {};
};

}  // namespace vz::test
