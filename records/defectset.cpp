/*
 * Inserts the DEFECT_FULL row first, because the DEFECT row stores its id; if that fails, its code
 * is returned and no DEFECT row follows.
 */
#include "records/defectset.h"

namespace vz {

CDefectSet::CDefectSet(OdbcDatabase& db)
    : CVerlunSet(db, "DEFECT", 4), m_pDefectFullSet(std::make_unique<CDefectFullSet>(db)) {}

int32_t CDefectSet::AddFullRecord(const DbResultRecord& r) {
  // Copied at each save, as the mode can be set after construction.
  m_pDefectFullSet->m_nOpenMode = m_nOpenMode;
  if (CheckColumns() != kDbNoRow) return kDbLookupFailed;
  const int32_t full = m_pDefectFullSet->AddFullRecord(r);
  if (full < 0) return full;
  DbRow row;
  row.Add("Defect_level1", int64_t{r.level1});
  row.Add("Defect_level2", int64_t{r.level2});
  row.Add("defect_full", int64_t{full});
  return InsertRow(row);
}

}  // namespace vz
