/*
 * Runs parameterised SQL over one ODBC connection and keeps a counted transaction on it. Open
 * stores the handles only once the connection stands; Execute guards Run, which binds, executes
 * and fetches. BeginTrans, CommitTrans and Rollback share depth_, failed_ and lockWaitOut_: inner
 * levels change only the count and the flags, and the outermost end speaks to the server. A lock
 * wait that ran out stays in lockWaitOut_ and holds back further statements until then. Failed
 * statements throw DbError, while the transaction methods report through their result.
 */
#include "records/odbcdatabase.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/cp1251.h"
#include "platform/paths.h"
#include "records/dbsettings.h"

namespace vz {

namespace {

// Either the SQLSTATE or the driver's native code is enough, so a loss reported under a general
// state is still recognised.
bool IsLostState(const std::string& state, SQLINTEGER native) {
  return state == "08S01" || state == "08003" || state == "08007" || native == 2006 || native == 2013 ||
         native == 2055;
}

// The diagnostic records of a handle as one text.
DbError ErrorOf(SQLSMALLINT type, SQLHANDLE handle, const char* fallback) {
  std::string text;
  bool lost = false;
  bool lockWaitOut = false;
  // One failure can leave several records. Up to five are joined by line breaks, and a single
  // lost-connection or lock-wait record among them marks the whole error.
  for (SQLSMALLINT i = 1; i <= 5; ++i) {
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN r = SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(r)) break;
    if (IsLostState(reinterpret_cast<const char*>(state), native)) lost = true;
    if (native == 1205) lockWaitOut = true;  // lock wait timeout exceeded
    if (!text.empty()) text += "\n";
    text += Cp1251ToUtf8(reinterpret_cast<const char*>(message));
  }
  if (text.empty()) text = fallback;
  return DbError(text, lost, lockWaitOut);
}

// Frees the statement on every way out of Run, the throwing ones included.
struct StatementHandle {
  SQLHSTMT h = SQL_NULL_HSTMT;
  ~StatementHandle() {
    if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};

}  // namespace

void UseProgramOdbcInst() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A value already in the environment wins. Open calls this before it allocates its environment
    // handle, so that the driver manager finds the setting when it looks up the driver.
    if (std::getenv("ODBCSYSINI") != nullptr) return;
    const std::filesystem::path dir = ProgramDir();
    std::error_code ec;
    if (std::filesystem::exists(dir / "odbcinst.ini", ec)) ::setenv("ODBCSYSINI", dir.c_str(), 0);
  });
}

OdbcDatabase::OdbcDatabase() = default;

OdbcDatabase::~OdbcDatabase() { Close(); }

void OdbcDatabase::Open(const std::string& connectText, bool readOnly, int loginTimeoutSeconds, bool untraced) {
  // An object can be opened again; if the new attempt fails, it is left closed rather than on the
  // old connection.
  Close();
  UseProgramOdbcInst();
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
    throw DbError("Диспетчер драйверов ODBC недоступен", false);
  // Has to come before the connection handle is allocated, which ODBC refuses while the version is
  // not set.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    throw DbError("Диспетчер драйверов ODBC недоступен", false);
  }
  // The login timeout works only if it is set before the connect.
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
  if (readOnly)
    SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  // The length is narrowed to SQLSMALLINT for the connect call, so the size is checked first. Both
  // handles are still local here and are freed by hand before the throw.
  if (connectText.size() > kMaxConnectTextBytes || connectText.find('\0') != std::string::npos) {
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    throw DbError("Текст подключения к базе данных недопустим", false);
  }
  // The trace is the driver manager's and the process's own: paused for
  // this one call, it goes on afterwards as the administrator set it.
  SQLULEN traced = SQL_OPT_TRACE_OFF;
  if (untraced && SQL_SUCCEEDED(SQLGetConnectAttr(dbc, SQL_ATTR_TRACE, &traced, 0, nullptr)) &&
      traced == SQL_OPT_TRACE_ON) {
    SQLSetConnectAttr(dbc, SQL_ATTR_TRACE, reinterpret_cast<SQLPOINTER>(SQL_OPT_TRACE_OFF), 0);
  } else {
    // `traced` stays on only if this call switched the trace off; otherwise the restore below
    // would start a trace that nobody had turned on.
    traced = SQL_OPT_TRACE_OFF;
  }
  // ODBC wants a pointer to non-const text, hence a copy of its own.
  std::string text = connectText;
  const SQLRETURN r = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                       static_cast<SQLSMALLINT>(text.size()), nullptr, 0, nullptr,
                                       SQL_DRIVER_NOPROMPT);
  if (traced == SQL_OPT_TRACE_ON)
    SQLSetConnectAttr(dbc, SQL_ATTR_TRACE, reinterpret_cast<SQLPOINTER>(SQL_OPT_TRACE_ON), 0);
  // The copy of the text with the password is wiped.
  std::memset(text.data(), 0, text.size());
  if (!SQL_SUCCEEDED(r)) {
    // The diagnostics belong to the handle, so they are read before it is freed.
    DbError error = ErrorOf(SQL_HANDLE_DBC, dbc, "Невозможно подключиться к базе данных");
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    // Thrown anew with the lost flag cleared: a connection that was never made does not count as a
    // lost one.
    throw DbError(error.what(), false);
  }
  env_ = env;
  dbc_ = dbc;
  readOnly_ = readOnly;
  depth_ = 0;
  failed_ = false;
}

