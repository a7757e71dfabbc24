#pragma once
// The save of a MAIN row that both databases share: the MAIN lookup over
// the TUBE, SYSCONF and ECP ids, then the child rows from the leaves up and
// the MAIN row, all in one transaction. A child that fails fails the save
// with its code and nothing of it stays.
#include <functional>

#include "records/ecpset.h"
#include "records/sysconfset.h"
#include "records/tubeset.h"

namespace vz {

struct MainChildren {
  CTubeSet& tube;
  CECPSet& ecp;
  CSysconfSet& sysconf;
  CVerlunSet& defect;
};

// The exact MAIN lookup of the values: "SELECT * FROM MAIN WHERE (tube=?
// AND sysconf=? AND ECP=?)" with the ids the children's lookups find (0
// when a lookup finds none).
DbStatement MainLookup(const MainChildren& children, const DbSaveValues& values, bool loose,
                       const std::string& table);

// The find-or-add of MAIN: the id of the row found or inserted, or a
// negative code. `addDefect` inserts the DEFECT row and gives its id.
int32_t AddMainRow(CVerlunSet& main, const MainChildren& children, const DbSaveValues& values,
                   const std::function<int32_t()>& addDefect);

}  // namespace vz
