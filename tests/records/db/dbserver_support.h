#pragma once
// The private MariaDB server of the database tests (started by the CTest
// fixture with tools/dbserver, or by a test of its own) and the mariadb
// client to check what the program stored.
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "records/dbsettings.h"
#include "tests/support/command.h"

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
  // The server process (its pid file), 0 when none.
  pid_t Pid() const;
};

// Another client of the server that holds a lock: the mariadb client runs
// `statements` on `database` (as the server's administrator) and then
// sleeps on its connection, so that what the statements locked stays
// locked. The constructor waits until the statements ran; the destructor
// ends the client's connection, which frees the locks, and waits for the
// client.
class HeldLock {
 public:
  HeldLock(const DbServer& server, const std::string& database, const std::string& statements);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  // Whether the client got as far as its sleep.
  bool Held() const { return !connection_.empty(); }

 private:
  const DbServer& server_;
  std::string marker_;
  std::string connection_;
  pid_t pid_ = -1;
};

// The server process stopped with SIGSTOP: its socket still accepts
// connections, but nothing is answered. It goes on when the object goes, or
// by itself after `limitSeconds`, so that a program that waits for it
// without limit is not stuck for ever.
class StoppedServer {
 public:
  StoppedServer(const DbServer& server, int limitSeconds);
  ~StoppedServer();
  StoppedServer(const StoppedServer&) = delete;
  StoppedServer& operator=(const StoppedServer&) = delete;
  bool Stopped() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread watchdog_;
};

// The server that the fixture started (VZ_TEST_DB_DIR).
const DbServer& SharedServer();
// tools/dbserver of the repository, and the schema files.
std::string DbServerScript();
std::string SchemaFile(const std::string& schema);

}  // namespace vz::test
