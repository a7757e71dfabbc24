/*
 * Saves one inspection as a MAIN row that points at its tube, ECP, sysconf and defect rows.
 * AddMainRow first looks for a row with the same child ids through MainLookup and returns its id
 * if there is one; otherwise it adds the children, whose ids the new row needs, and then the row.
 * Each return after BeginTrans passes through a commit or a rollback, which keeps the transaction
 * depth balanced.
 */
#include "records/mainrows.h"

namespace vz {

// `loose` reaches only the children's lookups; their ids are then compared in either mode. The
// defect row takes no part in the match.
DbStatement MainLookup(const MainChildren& c, const DbSaveValues& v, bool loose, const std::string& table) {
  DbFilter f;
  f.Always("tube", int64_t{c.tube.LookupId(v, loose)});
  f.Always("sysconf", int64_t{c.sysconf.LookupId(v, loose)});
  f.Always("ECP", int64_t{c.ecp.LookupId(v, loose)});
  return f.Select(table);
}

int32_t AddMainRow(CVerlunSet& main, const MainChildren& c, const DbSaveValues& v,
                   const std::function<int32_t()>& addDefect) {
  for (CVerlunSet* child : {static_cast<CVerlunSet*>(&c.tube), static_cast<CVerlunSet*>(&c.ecp),
                            static_cast<CVerlunSet*>(&c.sysconf), &c.defect})
    child->m_nOpenMode = main.m_nOpenMode;
  OdbcDatabase& db = main.Database();
  if (!db.BeginTrans()) return kDbInsertFailed;
  auto fail = [&](int32_t code) {
    db.Rollback();
    return code;
  };

  // The same inspection saved already: its row, nothing written.
  const int code = main.OpenChecked(MainLookup(c, v, false, main.m_strTableName));
  if (code == kDbRowCurrent) {
    const int32_t id = main.m_nId;
    return db.CommitTrans() ? id : kDbInsertFailed;
  }
  // A failed lookup must not pass for "no row", or the save could insert a duplicate.
  if (code != kDbNoRow) return fail(kDbLookupFailed);

  const int32_t tube = c.tube.Add(v);
  if (tube < 0) return fail(tube);
  const int32_t ecp = c.ecp.Add(v);
  if (ecp < 0) return fail(ecp);
  const int32_t sysconf = c.sysconf.Add(v);
  if (sysconf < 0) return fail(sysconf);
  const int32_t defect = addDefect();
  if (defect < 0) return fail(defect);

  DbRow row;
  row.Add("tube", int64_t{tube});
  row.Add("ECP", int64_t{ecp});
  row.Add("sysconf", int64_t{sysconf});
  row.Add("defect", int64_t{defect});
  const int32_t id = main.InsertRowPublic(row);
  if (id < 0) return fail(id);
  return db.CommitTrans() ? id : kDbInsertFailed;
}

}  // namespace vz
