#pragma once
// Where each database of the program is reached: server, port or socket,
// database, user and password. All but the password are kept in the
// profile ("AutoSaveDatabase" and "ResultsDatabase"); a password that
// differs from the default is kept in a file of its own beside the profile,
// readable by the user alone (mode 0600). The password is never written to
// the profile, a log or a message.
#include <cstddef>
#include <string>

namespace vz {

class ProfileFile;

enum class DbKind { Results, AutoSave };

struct DbConnectionSettings {
  std::string server = "localhost";
  int port = 3306;            // used when no socket is given
  std::string socket;         // a local socket path; empty: the port
  std::string database;
  std::string user;
  std::string password;
};

// The profile section of a database's settings.
const char* DbSettingsSection(DbKind kind);
// The defaults: the autosave database is "mopren_sak" (database, user and
// password) on the local server; the results database has none.
DbConnectionSettings DefaultDbSettings(DbKind kind);
// The settings from the profile and the password file. For the autosave
// database the environment variable VERLUNRZ_AUTOSAVE_DB_SOCKET, when set,
// takes the place of the socket (tools/run points a run at its own server).
DbConnectionSettings LoadDbSettings(const ProfileFile& profile, DbKind kind);
// Writes all but the password to the profile, and the password to its file
// (the file is removed when the password is the default). False when a
// write failed.
bool SaveDbSettings(ProfileFile& profile, DbKind kind, const DbConnectionSettings& settings);

// How long a connection waits for the server: to connect and read its
// greeting, for each read and each write of a statement, and (set for the
// session once it is open) for a lock that another client holds. A lock
// wait ends well before a read does, so that the server reports it and the
// connection stays usable. A server that stops answering costs a save at
// most one read and one attempt to connect again.
inline constexpr int kDbConnectTimeoutSeconds = 5;
inline constexpr int kDbReadTimeoutSeconds = 5;
inline constexpr int kDbWriteTimeoutSeconds = 5;
inline constexpr int kDbLockWaitSeconds = 3;

// The longest connection text the driver manager takes.
inline constexpr size_t kMaxConnectTextBytes = 32767;

// The connection text for the driver. Every value is enclosed in braces
// with "}" doubled, so that no setting can add attributes; the character
// set is code page 1251 through the driver's own option, and the driver's
// timeouts are those above. The password goes as "PWD=", which the driver
// manager's trace masks. The result holds the password: it is handed to the
// driver and never shown.
std::string BuildConnectText(const DbConnectionSettings& settings);

// Why the settings cannot make a connection text: a value that holds a NUL
// byte (the driver would read the text only up to it), or a text longer
// than kMaxConnectTextBytes (then the longest value is named). The message
// names the profile key and section, or the password file; empty when the
// settings can be used.
std::string ConnectSettingsProblem(DbKind kind, const DbConnectionSettings& settings);

}  // namespace vz
