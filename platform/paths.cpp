/*
 * Finds the program's own folders from the environment and translates Windows paths into paths
 * below DriveRoot. Paths with a drive letter or a leading backslash go through DrivePath, which
 * resolves the dots before joining, so the result stays under the drive's folder by name. Native
 * paths are compared with the drive root by DriveOf. The environment is read again on each call,
 * and nothing is cached. Folders are created only by MakePrivateDirs, which MapPathForWriting
 * calls.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace vz {
namespace {

std::string EnvOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

fs::path HomeDir() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home;
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // The entry's strings lie in buf, so the folder is copied into the returned path before buf
  // goes.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return fs::temp_directory_path();
}

// $VAR when it is an absolute path, else $HOME/<fallback>.
fs::path XdgDir(const char* var, const char* fallback) {
  const std::string v = EnvOrEmpty(var);
  if (!v.empty() && v.front() == '/') return v;
  return HomeDir() / fallback;
}

// An empty path means that the variable is unset or empty; callers then use the XDG folders.
fs::path Home() { return EnvOrEmpty("VERLUNRZ_HOME"); }

}  // namespace

fs::path ConfigDir() {
  const fs::path home = Home();
  if (!home.empty()) return home;
  return XdgDir("XDG_CONFIG_HOME", ".config") / "VerlunRZ";
}

fs::path ProfilePath() { return ConfigDir() / "VerlunRZ.ini"; }
fs::path WinIniPath() { return ConfigDir() / "win.ini"; }

fs::path DriveRoot() {
  const fs::path home = Home();
  if (!home.empty()) return home / "drives";
  return XdgDir("XDG_DATA_HOME", ".local/share") / "VerlunRZ" / "drives";
}

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool HasDriveLetter(std::string_view p) { return p.size() >= 2 && p[1] == ':' && IsLetter(p[0]); }

char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The folders of a Windows path below its drive's root, with "." dropped
// and ".." taking the folder before it away, never climbing above the root
// (as Windows resolves them). `trailing` tells whether it ends in a separator.
std::vector<std::string> DriveComponents(std::string_view rest, bool& trailing) {
  std::vector<std::string> parts;
  std::string part;
  trailing = false;
  // Ends one component. Doubled or leading separators give an empty one, which is dropped, and
  // ".." with nothing before it is dropped too, so "\..\x" leaves just "x".
  auto flush = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      flush();
      trailing = true;
    } else {
      part += c;
      trailing = false;
    }
  }
  // Has to be read before flush clears the component.
  const bool dots = part == "." || part == "..";
  flush();
  if (dots && !parts.empty()) trailing = true;  // "a\b\.." names the folder "a\"
  return parts;
}

fs::path DrivePath(char letter, std::string_view rest, bool rooted) {
  bool trailing = false;
  const std::vector<std::string> parts = DriveComponents(rest, trailing);
  fs::path out = DriveRoot() / std::string(1, LowerLetter(letter));
  // Joining an empty name adds a closing separator: "c:\" ends in one, "c:" does not.
  // MapPathForWriting relies on this to tell a folder from a file.
  if (parts.empty()) return rooted ? out / "" : out;
  // The parts hold no slash, so none is absolute and none can replace the path built so far.
  for (const std::string& p : parts) out /= p;
  return trailing ? out / "" : out;
}

// A native path, absolute and without "." and "..".
fs::path Absolute(const fs::path& p) {
  std::error_code ec;
  const fs::path a = fs::absolute(p, ec);
  // The dots are resolved by name alone, so the path need not exist and links are not followed.
  return (ec ? p : a).lexically_normal();
}

// Where a native path lies below the root of the drives ("c/Data", or
// "../x" outside).
fs::path BelowDriveRoot(const fs::path& native) { return Absolute(native).lexically_relative(Absolute(DriveRoot())); }

// The drive letter whose folder holds `native`, or 0.
char DriveOf(const fs::path& native) {
  const fs::path rel = BelowDriveRoot(native);
  if (rel.empty()) return 0;
  const std::string first = rel.begin()->string();
  // A path outside begins with ".." and the root itself gives ".", so both fail; "c/Data" gives c.
  // Upper-case folders are no drives.
  if (first.size() != 1 || first[0] < 'a' || first[0] > 'z') return 0;
  return first[0];
}

}  // namespace

fs::path MapPath(std::string_view windowsPath) {
  if (HasDriveLetter(windowsPath)) {
    const std::string_view rest = windowsPath.substr(2);
    // "C:x" is resolved from the drive's root, like "C:\x"; the flag matters only when no
    // component remains.
    return DrivePath(windowsPath[0], rest, !rest.empty() && (rest[0] == '\\' || rest[0] == '/'));
  }
  // "\name" has no drive letter: on Windows it lies on the current drive,
  // here on drive C's folder, never at the filesystem's root.
  if (!windowsPath.empty() && windowsPath[0] == '\\') return DrivePath('c', windowsPath, true);
  return fs::path(std::string(windowsPath));
}

std::optional<fs::path> MapPathInsideDrives(std::string_view path) {
  if (path.empty()) return std::nullopt;
  fs::path mapped = MapPath(path);
  if (HasDriveLetter(path) || path[0] == '\\') return mapped;
  if (DriveOf(mapped) == 0) return std::nullopt;
  // Made absolute, so a later change of the working directory does not move it.
  return Absolute(mapped);
}

std::string OutsideDrivesText(std::string_view setting, std::string_view value) {
  return "Путь \"" + std::string(value) + "\" (" + std::string(setting) + ") лежит вне папок дисков программы (" +
         DriveRoot().string() + ") и не принят.";
}

bool NeedsDriveMapping(std::string_view typed) {
  return HasDriveLetter(typed) || typed.find('\\') != std::string_view::npos;
}

fs::path MapTypedFileName(std::string_view typed, const fs::path& folder) {
  if (HasDriveLetter(typed)) return MapPath(typed);
  const char drive = DriveOf(folder);
  // DriveOf gives 0 for a folder outside the drives, and drive C is used then.
  if (!typed.empty() && typed[0] == '\\') return DrivePath(drive ? drive : 'c', typed, true);
  if (drive) {
    // Below the dialog's folder, on its drive.
    const fs::path rel = BelowDriveRoot(folder);
    // The folder is rebuilt as Windows text so that dots in the typed name are resolved together
    // with it: in c/Data, "..\x" gives c/x, and "..\..\x" gives c/x as well.
    std::string windows;
    bool first = true;
    for (const auto& part : rel) {
      if (first) {
        first = false;
        continue;  // the drive's letter
      }
      windows += part.string() + "\\";
    }
    return DrivePath(drive, windows + std::string(typed), true);
  }
  std::string rest(typed);
  for (char& c : rest)
    if (c == '\\') c = '/';
  // Outside the drives ".." may climb above the folder, and an absolute typed name replaces it
  // altogether.
  return (folder / rest).lexically_normal();
}

fs::path MapPathForWriting(std::string_view windowsPath) {
  const fs::path p = MapPath(windowsPath);
  // "d:\AutoSave\" has no file name, so the folder itself is created; otherwise the parent is. The
  // result of creating it is not reported, so a failure first shows when the file is opened.
  const fs::path parent = p.has_filename() ? p.parent_path() : p;
  if (!parent.empty()) MakePrivateDirs(parent);
  return p;
}

bool MakePrivateDirs(const fs::path& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  fs::path partial;
  for (const auto& part : dir.lexically_normal()) {
    partial /= part;
    if (part.empty() || part == "/" ) continue;
    if (fs::is_directory(partial, ec)) continue;
    // EEXIST is accepted because another process may have made the folder since the test above; if
    // a file stands there instead, the last check returns false. Folders that already exist keep
    // their mode.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return fs::is_directory(dir, ec);
}

fs::path ProgramPath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  // On failure the path is empty, and so is ProgramDir.
  return ec ? fs::path() : p;
}

fs::path ProgramDir() { return ProgramPath().parent_path(); }

}  // namespace vz
