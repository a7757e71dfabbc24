/*
 * Declares the threshold table's own Filter and Add, which override the virtual ones of the shared
 * table base.
 */
#pragma once
// POROGI: the threshold settings.
#include "records/sharedtableset.h"

namespace vz {

class CPorogiSet : public CSharedTableSet {
 public:
  explicit CPorogiSet(OdbcDatabase& db) : CSharedTableSet(db, "POROGI", 16) {}
  DbStatement Filter(const DbSaveValues& values, bool loose) override;
  int32_t Add(const DbSaveValues& values) override;
};

}  // namespace vz
