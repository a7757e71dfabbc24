#pragma once
// SYSCONF: the range scale with its POROGI row.
#include <memory>

#include "records/porogiset.h"

namespace vz {

class CSysconfSet : public CSharedTableSet {
 public:
  explicit CSysconfSet(OdbcDatabase& db);
  DbStatement Filter(const DbSaveValues& values, bool loose) override;
  int32_t Add(const DbSaveValues& values) override;

  std::unique_ptr<CPorogiSet> m_pPorogiSet;
};

}  // namespace vz
