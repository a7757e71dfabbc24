/*
 * Writes the DEFECT row of a series from totals already gathered; the first part's row must be
 * inserted earlier, since its id is stored here.
 */
#include "records/compvrndefectset.h"

namespace vz {

int32_t CCompVrnDefectSet::AddCompRecord(const DbCompResultRecord& r) {
  if (CheckColumns() != kDbNoRow) return kDbLookupFailed;
  DbRow row;
  row.Add("Defect_level1", int64_t{r.level1});
  row.Add("Defect_level2", int64_t{r.level2});
  row.Add("defect_full", int64_t{r.firstPartRow});
  row.Add("no_defect_records", int64_t{r.partCount});
  return InsertRow(row);
}

}  // namespace vz
