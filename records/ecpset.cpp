/*
 * Reuses the row that matches five hardware settings, or inserts one when the lookup finds
 * nothing.
 */
#include "records/ecpset.h"

namespace vz {

// The loose flag changes nothing here: all five columns must match either way.
DbStatement CECPSet::Filter(const DbSaveValues& v, bool /*loose*/) {
  const HardwareRecord& h = *v.hardware;
  DbFilter f;
  f.Always("AdcChannels", int64_t{h.AdcChannels});
  f.Always("DopChan", int64_t{h.DopChan});
  f.Always("GeneralUsil", int64_t{h.GeneralUsil});
  f.Always("DopChanUsil", int64_t{h.DopChanUsil});
  f.Always("AdcFreq", int64_t{h.AdcFreq});
  return f.Select(m_strTableName);
}

int32_t CECPSet::Add(const DbSaveValues& v) {
  // The filter and the row below must cover the same columns; a column only in the row would let
  // differing hardware share one row.
  if (auto found = FindExisting(Filter(v, false))) return *found;
  const HardwareRecord& h = *v.hardware;
  DbRow row;
  row.Add("AdcChannels", int64_t{h.AdcChannels});
  row.Add("DopChan", int64_t{h.DopChan});
  row.Add("GeneralUsil", int64_t{h.GeneralUsil});
  row.Add("DopChanUsil", int64_t{h.DopChanUsil});
  row.Add("AdcFreq", int64_t{h.AdcFreq});
  return InsertRow(row);
}

}  // namespace vz
