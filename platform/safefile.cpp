#include "platform/safefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/syserror.h"

namespace fs = std::filesystem;

namespace vz {
namespace {

// The target's name inside a temporary's name, cut so that the whole name
// stays within the system's limit of 255 bytes; a cut keeps the extension.
constexpr size_t kMaxEmbeddedName = 200;
constexpr size_t kMaxKeptExtension = 16;

// The extensions of the files the program writes through its temporaries:
// recordings and their working files, protocols, settings, layouts,
// display settings, calibrations, graduation functions, plans, colour
// schemes, the name registry and printed protocols; beside the profile
// also the database passwords.
constexpr std::string_view kReplacedExtensions[] = {"vrn", "cvrn", "tmp", "prt", "cfg", "wpc", "cgr",
                                                    "clb", "clp",  "cso", "pln", "cip", "rsf", "pdf"};
constexpr std::string_view kReplacedBesideProfile[] = {"pwd"};

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Whether `name` ends in ".<one of the program's extensions>" after a
// name of its own.
bool HasReplacedExtension(std::string_view name, bool besideProfile) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  for (std::string_view known : kReplacedExtensions)
    if (SameLetters(ext, known)) return true;
  if (besideProfile)
    for (std::string_view known : kReplacedBesideProfile)
      if (SameLetters(ext, known)) return true;
  return false;
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "<stem>.XXXXXX" with six letters or digits as mkstemp makes them.
bool EndsWithRandomSuffix(std::string_view name, std::string_view& stem) {
  if (name.size() < 8 || name[name.size() - 7] != '.') return false;
  for (size_t i = name.size() - 6; i < name.size(); ++i)
    if (!IsAlnum(name[i])) return false;
  stem = name.substr(0, name.size() - 7);
  return true;
}

}  // namespace

mode_t ReplacementMode(const fs::path& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  return 0600;
}

int CreateTemporaryBeside(const fs::path& target, fs::path& temporary) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string name = target.filename().string();
  if (name.size() > kMaxEmbeddedName) {
    const size_t dot = name.rfind('.');
    const size_t kept = dot != std::string::npos && name.size() - dot <= kMaxKeptExtension + 1 ? name.size() - dot : 0;
    name = name.substr(0, kMaxEmbeddedName - kept) + name.substr(name.size() - kept);
  }
  std::string pattern = (dir / ("." + name + ".XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkostemp creates the file exclusively with mode 0600.
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  temporary = fs::path(buffer.data());
  return fd;
}

bool ReplaceWithTemporary(int fd, const fs::path& temporary, const fs::path& target, bool flush) {
  if (::fchmod(fd, ReplacementMode(target)) != 0) return false;
  if (flush && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return false;
  return ::rename(temporary.c_str(), target.c_str()) == 0;
}

bool ReplaceWithTemporary(const fs::path& temporary, const fs::path& target) {
  const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ReplaceWithTemporary(fd, temporary, target, true);
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

int CreateFreshFile(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.c_str()) != 0) return -1;
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

ReplacementFile::ReplacementFile(fs::path target) : target_(std::move(target)) {
  fd_ = CreateTemporaryBeside(target_, temporary_);
  if (fd_ < 0) error_ = errno;
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool ReplacementFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || error_ != 0) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReplacementFile::Commit(bool flush) {
  if (fd_ < 0 || error_ != 0) return false;
  bool ok = ReplaceWithTemporary(fd_, temporary_, target_, flush);
  if (!ok) error_ = errno;
  // After the rename a failing close of the flushed file loses nothing.
  ::close(fd_);
  fd_ = -1;
  committed_ = ok;
  return ok;
}

bool WriteFileAtomically(const fs::path& path, const void* data, size_t size, std::string& error) {
  ReplacementFile file(path);
  if (!file.IsOpen()) {
    error = "Невозможно создать файл " + path.string() + ": " + SystemErrorText(file.Error());
    return false;
  }
  if (!file.Write(data, size) || !file.Commit()) {
    error = "Невозможно сохранить файл " + path.string() + ": " + SystemErrorText(file.Error());
    return false;
  }
  return true;
}

bool IsLeftoverName(std::string_view name, bool besideProfile) {
  std::string_view stem;
  if (EndsWithRandomSuffix(name, stem)) {
    // ".<name>.XXXXXX" of a file the program writes: an operator's own
    // ".notes.backup" or ".report.draft1" is no temporary.
    if (stem.size() >= 2 && stem.front() == '.' && HasReplacedExtension(stem.substr(1), besideProfile)) return true;
    if (besideProfile && (stem == "VerlunRZ.ini" || stem == "win.ini")) return true;
  }
  // "<name>.~<process>_<n>"
  if (const size_t at = name.rfind(".~"); at != std::string_view::npos && at > 0) {
    const std::string_view tail = name.substr(at + 2);
    const size_t bar = tail.find('_');
    if (bar != std::string_view::npos && IsDigits(tail.substr(0, bar)) && IsDigits(tail.substr(bar + 1)))
      return true;
  }
  // "<name>.tmp-<process>", "<name>.tmp~"
  if (const size_t at = name.rfind(".tmp-"); at != std::string_view::npos && at > 0 &&
                                              IsDigits(name.substr(at + 5)))
    return true;
  if (name.size() > 5 && name.substr(name.size() - 5) == ".tmp~") return true;
  // "<name>.cso.tmp" of the graduation functions of earlier versions.
  if (name.size() > 8 && name.substr(name.size() - 8) == ".cso.tmp") return true;
  // The recording files made at "Старт" and at the opening of a recording.
  for (std::string_view fixed : {"verluntemp.tmp.new", "datavrn.vrn.new", "autodata.vrn.new"})
    if (name == fixed) return true;
  if (besideProfile && (name == "autosave-database.pwd.new" || name == "results-database.pwd.new")) return true;
  return false;
}

}  // namespace vz
