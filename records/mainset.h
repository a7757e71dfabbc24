#pragma once
// MAIN of the results database: one row per saved inspection.
#include <memory>

#include "records/defectset.h"
#include "records/mainrows.h"

namespace vz {

class CMainSet : public CVerlunSet {
 public:
  explicit CMainSet(OdbcDatabase& db);
  int32_t AddFullRecord(const DbResultRecord& record) override;
  DbStatement BuildFullFilter(const DbResultRecord& record, bool loose) override;

  std::unique_ptr<CTubeSet> m_pTubeSet;
  std::unique_ptr<CECPSet> m_pECPSet;
  std::unique_ptr<CSysconfSet> m_pSysconfSet;
  std::unique_ptr<CDefectSet> m_pDefectSet;

 private:
  MainChildren Children();
};

}  // namespace vz
