#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

fs::path MapPath(std::string_view windowsPath) {
  const bool hasDrive = windowsPath.size() >= 2 && windowsPath[1] == ':' &&
                        ((windowsPath[0] >= 'a' && windowsPath[0] <= 'z') ||
                         (windowsPath[0] >= 'A' && windowsPath[0] <= 'Z'));
  // "\name" has no drive letter: on Windows it lies on the current drive,
  // here on drive C's folder, never at the filesystem's root.
  const bool onCurrentDrive = !hasDrive && !windowsPath.empty() && windowsPath[0] == '\\';
  if (!hasDrive && !onCurrentDrive) return fs::path(std::string(windowsPath));
  char letter = onCurrentDrive ? 'c' : windowsPath[0];
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  std::string rest(windowsPath.substr(onCurrentDrive ? 0 : 2));
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  size_t skip = 0;
  while (skip < rest.size() && rest[skip] == '/') ++skip;
  rest.erase(0, skip);
  fs::path out = DriveRoot() / std::string(1, letter);
  if (rest.empty()) return skip > 0 ? out / "" : out;
  return out / rest;
}

fs::path MapPathForWriting(std::string_view windowsPath) {
  const fs::path p = MapPath(windowsPath);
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
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return fs::is_directory(dir, ec);
}

fs::path ProgramPath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

fs::path ProgramDir() { return ProgramPath().parent_path(); }

}  // namespace vz
