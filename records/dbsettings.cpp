#include "records/dbsettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp1251.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/safefile.h"

namespace vz {

namespace {

constexpr const char* kDefaultAutoSaveName = "mopren_sak";

std::filesystem::path PasswordPath(DbKind kind) {
  return ConfigDir() / (kind == DbKind::AutoSave ? "autosave-database.pwd" : "results-database.pwd");
}

// The password file's first line, or nothing when there is no file.
bool ReadPassword(DbKind kind, std::string& out) {
  std::ifstream in(PasswordPath(kind), std::ios::binary);
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  out = line;
  return true;
}

bool WritePassword(DbKind kind, const std::string& password) {
  const std::filesystem::path path = PasswordPath(kind);
  std::error_code ec;
  if (password == DefaultDbSettings(kind).password) {
    std::filesystem::remove(path, ec);
    return !ec;
  }
  if (!MakePrivateDirs(path.parent_path())) return false;
  // A password stays private whatever mode the file it replaces had.
  std::filesystem::path temp;
  const int fd = CreateTemporaryBeside(path, temp);
  if (fd < 0) return false;
  const std::string text = password + "\n";
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::filesystem::remove(temp, ec);
  return ok;
}

// A value in braces, "}" doubled.
std::string Braced(const std::string& utf8) {
  std::string out = "{";
  for (char c : Utf8ToCp1251(utf8)) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

}  // namespace

const char* DbSettingsSection(DbKind kind) {
  return kind == DbKind::AutoSave ? "AutoSaveDatabase" : "ResultsDatabase";
}

DbConnectionSettings DefaultDbSettings(DbKind kind) {
  DbConnectionSettings s;
  if (kind == DbKind::AutoSave) {
    s.database = s.user = s.password = kDefaultAutoSaveName;
  }
  return s;
}

DbConnectionSettings LoadDbSettings(const ProfileFile& profile, DbKind kind) {
  const DbConnectionSettings def = DefaultDbSettings(kind);
  const char* section = DbSettingsSection(kind);
  DbConnectionSettings s;
  s.server = profile.GetString(section, "Server", def.server);
  s.port = profile.GetInt(section, "Port", def.port);
  s.socket = profile.GetString(section, "Socket", def.socket);
  s.database = profile.GetString(section, "Database", def.database);
  s.user = profile.GetString(section, "User", def.user);
  if (!ReadPassword(kind, s.password)) s.password = def.password;
  if (kind == DbKind::AutoSave) {
    if (const char* socket = std::getenv("VERLUNRZ_AUTOSAVE_DB_SOCKET"); socket && *socket) s.socket = socket;
  }
  return s;
}

bool SaveDbSettings(ProfileFile& profile, DbKind kind, const DbConnectionSettings& settings) {
  const char* section = DbSettingsSection(kind);
  bool ok = true;
  {
    ProfileBatch batch(profile);
    profile.WriteString(section, "Server", settings.server);
    profile.WriteInt(section, "Port", settings.port);
    profile.WriteString(section, "Socket", settings.socket);
    profile.WriteString(section, "Database", settings.database);
    profile.WriteString(section, "User", settings.user);
  }
  ok = profile.GetString(section, "User") == settings.user && ok;
  return WritePassword(kind, settings.password) && ok;
}

std::string BuildConnectText(const DbConnectionSettings& s) {
  std::string text = "DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + Braced(s.server);
  if (!s.socket.empty()) {
    text += ";SOCKET=" + Braced(s.socket);
  } else {
    text += ";PORT=" + std::to_string(s.port);
  }
  text += ";DATABASE=" + Braced(s.database) + ";USER=" + Braced(s.user) + ";PASSWORD=" + Braced(s.password) +
          ";CHARSET={cp1251}";
  return text;
}

}  // namespace vz
