/*
 * Finds or adds the TUBE row for a set of save values. Filter and Add read the same plan fields
 * through the same conversions, so that the strict filter can find a row that Add wrote; a column
 * changed in one must change in the other. Both need the OPERATOR id first, as the row refers to
 * it. The values must carry a plan, since it is dereferenced without a test.
 */
#include "records/tubeset.h"

namespace vz {

CTubeSet::CTubeSet(OdbcDatabase& db) : CSharedTableSet(db, "TUBE", 17), m_pOperatorSet(std::make_unique<COperatorSet>(db)) {}

DbStatement CTubeSet::Filter(const DbSaveValues& v, bool loose) {
  const PlanRecord& p = *v.plan;
  DbFilter f;
  // Only a lookup: building a filter adds no OPERATOR row, and the id is 0 when none matches.
  f.Number("operator", m_pOperatorSet->LookupId(v, loose), loose);
  f.Number("Partia", ReadPlanInteger(PlanText(p.OborPartia)), loose);
  f.Number("Plavka", ReadPlanInteger(PlanText(p.OborPlavka)), loose);
  f.Number("Prokat", ReadPlanInteger(PlanText(p.OborNomProkata)), loose);
  f.Number("Tube_no", p.OborNomTrubi, loose);
  f.Number("Control_no", ReadPlanInteger(PlanText(p.OborNomKontrola)), loose);
  f.Text("Tube_type", PlanText(p.AObozn), loose);
  f.Text("SOP", PlanText(p.ObrazNum), loose);
  f.Text("Documentation", PlanText(p.OborObozn), loose);
  f.Text("Prochnost", PlanText(p.BObozn), loose);
  f.Near("Dopusk", ReadPlanDecimal(PlanText(p.Primemchan)), loose);
  f.Text("Steel", PlanText(p.OborNum), loose);
  f.Near("D", ReadPlanDecimal(PlanText(p.AZavNum)), loose);
  f.Near("L", ReadPlanDecimal(PlanText(p.ObrazObozn)), loose);
  f.Near("H", ReadPlanDecimal(PlanText(p.OborSkorost)), loose);
  // The one condition here that is not given the loose flag.
  f.Always("Time", DbDateTimeText(v.time));
  return f.Select(m_strTableName);
}

int32_t CTubeSet::Add(const DbSaveValues& v) {
  // Passed on before the operator set is used, so that both sets work in the same mode.
  m_pOperatorSet->m_nOpenMode = m_nOpenMode;
  // A hit returns before the OPERATOR Add below, so this path inserts into neither table.
  if (auto found = FindExisting(Filter(v, false))) return *found;
  // The OPERATOR row that holds exactly these values, or a new one. A loose
  // lookup would take a row of other people whose values fill the blanks.
  const int32_t op = m_pOperatorSet->Add(v);
  // A negative id is a failure and goes to the caller as it is; no TUBE row is written without its
  // operator.
  if (op < 0) return op;
  const PlanRecord& p = *v.plan;
  DbRow row;
  row.Add("operator", int64_t{op});
  row.Add("Partia", int64_t{ReadPlanInteger(PlanText(p.OborPartia))});
  row.Add("Plavka", int64_t{ReadPlanInteger(PlanText(p.OborPlavka))});
  row.Add("Prokat", int64_t{ReadPlanInteger(PlanText(p.OborNomProkata))});
  row.Add("Tube_no", int64_t{p.OborNomTrubi});
  row.Add("Control_no", int64_t{ReadPlanInteger(PlanText(p.OborNomKontrola))});
  row.Add("Time", DbDateTimeText(v.time));
  row.AddText("Tube_type", PlanText(p.AObozn));
  row.AddText("SOP", PlanText(p.ObrazNum));
  row.AddText("Documentation", PlanText(p.OborObozn));
  row.AddText("Prochnost", PlanText(p.BObozn));
  row.Add("Dopusk", ReadPlanDecimal(PlanText(p.Primemchan)));
  row.AddText("Steel", PlanText(p.OborNum));
  row.Add("D", ReadPlanDecimal(PlanText(p.AZavNum)));
  row.Add("L", ReadPlanDecimal(PlanText(p.ObrazObozn)));
  row.Add("H", ReadPlanDecimal(PlanText(p.OborSkorost)));
  return InsertRow(row);
}

}  // namespace vz
