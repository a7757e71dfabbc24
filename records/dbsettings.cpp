/*
 * Loads, stores and checks the connection settings of either database and builds the driver's
 * connection text from them. The database kind selects the profile section, the password file and
 * the defaults. The password travels apart from the other values, and a missing password file
 * stands for the default. ConnectSettingsProblem builds the whole text to measure it, and should
 * be asked before that text goes to the driver.
 */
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

const char* PasswordFileName(DbKind kind) {
  return kind == DbKind::AutoSave ? "autosave-database.pwd" : "results-database.pwd";
}

std::filesystem::path PasswordPath(DbKind kind) { return ConfigDir() / PasswordFileName(kind); }

// The password file's first line, or nothing when there is no file. A line
// too long for any connection text is read only so far that it is still
// too long, and refused when the connection is made.
bool ReadPassword(DbKind kind, std::string& out) {
  std::ifstream in(PasswordPath(kind), std::ios::binary);
  if (!in) return false;
  std::string line;
  // Reading stops at 32769 bytes, two above the limit, so that dropping a final carriage return
  // still leaves 32768, one too many.
  char c;
  while (line.size() <= kMaxConnectTextBytes + 1 && in.get(c) && c != '\n') line += c;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  out = line;
  return true;
}

bool WritePassword(DbKind kind, const std::string& password) {
  const std::filesystem::path path = PasswordPath(kind);
  std::error_code ec;
  // The default needs no file, because loading falls back to it. Removing a file that does not
  // exist sets no error, so this succeeds then too.
  if (password == DefaultDbSettings(kind).password) {
    std::filesystem::remove(path, ec);
    return !ec;
  }
  if (!MakePrivateDirs(path.parent_path())) return false;
  // A password stays private whatever mode the file it replaces had.
  std::filesystem::path temp;
  // The text is written and flushed beside the target and renamed over it only when all went well,
  // so a failed write leaves the old password file in place.
  const int fd = CreateTemporaryBeside(path, temp);
  if (fd < 0) return false;
  const std::string text = password + "\n";
  // A short write counts as a failure; the rest is not written in a second call.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The calls stand left of "&& ok" so that the flush and the close run even after an earlier step
  // failed; otherwise the descriptor would stay open.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) std::filesystem::remove(temp, ec);
  return ok;
}

// A value in braces, "}" doubled.
std::string Braced(const std::string& utf8) {
  std::string out = "{";
  // Converted first, to match the character set the connection text names. The value a}b becomes
  // {a}}b}, so its own brace does not end it.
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
  // Only a file that cannot be opened gives the default; an empty file gives an empty password.
  if (!ReadPassword(kind, s.password)) s.password = def.password;
  if (kind == DbKind::AutoSave) {
    // An empty variable counts as unset and leaves the profile's socket in force.
    if (const char* socket = std::getenv("VERLUNRZ_AUTOSAVE_DB_SOCKET"); socket && *socket) s.socket = socket;
  }
  return s;
}

bool SaveDbSettings(ProfileFile& profile, DbKind kind, const DbConnectionSettings& settings) {
  const char* section = DbSettingsSection(kind);
  bool ok = true;
  {
    // The inner block ends the batch before the profile is read back below.
    ProfileBatch batch(profile);
    profile.WriteString(section, "Server", settings.server);
    profile.WriteInt(section, "Port", settings.port);
    profile.WriteString(section, "Socket", settings.socket);
    profile.WriteString(section, "Database", settings.database);
    profile.WriteString(section, "User", settings.user);
  }
  // The user name, written last, is read back as the check on the profile writes.
  ok = profile.GetString(section, "User") == settings.user && ok;
  // WritePassword stands first so that the password is stored even when the profile check failed.
  return WritePassword(kind, settings.password) && ok;
}

std::string BuildConnectText(const DbConnectionSettings& s) {
  std::string text = "DRIVER={MySQL ODBC 3.51 Driver};SERVER=" + Braced(s.server);
  if (!s.socket.empty()) {
    text += ";SOCKET=" + Braced(s.socket);
  } else {
    text += ";PORT=" + std::to_string(s.port);
  }
  text += ";DATABASE=" + Braced(s.database) + ";USER=" + Braced(s.user) + ";PWD=" + Braced(s.password) +
          ";CHARSET={cp1251};CONN_TIMEOUT=" + std::to_string(kDbConnectTimeoutSeconds) +
          ";READ_TIMEOUT=" + std::to_string(kDbReadTimeoutSeconds) +
          ";WRITE_TIMEOUT=" + std::to_string(kDbWriteTimeoutSeconds);
  return text;
}

std::string ConnectSettingsProblem(DbKind kind, const DbConnectionSettings& s) {
  struct Value {
    const char* key;  // the profile key; nullptr for the password
    const std::string* text;
  };
  const Value values[] = {{"Server", &s.server},
                          {"Socket", &s.socket},
                          {"Database", &s.database},
                          {"User", &s.user},
                          {nullptr, &s.password}};
  // Messages name where a value is kept and not the value itself, so the password cannot appear in
  // one.
  auto named = [kind](const Value& v) {
    if (v.key == nullptr) return std::string("Пароль базы данных (файл ") + PasswordFileName(kind) + ")";
    return std::string("Настройка \"") + v.key + "\" базы данных (раздел [" + DbSettingsSection(kind) + "] профиля)";
  };
  for (const Value& v : values) {
    if (v.text->find('\0') != std::string::npos)
      return named(v) + " содержит нулевой байт. Подключение не выполнено.";
  }
  // Measured on the finished text, since doubling counts: a password of 20000 closing braces takes
  // 40000 bytes and is refused, though it is shorter than the limit itself.
  if (BuildConnectText(s).size() > kMaxConnectTextBytes) {
    const Value* longest = &values[0];
    // The comparison is strict, so of equally long values the earlier one is named.
    for (const Value& v : values)
      if (v.text->size() > longest->text->size()) longest = &v;
    return named(*longest) + (longest->key ? " слишком длинная" : " слишком длинный") +
           ": текст подключения длиннее " + std::to_string(kMaxConnectTextBytes) + " байт. Подключение не выполнено.";
  }
  return {};
}

}  // namespace vz
