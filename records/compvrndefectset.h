#pragma once
// DEFECT of the autosave database: the defect counts of a series, its first
// part's DEFECT_FULL row and the number of parts.
#include "records/verlunset.h"

namespace vz {

class CCompVrnDefectSet : public CVerlunSet {
 public:
  explicit CCompVrnDefectSet(OdbcDatabase& db) : CVerlunSet(db, "DEFECT", 5) {}
  int32_t AddCompRecord(const DbCompResultRecord& record) override;
};

}  // namespace vz
