#pragma once
// TUBE: the inspected tube, with its OPERATOR row.
#include <memory>

#include "records/operatorset.h"

namespace vz {

class CTubeSet : public CSharedTableSet {
 public:
  explicit CTubeSet(OdbcDatabase& db);
  DbStatement Filter(const DbSaveValues& values, bool loose) override;
  int32_t Add(const DbSaveValues& values) override;

  std::unique_ptr<COperatorSet> m_pOperatorSet;
};

}  // namespace vz
