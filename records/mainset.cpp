/*
 * Ties the shared MAIN save to this database's own child sets: both overrides turn the record into
 * save values, while the DEFECT insert still gets the whole record.
 */
#include "records/mainset.h"

namespace vz {

CMainSet::CMainSet(OdbcDatabase& db)
    : CVerlunSet(db, "MAIN", 5),
      m_pTubeSet(std::make_unique<CTubeSet>(db)),
      m_pECPSet(std::make_unique<CECPSet>(db)),
      m_pSysconfSet(std::make_unique<CSysconfSet>(db)),
      m_pDefectSet(std::make_unique<CDefectSet>(db)) {}

// Holds references to the owned sets, so the result must not outlive this object.
MainChildren CMainSet::Children() { return {*m_pTubeSet, *m_pECPSet, *m_pSysconfSet, *m_pDefectSet}; }

DbStatement CMainSet::BuildFullFilter(const DbResultRecord& record, bool loose) {
  return MainLookup(Children(), SaveValuesOf(record), loose, m_strTableName);
}

int32_t CMainSet::AddFullRecord(const DbResultRecord& record) {
  return AddMainRow(*this, Children(), SaveValuesOf(record), [&] { return m_pDefectSet->AddFullRecord(record); });
}

}  // namespace vz
