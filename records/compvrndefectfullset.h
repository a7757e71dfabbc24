#pragma once
// DEFECT_FULL of the autosave database: one row per *.cvrn part of a series.
#include <string>

#include "records/verlunset.h"

namespace vz {

class CCompVrnDefectFullSet : public CVerlunSet {
 public:
  explicit CCompVrnDefectFullSet(OdbcDatabase& db) : CVerlunSet(db, "DEFECT_FULL", 4) {}
  // Inserts the row of a part: its path (UTF-8), the first and the last
  // entry handed in, -1 stored as 0. The new row's id, or a negative code.
  int32_t AddRecord(const std::string& path, int32_t firstEntry, int32_t lastEntry);
};

}  // namespace vz
