/*
 * Keeps two processes from using the same folders, clears temporaries of earlier runs and lists
 * drive folders that other users can write to. LockHome takes a flock on each folder and keeps the
 * descriptors open in g_held, which is what makes the locks last. LockHome and RemoveLeftovers
 * share g_mutex and the start time that the first of them records; files older than it count as
 * leftovers. RemoveLeftovers does not test the lock itself, so LockHome has to succeed first.
 * DriveFoldersOpenToOthers uses none of this state.
 */
#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/safefile.h"

namespace fs = std::filesystem;

namespace vz {
namespace {

constexpr const char* kLockName = "VerlunRZ.lock";
// Deeper folders than this are not searched for leftovers.
constexpr int kMaxLeftoverDepth = 16;

std::mutex g_mutex;
// Closing one of these descriptors would release its flock, so entries are not taken out.
std::map<std::string, int> g_held;  // lock file -> descriptor, for the process's life
timespec g_runStart{};
bool g_started = false;

void NoteRunStart() {
  // A later call must not move the start forward, or RemoveLeftovers would count files written
  // since LockHome as leftovers. The clock is the wall clock because it is compared with file
  // times.
  if (g_started) return;
  ::clock_gettime(CLOCK_REALTIME, &g_runStart);
  g_started = true;
}

bool BeforeRunStart(const struct stat& st) {
  // Nanoseconds decide only within the same second; a file stamped exactly at the start is kept.
  if (st.st_mtim.tv_sec != g_runStart.tv_sec) return st.st_mtim.tv_sec < g_runStart.tv_sec;
  return st.st_mtim.tv_nsec < g_runStart.tv_nsec;
}

std::string ReadHolder(int fd) {
  char buffer[1024];
  // The holder writes its line after it has the lock, so the file may be caught empty. That and a
  // failed read give an empty text, which HolderText words as an unknown process.
  const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
  std::string text(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// "1234 /usr/bin/verlunrz" -> "процесс 1234, /usr/bin/verlunrz".
std::string HolderText(const std::string& holder) {
  if (holder.empty()) return "процесс неизвестен";
  // Only the first blank separates, so a program path with blanks stays whole.
  const size_t blank = holder.find(' ');
  if (blank == std::string::npos) return "процесс " + holder;
  return "процесс " + holder.substr(0, blank) + ", " + holder.substr(blank + 1);
}

// True when `folder`'s lock is this process's now; otherwise false with the
// holder's description in `holder` (empty when the lock file cannot be had
// at all, which blocks nothing).
bool LockFolder(const fs::path& folder, std::string& holder, bool& blocked) {
  blocked = false;
  const std::string path = (folder / kLockName).string();
  // A second open of the file would be refused by the lock this process already holds, so the map
  // is asked first.
  if (g_held.count(path)) return true;
  MakePrivateDirs(folder);
  // O_CLOEXEC keeps a program started from this one from inheriting the descriptor and with it the
  // lock. O_NOFOLLOW refuses a link in place of the lock file.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // A file that can be read but not written can still be locked; the holder's line then stays as
  // it was.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;  // a home that takes no file: nothing to hold
  // An interrupted call is repeated. Only EWOULDBLOCK means another holder; other errors return
  // false with blocked unset, and LockHome carries on.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      holder = ReadHolder(fd);
      blocked = true;
    }
    ::close(fd);
    return false;
  }
  const std::string self = std::to_string(::getpid()) + " " + ProgramPath().string() + "\n";
  [[maybe_unused]] const bool described =  // the lock holds all the same
      ::ftruncate(fd, 0) == 0 && ::pwrite(fd, self.data(), self.size(), 0) == static_cast<ssize_t>(self.size());
  g_held[path] = fd;
  return true;
}

// Only a regular file of this user's made before this run goes.
bool RemoveLeftover(const fs::path& path) {
  struct stat st {};
  // lstat judges a link as a link, so it fails the regular-file test.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if (!BeforeRunStart(st)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool OpenToOthers(const struct stat& st) {
  // Mode 0775 counts whoever the owner is; 0755 counts only when the owner is neither this user
  // nor root.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return true;
  return st.st_uid != ::geteuid() && st.st_uid != 0;
}

}  // namespace

bool LockHome(std::string& refusal) {
  std::lock_guard lock(g_mutex);
  const fs::path home = ConfigDir();
  std::vector<fs::path> folders{home};
  const fs::path drives = DriveRoot().parent_path();
  std::error_code ec;
  // With VERLUNRZ_HOME set, both folders are the same and one lock is enough. The comparison by
  // name covers folders that do not exist yet, for which equivalent fails.
  if (!fs::equivalent(drives, home, ec) && drives.lexically_normal() != home.lexically_normal())
    folders.push_back(drives);
  for (const fs::path& folder : folders) {
    std::string holder;
    bool blocked = false;
    if (!LockFolder(folder, holder, blocked) && blocked) {
      refusal = "Программа VerlunRZ уже запущена с каталогом " + folder.string() + " (" + HolderText(holder) +
                "). Второй экземпляр не запускается: две программы с одним каталогом портят записи "
                "друг друга.";
      return false;
    }
  }
  NoteRunStart();
  return true;
}

size_t RemoveLeftovers() {
  std::lock_guard lock(g_mutex);
  NoteRunStart();
  // The names are told while the folders are read; only the leftovers are
  // kept, and removed once the reading is over.
  std::error_code ec;
  std::vector<fs::path> found;
  for (fs::directory_iterator it(ConfigDir(), ec), end; !ec && it != end; it.increment(ec))
    if (IsLeftoverName(it->path().filename().string(), true)) found.push_back(it->path());
  ec.clear();
  // Links are neither followed nor removed.
  for (fs::recursive_directory_iterator it(DriveRoot(), fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    // Entries at depth 16 are still looked at, but folders there are not entered.
    if (it.depth() >= kMaxLeftoverDepth) it.disable_recursion_pending();
    if (IsLeftoverName(it->path().filename().string(), false)) found.push_back(it->path());
  }
  size_t removed = 0;
  for (const fs::path& p : found) removed += RemoveLeftover(p) ? 1 : 0;
  return removed;
}

std::string DriveFoldersOpenToOthers() {
  const fs::path root = DriveRoot();
  std::vector<fs::path> folders{root};
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') folders.push_back(it->path());
  }
  // Directory order is unspecified, so the drives are sorted; the root stays first.
  std::sort(folders.begin() + 1, folders.end());
  std::string list;
  for (const fs::path& f : folders) {
    struct stat st {};
    // stat follows links here, so a drive folder that is a link is judged by its target.
    if (::stat(f.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !OpenToOthers(st)) continue;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (!list.empty()) list += ", ";
    list += f.string() + " (права " + mode + (st.st_uid != ::geteuid() ? ", чужой владелец" : "") + ")";
  }
  if (list.empty()) return {};
  return "Папки дисков программы доступны для записи другим пользователям: " + list +
         ". Любой из них может подложить в них ссылки на место файлов записи. Закройте доступ "
         "(chmod go-w).";
}

}  // namespace vz
