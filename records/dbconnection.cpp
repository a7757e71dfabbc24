/*
 * Runs the saves of both databases through one transaction wrapper. An Add call hands its set's
 * insert to RunSave as a callback; RunSave opens the connection if needed, begins, runs the
 * callback, and commits or rolls back by the sign of the result. A connection opened that way uses
 * the stored settings, so SetSettings has to come before the save. The last error text is shared
 * by both databases.
 */
#include "records/dbconnection.h"

#include "platform/cp1251.h"
#include "platform/message.h"

namespace vz {

std::string CutErrorText(const std::string& utf8) {
  std::string bytes = Utf8ToCp1251(utf8);
  // Cutting in code page 1251, one byte per character, cannot split a character as a cut in UTF-8
  // could.
  if (bytes.size() > 254) bytes.resize(254);
  return Cp1251ToUtf8(bytes);
}

CDbConnection::CDbConnection()
    : resultsSettings_(DefaultDbSettings(DbKind::Results)),
      autoSaveSettings_(DefaultDbSettings(DbKind::AutoSave)),
      m_pMainSet(std::make_unique<CMainSet>(resultsDb_)),
      m_pCompVrnMainSet(std::make_unique<CCompVrnMainSet>(autoSaveDb_)),
      m_pCompVrnDefectFullSet(std::make_unique<CCompVrnDefectFullSet>(autoSaveDb_)) {
  // The holder's sets add rows only.
  m_pMainSet->m_nOpenMode = 1;
  m_pCompVrnMainSet->m_nOpenMode = 1;
  m_pCompVrnDefectFullSet->m_nOpenMode = 1;
}

CDbConnection::~CDbConnection() {
  // The sets were built on the database members, so they go while both databases still exist.
  m_pMainSet.reset();
  m_pCompVrnMainSet.reset();
  m_pCompVrnDefectFullSet.reset();
}

void CDbConnection::SetSettings(DbKind kind, const DbConnectionSettings& settings) {
  (kind == DbKind::AutoSave ? autoSaveSettings_ : resultsSettings_) = settings;
}

bool CDbConnection::Connect(DbKind kind, const DbConnectionSettings& settings, bool writable) {
  OdbcDatabase& db = Database(kind);
  db.Close();
  // The old connection is closed by now, so refused settings leave the database disconnected.
  if (const std::string problem = ConnectSettingsProblem(kind, settings); !problem.empty())
    throw DbError(problem, false);
  // The driver manager's trace hides a password only up to its first ";".
  db.Open(BuildConnectText(settings), !writable, kDbConnectTimeoutSeconds,
          settings.password.find(';') != std::string::npos);
  // A lock that another client holds is waited for a bounded time only.
  try {
    db.Execute({"SET SESSION innodb_lock_wait_timeout=" + std::to_string(kDbLockWaitSeconds) +
                    ", lock_wait_timeout=" + std::to_string(kDbLockWaitSeconds),
                {}});
  } catch (const DbError&) {
    // Closed before the error passes on, so that no later save finds a connection open without the
    // lock limits.
    db.Close();
    throw;
  }
  return db.IsOpen();
}

bool CDbConnection::IsOpen(DbKind kind) const {
  return kind == DbKind::AutoSave ? autoSaveDb_.IsOpen() : resultsDb_.IsOpen();
}

void CDbConnection::Close(DbKind kind) { Database(kind).Close(); }

bool CDbConnection::Reconnect(DbKind kind) {
  OdbcDatabase& db = Database(kind);
  db.Close();
  try {
    return Connect(kind, kind == DbKind::AutoSave ? autoSaveSettings_ : resultsSettings_, true);
  } catch (const DbError& e) {
    // The error is left with the database object and the caller gets false, so a failed connect
    // does not throw through RunSave.
    db.NoteError(e);
    return false;
  }
}

int32_t CDbConnection::RunSave(DbKind kind, const std::function<int32_t()>& save) {
  OdbcDatabase& db = Database(kind);
  // A save inside another one (a part row of a series) joins it.
  if (depth_ > 0) return save();
  lastError_.clear();
  int32_t result = kDbLookupFailed;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Errors of the first attempt are dropped, so the text kept at the end belongs to the last
    // one.
    db.ClearErrors();
    if (!db.IsOpen() && !Reconnect(kind)) {
      result = kDbLookupFailed;
      // A failed connect ends the save at once; a second try could cost the connect timeout again.
      break;
    }
    if (!db.BeginTrans()) {
      result = kDbInsertFailed;
    } else {
      ++depth_;
      result = save();
      --depth_;
      if (result < 0) {
        db.Rollback();
      } else if (!db.CommitTrans()) {
        result = kDbInsertFailed;
      }
    }
    // Success ends the loop, and so does a failure on a connection that still answers, such as a
    // refused row. Otherwise the close below makes the next attempt reconnect.
    if (result >= 0 || (!db.ConnectionLost() && db.Ping())) break;
    db.Close();
  }
  // A negative code without a database error leaves the text empty, and AddFullRecord then shows
  // no message.
  if (result < 0 && !db.Errors().empty()) lastError_ = CutErrorText(db.Errors().front());
  return result;
}

int32_t CDbConnection::AddFullRecord(const DbResultRecord& record) {
  const int32_t result = RunSave(DbKind::Results, [&] { return m_pMainSet->AddFullRecord(record); });
  if (result < 0 && !lastError_.empty()) ShowMessage(lastError_, MsgIcon::None);
  return result;
}

int32_t CDbConnection::AddCompRecord(const DbCompResultRecord& record) {
  return RunSave(DbKind::AutoSave, [&] { return m_pCompVrnMainSet->AddCompRecord(record); });
}

int32_t CDbConnection::AddCompDefectFull(const std::string& path, int32_t firstEntry, int32_t lastEntry) {
  return RunSave(DbKind::AutoSave,
                 [&] { return m_pCompVrnDefectFullSet->AddRecord(path, firstEntry, lastEntry); });
}

}  // namespace vz
