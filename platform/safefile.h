#pragma once
// How the program makes its files, so that a link planted in a folder never
// receives what it writes and a failure never leaves a partial file:
// - a file written in the place of another is made beside it under an
//   unpredictable name (".<name>.XXXXXX"), exclusively and private, and
//   renamed over it once whole, taking the mode of the file it replaces
//   (0600 for a new one);
// - a file of the program's own at a fixed name is made anew: whatever has
//   the name is removed and the file created exclusively (0600).
// Exclusive creation (O_EXCL) never follows a link.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vz {

// The permission bits a file written in place of `target` takes: those of
// the regular file it replaces, else 0600.
mode_t ReplacementMode(const std::filesystem::path& target);

// A new private file beside `target` under an unpredictable name, open for
// reading and writing; -1 with errno on failure. `temporary` gets its name.
int CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary);

// Gives the open temporary `fd` the mode of the file it replaces, flushes
// it to disk (unless told not to: a working copy that is removed at exit
// need not wait for the disk) and renames it over `target`. The descriptor
// stays open. False with errno on failure (the temporary is then left to
// the caller).
bool ReplaceWithTemporary(int fd, const std::filesystem::path& temporary, const std::filesystem::path& target,
                          bool flush = true);
// The same for a temporary that another writer filled by its name.
bool ReplaceWithTemporary(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Makes `path` anew as a file of the program's own, open for reading and
// writing, mode 0600: a file or link of that name is removed first and the
// file is created exclusively. A folder of that name stays (the call fails).
// -1 with errno on failure.
int CreateFreshFile(const std::filesystem::path& path);

// A file written in the place of `target`, through a temporary beside it;
// dropped from disk unless committed.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::filesystem::path target);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // Errno of the first failure (0 while none).
  int Error() const { return error_; }
  const std::filesystem::path& Target() const { return target_; }

  // The whole buffer at the file's end, or false.
  bool Write(const void* data, size_t size);
  // Mode, flush (unless told not to), rename over the target; the file is
  // closed either way.
  bool Commit(bool flush = true);

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  int error_ = 0;
  bool committed_ = false;
};

// Writes `size` bytes to `path` as one ReplacementFile. False with a
// Russian text in `error` on failure; an old file then stays whole.
bool WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size,
                         std::string& error);

// Whether a file name is one the program's writers give their temporaries
// and that a failed or interrupted write can leave behind:
// ".<name>.XXXXXX" (the temporaries above, the settings and record files;
// only where <name> ends in an extension of a file the program writes),
// "<name>.~<process>_<n>" (saved recordings of earlier versions),
// "<name>.tmp-<process>", "<name>.tmp~" and "<name>.cso.tmp" (colour
// schemes, display settings and graduation functions of earlier versions),
// and "<file>.new" of the recording files at "Старт" of earlier versions.
// `besideProfile` adds the profile's and WIN.INI's own
// ("VerlunRZ.ini.XXXXXX", "win.ini.XXXXXX"), the database passwords'
// (".<file>.pwd.XXXXXX") and their "<file>.pwd.new" of earlier versions.
bool IsLeftoverName(std::string_view name, bool besideProfile);

}  // namespace vz
