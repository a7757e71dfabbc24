#pragma once
// Where each database of the program is reached: server, port or socket,
// database, user and password. All but the password are kept in the
// profile ("AutoSaveDatabase" and "ResultsDatabase"); a password that
// differs from the default is kept in a file of its own beside the profile,
// readable by the user alone (mode 0600). The password is never written to
// the profile, a log or a message.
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

// The connection text for the driver. Every value is enclosed in braces
// with "}" doubled, so that no setting can add attributes; the character
// set is code page 1251 through the driver's own option. The result holds
// the password: it is handed to the driver and never shown.
std::string BuildConnectText(const DbConnectionSettings& settings);

}  // namespace vz
