/*
 * Finds or stores one set of threshold settings, with a single column table driving both the query
 * and the insert. Add first searches with the exact form of Filter and inserts only when nothing
 * matches, so equal settings share a row. Both need the values' porogi pointer to be set, as it is
 * dereferenced unchecked.
 */
#include "records/porogiset.h"

namespace vz {

namespace {

// The columns in their order; a switch is stored as 0 or 1.
struct PorogiColumn {
  const char* name;
  // A pointer to member lets one loop read any setting, provided it is an int32_t.
  int32_t PorogiConfiguration::*field;
  bool isSwitch;
};

// A row added here joins the search and the insert together, so the two cannot drift apart.
constexpr PorogiColumn kColumns[] = {
    {"AfPorogi_on", &PorogiConfiguration::bVkl, true},
    {"AfPorogi_angle1", &PorogiConfiguration::FirstAngle, false},
    {"AfPorogi_angle2", &PorogiConfiguration::LastAngle, false},
    {"AfPorogi_R1", &PorogiConfiguration::Radius, false},
    {"AfPorogi_R2", &PorogiConfiguration::Radius2, false},
    {"AfPorogi_inverse", &PorogiConfiguration::bInv, true},
    {"Porogi_on", &PorogiConfiguration::PrPorogVkl, true},
    {"Porog_level1X", &PorogiConfiguration::PrPorogX, false},
    {"Porog_level2X", &PorogiConfiguration::PrPorogX2, false},
    {"Porog_level1Y", &PorogiConfiguration::PrPorogY, false},
    {"Porog_level2Y", &PorogiConfiguration::PrPorogY2, false},
    {"Porog_detect_on", &PorogiConfiguration::bVklIsDefectEx, true},
    {"Porog_detect_level2", &PorogiConfiguration::bVklIsDefectPorog2Ex, true},
    {"Porog_detect_chan", &PorogiConfiguration::iNumber, false},
    {"Porog_defect_time", &PorogiConfiguration::lTime, false},
};

// A switch holding 5 becomes 1, so any non-zero value finds the same row.
int64_t ValueOf(const PorogiConfiguration& p, const PorogiColumn& c) {
  const int32_t v = p.*(c.field);
  return c.isSwitch ? (v != 0 ? 1 : 0) : v;
}

}  // namespace

DbStatement CPorogiSet::Filter(const DbSaveValues& v, bool loose) {
  DbFilter f;
  for (const PorogiColumn& c : kColumns) {
    if (c.isSwitch) {
      f.Always(c.name, ValueOf(*v.porogi, c));
    } else {
      // Only numbers heed the loose flag; switches are compared the same way in both modes.
      f.Number(c.name, ValueOf(*v.porogi, c), loose);
    }
  }
  return f.Select(m_strTableName);
}

int32_t CPorogiSet::Add(const DbSaveValues& v) {
  if (auto found = FindExisting(Filter(v, false))) return *found;
  DbRow row;
  for (const PorogiColumn& c : kColumns) {
    // The double columns receive the integers converted exactly.
    if (c.isSwitch || c.field == &PorogiConfiguration::iNumber || c.field == &PorogiConfiguration::lTime) {
      row.Add(c.name, ValueOf(*v.porogi, c));
    } else {
      row.Add(c.name, static_cast<double>(ValueOf(*v.porogi, c)));
    }
  }
  return InsertRow(row);
}

}  // namespace vz
