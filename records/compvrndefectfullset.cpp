/*
 * Inserts one DEFECT_FULL row per call after a column check, with no lookup, so a part handed in
 * twice is not noticed here.
 */
#include "records/compvrndefectfullset.h"

#include "platform/cp1251.h"

namespace vz {

int32_t CCompVrnDefectFullSet::AddRecord(const std::string& path, int32_t firstEntry, int32_t lastEntry) {
  if (CheckColumns() != kDbNoRow) return kDbLookupFailed;
  DbRow row;
  row.AddText("Defect_datafile", Utf8ToCp1251(path));
  row.Add("Start_entry", int64_t{firstEntry == -1 ? 0 : firstEntry});
  row.Add("Last_entry", int64_t{lastEntry == -1 ? 0 : lastEntry});
  return InsertRow(row);
}

}  // namespace vz
