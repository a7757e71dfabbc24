#pragma once
// ECP: the settings of the acquisition board.
#include "records/sharedtableset.h"

namespace vz {

class CECPSet : public CSharedTableSet {
 public:
  explicit CECPSet(OdbcDatabase& db) : CSharedTableSet(db, "ECP", 6) {}
  DbStatement Filter(const DbSaveValues& values, bool loose) override;
  int32_t Add(const DbSaveValues& values) override;
};

}  // namespace vz
