#pragma once
// One connection to a database server through the ODBC C API (unixODBC and
// the MariaDB driver, registered as "MySQL ODBC 3.51 Driver"). Statements
// take their values as bound parameters only; the text of a statement is
// always fixed by the program. Texts travel in code page 1251, the
// connection's character set.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace vz {

// A value handed to a statement: NULL, an integer, a double or a text (code
// page 1251 bytes). Dates and times go as texts "YYYY-MM-DD[ hh:mm:ss]".
struct DbNull {
  bool operator==(const DbNull&) const = default;
};
using DbValue = std::variant<DbNull, int64_t, double, std::string>;

// A statement with its parameters, one per "?".
struct DbStatement {
  std::string sql;
  std::vector<DbValue> params;
};

// The rows of a result, each column as text or NULL.
struct DbResult {
  int columns = 0;
  std::vector<std::vector<std::optional<std::string>>> rows;
};

// A database error: the driver's text (code page 1251 turned into UTF-8),
// whether the connection itself was lost, and whether a lock that another
// client holds was waited for in vain.
class DbError : public std::runtime_error {
 public:
  DbError(const std::string& text, bool connectionLost, bool lockWaitOut = false)
      : std::runtime_error(text), lost_(connectionLost), lockWaitOut_(lockWaitOut) {}
  bool ConnectionLost() const { return lost_; }
  bool LockWaitOut() const { return lockWaitOut_; }

 private:
  bool lost_;
  bool lockWaitOut_;
};

class OdbcDatabase {
 public:
  OdbcDatabase();
  ~OdbcDatabase();
  OdbcDatabase(const OdbcDatabase&) = delete;
  OdbcDatabase& operator=(const OdbcDatabase&) = delete;

  // Opens the connection without any dialog, waiting at most
  // `loginTimeoutSeconds`; throws DbError when it fails. The connection
  // text holds the password: it is never kept or shown. With `untraced`
  // the driver manager's trace, when it is on, is paused while the text is
  // handed over (for a password that its masking cannot hide).
  void Open(const std::string& connectText, bool readOnly, int loginTimeoutSeconds, bool untraced = false);
  bool IsOpen() const { return dbc_ != nullptr; }
  void Close();
  bool ReadOnly() const { return readOnly_; }

  // Runs a statement; a SELECT gives its rows. Throws DbError. Inside a
  // transaction whose statement waited for a lock in vain, nothing more is
  // sent: the statement fails at once with that wait's error, and the
  // transaction can only be rolled back. So one save waits for locks once.
  DbResult Execute(const DbStatement& statement);
  // Whether the server still answers on this connection.
  bool Ping();
  // LAST_INSERT_ID() of this connection.
  int64_t LastInsertId();

  // Transactions. A transaction begun inside another one joins it: only the
  // outermost commit commits, and a rollback anywhere rolls the whole of it
  // back when the outermost one ends. False when the server refuses.
  bool BeginTrans();
  bool CommitTrans();
  void Rollback();
  bool InTransaction() const { return depth_ > 0; }

  // The database errors of the current save, in the order they were met,
  // each distinct text once; whether one of them was a lost connection.
  void NoteError(const DbError& error);
  const std::vector<std::string>& Errors() const { return errors_; }
  bool ConnectionLost() const { return lost_; }
  void ClearErrors() {
    errors_.clear();
    lost_ = false;
  }

 private:
  DbResult Run(const DbStatement& statement);

  std::vector<std::string> errors_;
  bool lost_ = false;
  void* env_ = nullptr;  // SQLHENV
  void* dbc_ = nullptr;  // SQLHDBC
  bool readOnly_ = false;
  int depth_ = 0;
  bool failed_ = false;
  std::optional<DbError> lockWaitOut_;  // of the current transaction
};

// The registration of the driver: unless ODBCSYSINI is set already, it is
// pointed at the folder of the program, where the build puts odbcinst.ini.
void UseProgramOdbcInst();

}  // namespace vz
