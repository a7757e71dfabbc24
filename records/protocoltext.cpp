#include "records/protocoltext.h"

#include <cstdlib>
#include <cstring>

#include "platform/cp1251.h"
#include "platform/profile.h"

namespace vz {

std::array<char, kProtocolTextBytes> BuildProtocolText(const ProtocolFields& fields,
                                                       bool automaticSave) {
  std::array<char, kProtocolTextBytes> out{};
  for (int i = 0; i < kProtocolSlots; ++i) {
    std::string text = fields[static_cast<size_t>(i)];
    if (automaticSave && i == kProtocolTubeSlot) {
      long tube = std::strtol(text.c_str(), nullptr, 10);
      if (tube > 0) --tube;
      text = std::to_string(tube);
    }
    CopyToField(out.data() + static_cast<size_t>(i) * kProtocolSlotWidth, kProtocolSlotWidth, text);
  }
  return out;
}

ProtocolFields InitialProtocolFields(const ProfileFile& profile, const std::tm& now) {
  static const char* const kKeys[kProtocolSlots] = {
      "Predpr",     "Uchastok", "Obekt",   "Element",  "Ind4",         "BObozn",     "OborObozn",
      "OborNum",    "AObozn",   "AZavNum", "ObrazObozn", "ObrazNum",   "Operator",   nullptr,
      nullptr,      "BZavNum",  nullptr,   nullptr,    "OborSkorost", "Primemchan", "OborNomTrubi",
      "OborPartia", "OborPlavka", "OborNomProkata", "OborNomKontrola", nullptr};
  ProtocolFields f;
  for (int i = 0; i < kProtocolSlots; ++i)
    if (kKeys[i]) f[static_cast<size_t>(i)] = profile.GetString("PlanConfiguration", kKeys[i], "");
  char text[64];
  std::strftime(text, sizeof text, "%d.%m.%Y", &now);
  f[13] = text;
  std::strftime(text, sizeof text, "%H:%M:%S", &now);
  f[14] = text;
  return f;
}

ProtocolFormServices& ProtocolFormHooks() {
  static ProtocolFormServices services;
  return services;
}

}  // namespace vz
