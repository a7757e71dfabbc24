/*
 * Builds lookup statements, runs them on one connection and keeps the result as rows in memory.
 * DbFilter gathers conditions and bound values, Select joins them, and OpenChecked executes the
 * statement and moves to the first row, which sets m_nId. A derived set can call FindExisting and,
 * when that gives nothing, InsertRow. Opening another statement or inserting a row successfully
 * discards the held rows, so their columns have to be read before that.
 */
#include "records/verlunset.h"

#include <cstdlib>

namespace vz {

namespace {

std::string Quoted(const char* column) { return std::string("`") + column + "`"; }

}  // namespace

void DbFilter::Text(const char* column, const std::string& cp1251, bool loose) {
  if (!cp1251.empty()) {
    // BINARY makes the server compare bytes, so a case-insensitive collation cannot match "ab"
    // with "AB".
    conditions_.push_back("BINARY " + Quoted(column) + "=?");
    params_.push_back(cp1251);
  } else if (!loose) {
    conditions_.push_back(Quoted(column) + " IS NULL");
  }
}

void DbFilter::Number(const char* column, int64_t value, bool loose) {
  if (value == 0 && loose) return;
  conditions_.push_back(Quoted(column) + "=?");
  params_.emplace_back(std::in_place_type<int64_t>, value);
}

void DbFilter::Always(const char* column, DbValue value) {
  conditions_.push_back(Quoted(column) + "=?");
  params_.push_back(std::move(value));
}

void DbFilter::Near(const char* column, double value, bool loose) {
  if (value == 0 && loose) return;
  // As the distance, so that a value too large for "value +- 0.0001" to
  // differ from it is still found.
  conditions_.push_back("ABS(" + Quoted(column) + "-?)<0.0001");
  params_.emplace_back(std::in_place_type<double>, value);
}

// Each condition with a ? pushes its value in the same call, which keeps the marks and params_ in
// step. Exact lookups by Text("A", "x"), Text("B", "") and Number("C", 5) give BINARY A=? AND B IS
// NULL AND C=? with two values.
DbStatement DbFilter::Select(const std::string& table) const {
  DbStatement s{"SELECT * FROM `" + table + "`", params_};
  if (!conditions_.empty()) {
    s.sql += " WHERE (";
    for (size_t i = 0; i < conditions_.size(); ++i) {
      if (i > 0) s.sql += " AND ";
      s.sql += conditions_[i];
    }
    s.sql += ")";
  }
  return s;
}

CVerlunSet::CVerlunSet(OdbcDatabase& db, std::string tableName, int fields)
    : m_strTableName(std::move(tableName)), m_nFields(fields), db_(db) {}

DbStatement CVerlunSet::GetDefaultSQL() const { return {"SELECT * FROM `" + m_strTableName + "`", {}}; }

void CVerlunSet::Close() {
  open_ = false;
  rows_.clear();
  current_ = 0;
}

int CVerlunSet::OpenChecked(const DbStatement& statement) {
  // Closing first means that a failed open leaves no rows of the previous statement behind.
  Close();
  DbResult result;
  try {
    result = db_.Execute(statement);
  } catch (const DbError& e) {
    db_.NoteError(e);
    return kDbOpenError;
  }
  if (result.columns != m_nFields) return kDbColumnMismatch;
  rows_ = std::move(result.rows);
  open_ = true;
  return MoveFirstCheck();
}

int CVerlunSet::CheckColumns() {
  return OpenChecked({"SELECT * FROM `" + m_strTableName + "` WHERE 1=0", {}});
}

int CVerlunSet::MoveFirstCheck() {
  if (!open_) return kDbNotOpen;
  if (rows_.empty()) return kDbNoRow;
  current_ = 0;
  if (auto id = Column(0)) m_nId = static_cast<int32_t>(std::strtol(id->c_str(), nullptr, 10));
  return kDbRowCurrent;
}

int CVerlunSet::MoveLastCheck() {
  if (!open_) return kDbNotOpen;
  if (rows_.empty()) return kDbNoRow;
  current_ = rows_.size() - 1;
  if (auto id = Column(0)) m_nId = static_cast<int32_t>(std::strtol(id->c_str(), nullptr, 10));
  return kDbRowCurrent;
}

std::optional<std::string> CVerlunSet::Column(int index) const {
  if (!open_ || current_ >= rows_.size() || index < 0 || static_cast<size_t>(index) >= rows_[current_].size())
    return std::nullopt;
  return rows_[current_][static_cast<size_t>(index)];
}

std::optional<int32_t> CVerlunSet::FindExisting(const DbStatement& exact) {
  const int code = OpenChecked(exact);
  if (code == kDbRowCurrent) return m_nId;
  if (code == kDbNoRow) return std::nullopt;
  // A failed lookup stays distinct from an absent row; otherwise a caller would take it as leave
  // to insert and could store a duplicate.
  return kDbLookupFailed;
}

int32_t CVerlunSet::FoundId(CVerlunSet& child, const DbStatement& lookup) {
  return child.OpenChecked(lookup) == kDbRowCurrent ? child.m_nId : 0;
}

int32_t CVerlunSet::InsertRow(const DbRow& row) {
  // A read-only set adds nothing.
  if (m_nOpenMode == 0) return kDbInsertFailed;
  if (!db_.BeginTrans()) return kDbInsertFailed;
  std::string sql = "INSERT INTO `" + m_strTableName + "` (";
  std::string marks;
  for (size_t i = 0; i < row.columns.size(); ++i) {
    if (i > 0) {
      sql += ",";
      marks += ",";
    }
    sql += Quoted(row.columns[i]);
    marks += "?";
  }
  sql += ") VALUES (" + marks + ")";
  int64_t id = 0;
  try {
    db_.Execute({sql, row.values});
    // Asked on the connection that made the insert and before any other statement, since the id is
    // that of the connection's last insert.
    id = db_.LastInsertId();
  } catch (const DbError& e) {
    db_.NoteError(e);
    db_.Rollback();
    return kDbInsertFailed;
  }
  if (!db_.CommitTrans()) return kDbInsertFailed;
  // The snapshot predates the new row. Close leaves m_nId alone, so the set ends up closed but
  // holding the new id.
  Close();
  if (id <= 0 || id > INT32_MAX) return kDbInsertFailed;
  m_nId = static_cast<int32_t>(id);
  return m_nId;
}

}  // namespace vz
