#pragma once
// The recordset base of every table of both databases. A set works on one
// connection, holds the rows of its last statement as a snapshot with one
// current row, and follows the find-or-add protocol: look for a row that
// holds the values about to be saved and take its id, insert a row only
// when there is none. Every compared or inserted value is a bound
// parameter.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/dbresultrecord.h"
#include "records/odbcdatabase.h"

namespace vz {

// Codes of the opens and moves.
enum DbOpenCode : int {
  kDbRowCurrent = 0,     // open, a row is current
  kDbNoRow = 2,          // open, no row
  kDbNotOpen = 3,        // not open
  kDbColumnMismatch = 4, // the result has another number of columns than the set binds; closed again
  kDbOpenError = 7,      // opening raised a database error (its text is noted on the connection)
};

// Results of a find-or-add besides ids (0 or more).
enum DbAddResult : int32_t {
  kDbLookupFailed = -1,
  kDbInsertFailed = -2,
};

// The conditions of a lookup, joined by AND in the order they are added.
class DbFilter {
 public:
  // Text rule: a text that is not empty is compared as typed (byte for
  // byte); an empty one requires NULL in the exact lookup and is left out
  // of the loose one.
  void Text(const char* column, const std::string& cp1251, bool loose);
  // Number rule: compared; a 0 is left out of the loose lookup.
  void Number(const char* column, int64_t value, bool loose);
  // Compared in both lookups.
  void Always(const char* column, DbValue value);
  // Strictly within 0.0001 of the value; a 0 is left out of the loose lookup.
  void Near(const char* column, double value, bool loose);
  DbStatement Select(const std::string& table) const;

 private:
  std::vector<std::string> conditions_;
  std::vector<DbValue> params_;
};

// Columns and values of a row to insert (every column but `id`).
struct DbRow {
  std::vector<const char*> columns;
  std::vector<DbValue> values;
  void Add(const char* column, DbValue value) {
    columns.push_back(column);
    values.push_back(std::move(value));
  }
  // A text: empty is stored as NULL.
  void AddText(const char* column, const std::string& cp1251) {
    Add(column, cp1251.empty() ? DbValue(DbNull{}) : DbValue(cp1251));
  }
};

class CVerlunSet {
 public:
  CVerlunSet(OdbcDatabase& db, std::string tableName, int fields);
  virtual ~CVerlunSet() = default;
  CVerlunSet(const CVerlunSet&) = delete;
  CVerlunSet& operator=(const CVerlunSet&) = delete;

  // "SELECT * FROM " and the table.
  virtual DbStatement GetDefaultSQL() const;
  // Find-or-add of the autosave and of the results database; the base does nothing.
  virtual int32_t AddCompRecord(const DbCompResultRecord&) { return 0; }
  virtual int32_t AddFullRecord(const DbResultRecord&) { return 0; }
  // The lookup statements; the base gives the whole table.
  virtual DbStatement BuildCompFilter(const DbCompResultRecord&, bool /*loose*/) { return GetDefaultSQL(); }
  virtual DbStatement BuildFullFilter(const DbResultRecord&, bool /*loose*/) { return GetDefaultSQL(); }

  int OpenChecked(const DbStatement& statement);
  int OpenDefault() { return OpenChecked(GetDefaultSQL()); }
  int OpenFull(const DbResultRecord& record, bool loose) { return OpenChecked(BuildFullFilter(record, loose)); }
  int OpenComp(const DbCompResultRecord& record, bool loose) { return OpenChecked(BuildCompFilter(record, loose)); }
  // Opens the table for its columns alone (no rows read): 2 when they
  // match, otherwise as OpenChecked.
  int CheckColumns();
  int MoveFirstCheck();
  int MoveLastCheck();
  bool IsOpen() const { return open_; }
  void Close();

  // The current row's column (0 = id) as text, or nothing (NULL, no row).
  std::optional<std::string> Column(int index) const;
  size_t RowCount() const { return rows_.size(); }

  OdbcDatabase& Database() const { return db_; }
  // InsertRow for the save of MAIN, which inserts the row of its set.
  int32_t InsertRowPublic(const DbRow& row) { return InsertRow(row); }

  int32_t m_nId = 1;             // id of the current row, or of the row last found or inserted
  std::string m_strTableName;    // "MAIN", "OPERATOR", ...
  int32_t m_nOpenMode = 0;       // 0 read-only, 1 append-only, 3 updatable
  int m_nFields = 1;             // columns the set binds, `id` first

 protected:
  // Exact lookup; a row found gives its id, code 2 nothing (nullopt), any
  // other code kDbLookupFailed.
  std::optional<int32_t> FindExisting(const DbStatement& exact);
  // Inserts a row in a transaction of its own (or of the save around it)
  // and gives the new row's id (LAST_INSERT_ID of this connection), or
  // kDbInsertFailed; a database error is noted on the connection.
  int32_t InsertRow(const DbRow& row);
  // The id that a child's lookup found: its id when a row is current, else 0.
  static int32_t FoundId(CVerlunSet& child, const DbStatement& lookup);

 private:
  OdbcDatabase& db_;
  bool open_ = false;
  std::vector<std::vector<std::optional<std::string>>> rows_;
  size_t current_ = 0;
};

}  // namespace vz
