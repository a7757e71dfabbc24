// "reestfile.rsf", the registry of file names: read whole (or refused with
// its message), then the ordinal of a name, the daily trim, a new entry and
// the write back, as the identification window uses it.
#include "records/identification.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  const auto path = vz::fuzz::Scratch(vz::kRegistryFileName);
  vz::fuzz::WriteInput(path, data, size);
  std::string registry;
  const vz::RegistryRead read = vz::ReadRegistryFile(path, registry);
  if (read != vz::RegistryRead::Ok) {
    vz::fuzz::Require(vz::RegistryReadMessage(read) != nullptr, "refusal without a message");
    return 0;
  }
  vz::IdentFields fields;
  fields.date = "261226";
  fields.pref1 = "А";
  fields.party = "12";
  fields.tube = "17";
  fields.control = "1";
  const std::string base = vz::ComposeBaseName(fields);
  vz::SequenceNumber(registry, base);
  std::string trimmed = vz::TrimRegistryForDay(registry, fields.date);
  trimmed = vz::RegisterName(trimmed, base);
  vz::fuzz::Require(vz::WriteRegistryFile(vz::fuzz::Scratch("written.rsf"), trimmed), "the registry could not be written");
  std::string back;
  vz::fuzz::Require(vz::ReadRegistryFile(vz::fuzz::Scratch("written.rsf"), back) == vz::RegistryRead::Ok,
                    "a written registry cannot be read");
  return 0;
}
