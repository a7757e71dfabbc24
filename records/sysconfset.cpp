#include "records/sysconfset.h"

namespace vz {

CSysconfSet::CSysconfSet(OdbcDatabase& db)
    : CSharedTableSet(db, "SYSCONF", 3), m_pPorogiSet(std::make_unique<CPorogiSet>(db)) {}

DbStatement CSysconfSet::Filter(const DbSaveValues& v, bool loose) {
  DbFilter f;
  f.Number("porogi", m_pPorogiSet->LookupId(v, loose), loose);
  f.Number("Diapazon", v.scale, loose);
  return f.Select(m_strTableName);
}

int32_t CSysconfSet::Add(const DbSaveValues& v) {
  m_pPorogiSet->m_nOpenMode = m_nOpenMode;
  if (auto found = FindExisting(Filter(v, false))) return *found;
  // The POROGI row that holds exactly these thresholds, or a new one: a
  // loose lookup would take a row whose thresholds differ where these are 0.
  const int32_t porogi = m_pPorogiSet->Add(v);
  if (porogi < 0) return porogi;
  DbRow row;
  row.Add("porogi", int64_t{porogi});
  row.Add("Diapazon", int64_t{v.scale});
  return InsertRow(row);
}

}  // namespace vz
