#include "records/defectfullset.h"

#include "platform/cp1251.h"

namespace vz {

int32_t CDefectFullSet::AddFullRecord(const DbResultRecord& r) {
  // No lookup: every save inserts its own row. A table of other columns is
  // refused before anything is written.
  if (CheckColumns() != kDbNoRow) return kDbLookupFailed;
  DbRow row;
  row.Add("Defect_datasize", int64_t{r.frames});
  row.AddText("Defect_datafile", Utf8ToCp1251(r.fileName));
  row.Add("Detect_data", DbNull{});
  return InsertRow(row);
}

}  // namespace vz
