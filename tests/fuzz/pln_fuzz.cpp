// *.pln plan files: exactly one plan record; an accepted record goes into
// the planning sheet's page values, back into a record and into the profile.
#include "records/planrecord.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  const auto path = vz::fuzz::Scratch("fuzz.pln");
  vz::fuzz::WriteInput(path, data, size);
  PlanRecord record = EmptyPlanRecord();
  std::string error;
  if (!ReadPlnFile(path, record, error)) {
    vz::fuzz::Require(!error.empty(), "refusal without a message");
    return 0;
  }
  PlanValues values;
  SetPlan(record, values);
  PlanRecord again = record;
  GatherPlan(values, again);
  ClearUnusedPlanBytes(again);
  vz::ProfileFile profile(vz::fuzz::Scratch("plan.ini"));
  SavePlanToProfile(again, values.object, profile);
  PlanValues loaded;
  LoadPlanFromProfile(profile, loaded, true);
  return 0;
}
