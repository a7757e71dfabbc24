// Helper of the plan-record layout check: fills every page value with a
// marker of its own, gathers the record and writes it with the program's own
// code, as a plan file and in a recording's header.
//   planrecord_tool pln <file>   the plan file
//   planrecord_tool vrn          the temporary recording "c:\verluntemp.tmp"
//                                 (under VERLUNRZ_HOME), its header only
//   planrecord_tool read <file>  reads a plan file back: "ok" or "refused"
#include <cstdio>
#include <string>

#include "acquisition/vxdtest.h"
#include "records/planrecord.h"
#include "tests/acquisition/fakehost.h"

namespace {

PlanValues Markers() {
  PlanValues v;
  auto m = [](const char* name) { return std::string(name) + ":знач"; };
  PredpriyatieValues& g = v.general;
  g.Predpr.clear();
  for (int i = 0; i < 15; ++i) g.Predpr += "Предпри" + std::to_string(i % 10) + "ят";  // 150 characters
  g.Uchastok = m("Uchastok");
  g.Obekt = m("Obekt");
  g.Element = m("Element");
  g.Ind1 = m("Ind1");
  g.Ind2 = m("Ind2");
  g.Ind3 = m("Ind3");
  g.Ind4 = m("Ind4");
  g.Pref1 = "П1";
  g.Pref2 = "Т2";
  g.Pref3 = "Н3";
  g.Operator = m("Operator");
  g.ATip = m("ATip");
  g.BTip = m("BTip");
  OborudValues& o = v.object;
  o.AObozn = m("AObozn");
  o.ObrazObozn = m("ObrazObozn");
  o.AZavNum = m("AZavNum");
  o.OborNum = m("OborNum");
  o.OborSkorost = m("OborSkorost");
  o.OborNomTrubi = 654321;
  o.OborPartia = m("OborPartia");
  o.OborPlavka = m("OborPlavka");
  o.OborNomProkata = m("OborNomProkata");
  o.OborNomKontrola = m("OborNomKontrola");
  o.Speed = m("Speed");
  o.SpeedCheck = 1;
  PrimechValues& n = v.notes;
  n.Primemchan = m("Primemchan");
  n.BObozn = m("BObozn");
  n.OborObozn = m("OborObozn");
  n.ObrazNum = m("ObrazNum");
  n.BZavNum = m("BZavNum");
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: planrecord_tool pln <file> | vrn | read <file>\n");
    return 2;
  }
  const std::string cmd = argv[1];
  PlanRecord record = EmptyPlanRecord();
  GatherPlan(Markers(), record);
  std::string error;
  if (cmd == "pln" && argc >= 3) {
    if (!WritePlnFile(argv[2], record, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (cmd == "vrn") {
    FakeHost host;
    host.plan = record;
    CAcquisition acq(&host);
    if (!acq.OpenTempFile() || !acq.WriteVrnHeader(1, acq.m_pTempFile.get())) return 1;
    acq.CloseTempFile(false);
    return 0;
  }
  if (cmd == "read" && argc >= 3) {
    PlanRecord read = EmptyPlanRecord();
    std::printf(ReadPlnFile(argv[2], read, error) ? "ok\n" : "refused\n");
    return 0;
  }
  return 2;
}
