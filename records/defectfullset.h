#pragma once
// DEFECT_FULL of the results database: the frame count and the *.fdr file
// of one save's signal data. The data themselves are only in the file.
#include "records/verlunset.h"

namespace vz {

class CDefectFullSet : public CVerlunSet {
 public:
  explicit CDefectFullSet(OdbcDatabase& db) : CVerlunSet(db, "DEFECT_FULL", 4) {}
  int32_t AddFullRecord(const DbResultRecord& record) override;
};

}  // namespace vz
