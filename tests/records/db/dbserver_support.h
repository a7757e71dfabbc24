#pragma once
// The private MariaDB server of the database tests (started by the CTest
// fixture with tools/dbserver, or by a test of its own) and the mariadb
// client to check what the program stored.
#include <string>

#include "records/dbsettings.h"

namespace vz::test {

// A server folder made by tools/dbserver: its socket and the test account.
struct DbServer {
  std::string folder;
  std::string Socket() const { return folder + "/mysqld.sock"; }
  std::string PasswordFile() const { return folder + "/password"; }
  std::string Password() const;

  // Runs statements with the mariadb client as the server's administrator
  // (the user of this process, through the socket) on `database` (may be
  // empty). The output: rows of tab-separated columns, code page 1251
  // turned into UTF-8. A failing client fails the current test.
  std::string Sql(const std::string& database, const std::string& statements) const;
  // A fresh database for the current test, with the tables of a schema
  // file of the repository ("results" or "autosave") and the test account
  // allowed in it. Its name.
  std::string FreshDatabase(const std::string& schema) const;
  // The program's connection settings for a database of this server.
  DbConnectionSettings Settings(const std::string& database) const;
};

// The server that the fixture started (VZ_TEST_DB_DIR).
const DbServer& SharedServer();
// tools/dbserver of the repository, and the schema files.
std::string DbServerScript();
std::string SchemaFile(const std::string& schema);
// Runs a command line, its standard output into `out`; the exit status.
int RunCommand(const std::string& command, std::string* out = nullptr);

}  // namespace vz::test
