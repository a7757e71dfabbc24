/*
 * Finds or adds the OPERATOR row for a plan and a day. Add searches with the strict form of Filter
 * and inserts only when no row matches. The two must therefore treat the same columns alike: a
 * column added to one of them alone would break the match between stored and searched rows.
 */
#include "records/operatorset.h"

namespace vz {

DbStatement COperatorSet::Filter(const DbSaveValues& v, bool loose) {
  const PlanRecord& p = *v.plan;
  DbFilter f;
  f.Text("Predpriatie", PlanText(p.Predpr), loose);
  f.Text("Podrazdelenie", PlanText(p.Obekt), loose);
  f.Text("Uchastok", PlanText(p.Uchastok), loose);
  // A shift that is given is compared as its number, whatever it reads as.
  const std::string shift = PlanText(p.Element);
  if (!shift.empty()) {
    f.Always("Smena", int64_t{ReadPlanInteger(shift)});
  } else {
    // Only a missing shift is subject to `loose`; a given one is compared in both modes.
    f.Number("Smena", 0, loose);
  }
  f.Text("Ingener", PlanText(p.Ind4), loose);
  f.Text("Operator", PlanText(p.Operator), loose);
  f.Always("Date", DbDateText(v.time));
  return f.Select(m_strTableName);
}

int32_t COperatorSet::Add(const DbSaveValues& v) {
  if (auto found = FindExisting(Filter(v, false))) return *found;
  const PlanRecord& p = *v.plan;
  DbRow row;
  row.AddText("Predpriatie", PlanText(p.Predpr));
  row.AddText("Podrazdelenie", PlanText(p.Obekt));
  row.AddText("Uchastok", PlanText(p.Uchastok));
  row.Add("Smena", int64_t{ReadPlanInteger(PlanText(p.Element))});
  row.AddText("Ingener", PlanText(p.Ind4));
  row.AddText("Operator", PlanText(p.Operator));
  // The same text as in Filter, so that a later save with this date can find the row.
  row.Add("Date", DbDateText(v.time));
  return InsertRow(row);
}

}  // namespace vz
