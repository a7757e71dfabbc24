/*
 * Wraps one POSIX file descriptor, where -1 stands for closed and makes the data operations fail
 * at once. Transfers loop over partial results and repeat calls interrupted by a signal. To
 * replace a file whole, call OpenTemporaryBeside, then Write, Flush if the data must be on disk
 * first, and ReplaceTarget last.
 */
#include "acquisition/binaryfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/safefile.h"

BinaryFile::~BinaryFile() { Close(); }

// The previous file is closed even when the new open fails; Path() then still gives the earlier
// name.
bool BinaryFile::Open(const std::filesystem::path& path, Mode mode) {
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    // No flags are needed here, since CreateFreshFile does the opening itself.
    case Mode::CreateFresh: break;
    case Mode::CreateExclusive: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case Mode::OpenReadWrite: flags |= O_RDWR | O_NOFOLLOW; break;
    case Mode::OpenRead: flags |= O_RDONLY | O_NOFOLLOW; break;
    case Mode::OpenChosenReadWrite: flags |= O_RDWR; break;
    case Mode::OpenChosenRead: flags |= O_RDONLY; break;
  }
  const int fd = mode == Mode::CreateFresh ? vz::CreateFreshFile(path) : ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    // Saved at once, before another library call can overwrite errno.
    openError_ = errno;
    return false;
  }
  openError_ = 0;
  fd_ = fd;
  path_ = path;
  return true;
}

bool BinaryFile::OpenTemporaryBeside(const std::filesystem::path& target) {
  Close();
  std::filesystem::path temporary;
  const int fd = vz::CreateTemporaryBeside(target, temporary);
  if (fd < 0) {
    openError_ = errno;
    return false;
  }
  openError_ = 0;
  fd_ = fd;
  path_ = temporary;
  return true;
}

// path_ changes only after success, so after a failure it still names the temporary file.
bool BinaryFile::ReplaceTarget(const std::filesystem::path& target) {
  if (fd_ < 0 || !vz::ReplaceWithTemporary(fd_, path_, target, false)) return false;
  path_ = target;
  return true;
}

void BinaryFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting the descriptor makes a second Close harmless; the system may already have given the
  // old number to another file.
  fd_ = -1;
}

// The system may accept only part of the data: if 60 of 100 bytes are taken, the next pass writes
// the remaining 40. Size 0 on an open file gives true.
bool BinaryFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Without progress the loop would never end, so zero bytes counts as failure.
    if (n == 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// An error after some bytes have arrived ends the loop and returns those bytes, so callers compare
// the result with the size they asked for.
size_t BinaryFile::Read(void* data, size_t size) {
  if (fd_ < 0) return 0;
  auto* p = static_cast<char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd_, p + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t BinaryFile::ReadAt(int64_t offset, void* data, size_t size) const {
  if (fd_ < 0 || offset < 0) return 0;
  auto* p = static_cast<char*>(data);
  size_t done = 0;
  while (done < size) {
    // pread takes its own offset, so each pass adds what is already done and the shared position
    // stays put.
    const ssize_t n = ::pread(fd_, p + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Growing the file fills the new part with zeros; the file position does not move in either case.
bool BinaryFile::Resize(int64_t length) {
  if (fd_ < 0 || length < 0) return false;
  while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// A position past the end is accepted; a later write there leaves a gap that reads as zeros.
bool BinaryFile::Seek(int64_t offset) {
  if (fd_ < 0 || offset < 0) return false;
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

int64_t BinaryFile::Tell() const {
  if (fd_ < 0) return -1;
  // Moving by zero from the current position reports it without changing it.
  return static_cast<int64_t>(::lseek(fd_, 0, SEEK_CUR));
}

int64_t BinaryFile::Length() const {
  if (fd_ < 0) return -1;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool BinaryFile::Flush() {
  // Writes go straight to the system; flushing asks it to reach the disk.
  if (fd_ < 0) return false;
  if (::fsync(fd_) == 0) return true;
  return errno == EINVAL || errno == EROFS;  // devices and pipes keep no buffers to flush
}
