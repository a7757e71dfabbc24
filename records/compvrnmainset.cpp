/*
 * Binds four child sets, built on the same database object, to the shared MAIN routines for lookup
 * and insert.
 */
#include "records/compvrnmainset.h"

namespace vz {

CCompVrnMainSet::CCompVrnMainSet(OdbcDatabase& db)
    : CVerlunSet(db, "MAIN", 5),
      m_pTubeSet(std::make_unique<CTubeSet>(db)),
      m_pECPSet(std::make_unique<CECPSet>(db)),
      m_pSysconfSet(std::make_unique<CSysconfSet>(db)),
      m_pDefectSet(std::make_unique<CCompVrnDefectSet>(db)) {}

MainChildren CCompVrnMainSet::Children() { return {*m_pTubeSet, *m_pECPSet, *m_pSysconfSet, *m_pDefectSet}; }

DbStatement CCompVrnMainSet::BuildCompFilter(const DbCompResultRecord& record, bool loose) {
  return MainLookup(Children(), SaveValuesOf(record), loose, m_strTableName);
}

int32_t CCompVrnMainSet::AddCompRecord(const DbCompResultRecord& record) {
  // The DEFECT insert goes in as a callback, so AddMainRow decides when it runs; it captures by
  // reference and must not outlive this call.
  return AddMainRow(*this, Children(), SaveValuesOf(record), [&] { return m_pDefectSet->AddCompRecord(record); });
}

}  // namespace vz
