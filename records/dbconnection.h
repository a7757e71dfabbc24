#pragma once
// The database connection holder that the main frame owns: one connection
// per database (results and autosave), each opened when a save first needs
// it, and the sets through which the saves write.
#include <functional>
#include <memory>
#include <string>

#include "records/compvrndefectfullset.h"
#include "records/compvrnmainset.h"
#include "records/dbsettings.h"
#include "records/mainset.h"

namespace vz {

class CDbConnection {
 public:
  CDbConnection();
  ~CDbConnection();
  CDbConnection(const CDbConnection&) = delete;
  CDbConnection& operator=(const CDbConnection&) = delete;

  // The settings a save connects with when it finds its connection closed.
  void SetSettings(DbKind kind, const DbConnectionSettings& settings);
  // Opens the database's connection (read-only unless `writable`); a
  // database error passes to the caller as DbError.
  bool Connect(DbKind kind, const DbConnectionSettings& settings, bool writable);
  bool IsOpen(DbKind kind) const;
  void Close(DbKind kind);

  // The results database's save (CMainSet::AddFullRecord): the MAIN row's
  // id or a negative code; a database error's text is shown once.
  int32_t AddFullRecord(const DbResultRecord& record);
  // The autosave database's MAIN row of a series, and the DEFECT_FULL row
  // of one part; no message (the series save reports).
  int32_t AddCompRecord(const DbCompResultRecord& record);
  int32_t AddCompDefectFull(const std::string& path, int32_t firstEntry, int32_t lastEntry);

  // Runs a save on a database in one transaction: the connection is opened
  // when it is closed, and a connection that the server dropped is opened
  // again and the save run once more. A negative result rolls it all back.
  int32_t RunSave(DbKind kind, const std::function<int32_t()>& save);
  // The database error of the last failed save (or connect), cut to 254
  // characters; empty when none was raised.
  const std::string& LastErrorText() const { return lastError_; }

  OdbcDatabase& Database(DbKind kind) { return kind == DbKind::AutoSave ? autoSaveDb_ : resultsDb_; }

 private:
  bool Reconnect(DbKind kind);

  OdbcDatabase resultsDb_;
  OdbcDatabase autoSaveDb_;
  DbConnectionSettings resultsSettings_;
  DbConnectionSettings autoSaveSettings_;
  std::string lastError_;
  int depth_ = 0;

 public:
  std::unique_ptr<CMainSet> m_pMainSet;                            // MAIN of the results database
  std::unique_ptr<CCompVrnMainSet> m_pCompVrnMainSet;              // MAIN of the autosave database
  std::unique_ptr<CCompVrnDefectFullSet> m_pCompVrnDefectFullSet;  // its DEFECT_FULL
};

// A database error text as a message shows it: at most 254 characters.
std::string CutErrorText(const std::string& utf8);

}  // namespace vz
