#pragma once
// The tables that both databases have (OPERATOR, TUBE, ECP, SYSCONF,
// POROGI): the same classes serve both, reading the same fields of either
// record.
#include "records/verlunset.h"

namespace vz {

class CSharedTableSet : public CVerlunSet {
 public:
  using CVerlunSet::CVerlunSet;

  int32_t AddCompRecord(const DbCompResultRecord& record) override { return Add(SaveValuesOf(record)); }
  int32_t AddFullRecord(const DbResultRecord& record) override { return Add(SaveValuesOf(record)); }
  DbStatement BuildCompFilter(const DbCompResultRecord& record, bool loose) override {
    return Filter(SaveValuesOf(record), loose);
  }
  DbStatement BuildFullFilter(const DbResultRecord& record, bool loose) override {
    return Filter(SaveValuesOf(record), loose);
  }

  // The lookup statement and the find-or-add of this table.
  virtual DbStatement Filter(const DbSaveValues& values, bool loose) = 0;
  virtual int32_t Add(const DbSaveValues& values) = 0;
  // The id that this table's lookup finds for the values, 0 when none.
  int32_t LookupId(const DbSaveValues& values, bool loose) { return FoundId(*this, Filter(values, loose)); }
};

}  // namespace vz