void OdbcDatabase::NoteError(const DbError& error) {
  // Set ahead of the duplicate check, so a repeated text still marks the loss.
  if (error.ConnectionLost()) lost_ = true;
  for (const std::string& e : errors_)
    if (e == error.what()) return;
  errors_.push_back(error.what());
}

void OdbcDatabase::Close() {
  if (dbc_ != nullptr) {
    // ODBC refuses to disconnect while a transaction is pending, so it is rolled back first.
    if (depth_ > 0) SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    dbc_ = nullptr;
  }
  if (env_ != nullptr) {
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    env_ = nullptr;
  }
  depth_ = 0;
  failed_ = false;
  lockWaitOut_.reset();
}

DbResult OdbcDatabase::Execute(const DbStatement& statement) {
  if (dbc_ == nullptr) throw DbError("Нет соединения с базой данных", true);
  if (depth_ > 0 && lockWaitOut_) throw *lockWaitOut_;
  try {
    return Run(statement);
  } catch (const DbError& e) {
    // Remembered only inside a transaction; outside one, the next statement is free to try again.
    if (depth_ > 0 && e.LockWaitOut()) lockWaitOut_ = e;
    throw;
  }
}

DbResult OdbcDatabase::Run(const DbStatement& statement) {
  StatementHandle st;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st.h)))
    throw ErrorOf(SQL_HANDLE_DBC, dbc_, "Невозможно выполнить запрос к базе данных");

  // Every parameter keeps its buffer and length until the statement ran.
  const size_t n = statement.params.size();
  // Sized once and never grown: the driver holds addresses into these vectors until the statement
  // is executed.
  std::vector<SQLLEN> lengths(n, 0);
  std::vector<int64_t> ints(n, 0);
  std::vector<double> doubles(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    const DbValue& v = statement.params[i];
    const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN r = SQL_SUCCESS;
    if (std::holds_alternative<DbNull>(v)) {
      // The length marks the NULL; no value buffer is needed.
      lengths[i] = SQL_NULL_DATA;
      r = SQLBindParameter(st.h, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                           &lengths[i]);
    } else if (const auto* iv = std::get_if<int64_t>(&v)) {
      ints[i] = *iv;
      r = SQLBindParameter(st.h, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &ints[i], 0,
                           &lengths[i]);
    } else if (const auto* dv = std::get_if<double>(&v)) {
      doubles[i] = *dv;
      r = SQLBindParameter(st.h, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &doubles[i], 0,
                           &lengths[i]);
    } else {
      const std::string& s = std::get<std::string>(v);
      lengths[i] = static_cast<SQLLEN>(s.size());
      // An empty text is bound with column size 1, since a size of 0 can be refused; its length
      // stays 0, so it still arrives empty and not as NULL.
      r = SQLBindParameter(st.h, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                           s.empty() ? 1 : s.size(), 0, const_cast<char*>(s.data()),
                           static_cast<SQLLEN>(s.size()), &lengths[i]);
    }
    if (!SQL_SUCCEEDED(r)) throw ErrorOf(SQL_HANDLE_STMT, st.h, "Невозможно выполнить запрос к базе данных");
  }
  std::string sql = statement.sql;
  const SQLRETURN r = SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(sql.data()), static_cast<SQLINTEGER>(sql.size()));
  // SQL_NO_DATA is no error here: an UPDATE or DELETE that touched no row gives it.
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA)
    throw ErrorOf(SQL_HANDLE_STMT, st.h, "Невозможно выполнить запрос к базе данных");

  DbResult result;
  SQLSMALLINT columns = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(st.h, &columns)))
    throw ErrorOf(SQL_HANDLE_STMT, st.h, "Невозможно прочитать результат запроса");
  result.columns = columns;
  // A statement without result columns, such as an INSERT, has nothing to fetch.
  if (columns <= 0) return result;
  for (;;) {
    const SQLRETURN f = SQLFetch(st.h);
    if (f == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(f)) throw ErrorOf(SQL_HANDLE_STMT, st.h, "Невозможно прочитать результат запроса");
    std::vector<std::optional<std::string>> row(static_cast<size_t>(columns));
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      std::string value;
      bool isNull = false;
      char buffer[4096];
      for (;;) {
        SQLLEN got = 0;
        // Read as binary, the pieces carry no terminating zero, so the whole buffer is data.
        const SQLRETURN g = SQLGetData(st.h, static_cast<SQLUSMALLINT>(c), SQL_C_BINARY, buffer, sizeof buffer, &got);
        if (g == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(g)) throw ErrorOf(SQL_HANDLE_STMT, st.h, "Невозможно прочитать результат запроса");
        if (got == SQL_NULL_DATA) {
          isNull = true;
          break;
        }
        // `got` is the length still left before this call, not the size of the piece. A value of
        // 10000 bytes reports 10000, 5904 and 1808, and adds 4096, 4096 and 1808 bytes; the last
        // call returns SQL_SUCCESS and ends the loop.
        const size_t piece = (got == SQL_NO_TOTAL || got > static_cast<SQLLEN>(sizeof buffer))
                                 ? sizeof buffer
                                 : static_cast<size_t>(got);
        value.append(buffer, piece);
        if (g == SQL_SUCCESS) break;
      }
      // A NULL leaves the optional empty, which keeps it apart from an empty text.
      if (!isNull) row[static_cast<size_t>(c - 1)] = std::move(value);
    }
    result.rows.push_back(std::move(row));
  }
  return result;
}

