/*
 * Mounts a small tmpfs or, failing that, lowers the process's file size limit; the destructor
 * undoes whichever took effect.
 */
#include "tests/support/fullfilesystem.h"

#include <sys/mount.h>

#include <system_error>

namespace vz::test {

FullFileSystem::FullFileSystem(const std::filesystem::path& folder, size_t bytes) : folder_(folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  if (mounted_) return;
  // By default SIGXFSZ ends the process; ignored, it lets the oversized write return an error.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &oldAction_);
  getrlimit(RLIMIT_FSIZE, &oldLimit_);
  // The hard limit stays, so the destructor may raise the soft one again without privilege.
  rlimit small{static_cast<rlim_t>(bytes), oldLimit_.rlim_max};
  limited_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FullFileSystem::~FullFileSystem() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  if (limited_) setrlimit(RLIMIT_FSIZE, &oldLimit_);
  if (!mounted_) sigaction(SIGXFSZ, &oldAction_, nullptr);
}

}  // namespace vz::test
