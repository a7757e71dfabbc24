#pragma once
// DEFECT of the results database: the defect counts of one save, with its
// DEFECT_FULL row.
#include <memory>

#include "records/defectfullset.h"

namespace vz {

class CDefectSet : public CVerlunSet {
 public:
  explicit CDefectSet(OdbcDatabase& db);
  int32_t AddFullRecord(const DbResultRecord& record) override;

  std::unique_ptr<CDefectFullSet> m_pDefectFullSet;
};

}  // namespace vz
