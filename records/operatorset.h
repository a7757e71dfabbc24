#pragma once
// OPERATOR: who inspected, where and on which day.
#include "records/sharedtableset.h"

namespace vz {

class COperatorSet : public CSharedTableSet {
 public:
  explicit COperatorSet(OdbcDatabase& db) : CSharedTableSet(db, "OPERATOR", 8) {}
  DbStatement Filter(const DbSaveValues& values, bool loose) override;
  int32_t Add(const DbSaveValues& values) override;
};

}  // namespace vz