bool OdbcDatabase::Ping() {
  if (dbc_ == nullptr) return false;
  try {
    // Inside a transaction whose lock wait ran out, Execute throws without sending anything, so
    // the answer is false there too.
    Execute({"SELECT 1", {}});
    return true;
  } catch (const DbError&) {
    return false;
  }
}

int64_t OdbcDatabase::LastInsertId() {
  // The server keeps this number per connection, so inserts by other clients do not disturb it.
  // Ask before the next insert on this connection replaces it.
  const DbResult r = Execute({"SELECT LAST_INSERT_ID()", {}});
  if (r.rows.empty() || !r.rows[0][0]) throw DbError("Невозможно прочитать номер новой строки", false);
  return std::strtoll(r.rows[0][0]->c_str(), nullptr, 10);
}

bool OdbcDatabase::BeginTrans() {
  if (dbc_ == nullptr) return false;
  // Only the outermost call switches autocommit off; the inner ones just raise the count. If the
  // server refuses, the depth stays 0 and the caller owes no commit or rollback.
  if (depth_ == 0) {
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
      NoteError(ErrorOf(SQL_HANDLE_DBC, dbc_, "Сервер базы данных отказал в начале транзакции"));
      return false;
    }
    failed_ = false;
  }
  ++depth_;
  return true;
}

bool OdbcDatabase::CommitTrans() {
  if (dbc_ == nullptr || depth_ == 0) return false;
  // The transaction fails even if a caller swallowed the lock-wait error and went on to commit.
  if (lockWaitOut_) failed_ = true;
  // An inner commit sends nothing and only tells whether the whole can still succeed. After two
  // begins and one rollback, depth_ is 1 and failed_ is set, so the outer commit rolls back and
  // returns false.
  if (--depth_ > 0) return !failed_;
  bool ok = false;
  if (!failed_) ok = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT));
  // Must come before autocommit is switched on again, because that switch commits whatever is
  // still pending.
  if (!ok) SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  failed_ = false;
  lockWaitOut_.reset();
  return ok;
}

void OdbcDatabase::Rollback() {
  if (dbc_ == nullptr || depth_ == 0) return;
  // Set before the depth is checked, so an inner rollback dooms the outer commit as well.
  failed_ = true;
  if (--depth_ > 0) return;
  SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
  SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  failed_ = false;
  lockWaitOut_.reset();
}

}  // namespace vz
