#pragma once
// MAIN of the autosave database: one row per entered series.
#include <memory>

#include "records/compvrndefectset.h"
#include "records/mainrows.h"

namespace vz {

class CCompVrnMainSet : public CVerlunSet {
 public:
  explicit CCompVrnMainSet(OdbcDatabase& db);
  int32_t AddCompRecord(const DbCompResultRecord& record) override;
  DbStatement BuildCompFilter(const DbCompResultRecord& record, bool loose) override;

  std::unique_ptr<CTubeSet> m_pTubeSet;
  std::unique_ptr<CECPSet> m_pECPSet;
  std::unique_ptr<CSysconfSet> m_pSysconfSet;
  std::unique_ptr<CCompVrnDefectSet> m_pDefectSet;

 private:
  MainChildren Children();
};

}  // namespace vz
