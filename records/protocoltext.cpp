/*
 * Moves the texts of the protocol form between the form, the profile and the 2600-byte block of a
 * protocol file. One index order ties it together: label i, profile key i, field i and slot i
 * belong to the same field, so the tables change together. BuildProtocolText returns no failure,
 * so a caller that wants a refusal asks UnstorableProtocolText.
 */
#include "records/protocoltext.h"

#include <cstring>

#include "platform/cp1251.h"
#include "platform/profile.h"
#include "records/storabletext.h"

namespace vz {

std::array<char, kProtocolTextBytes> BuildProtocolText(const ProtocolFields& fields) {
  // Zeroed at the start, so bytes that the copies leave alone stay zero.
  std::array<char, kProtocolTextBytes> out{};
  // Slot i begins at byte i x 100: slot 20 at byte 2000.
  for (int i = 0; i < kProtocolSlots; ++i)
    CopyToField(out.data() + static_cast<size_t>(i) * kProtocolSlotWidth, kProtocolSlotWidth,
                fields[static_cast<size_t>(i)]);
  return out;
}

std::string ProtocolFieldLabel(int index) {
  static const char* const kLabels[kProtocolSlots] = {
      "Предприятие",   "Участок",   "Цех",         "Смена",           "Наладчик",
      "Группа прочности", "Норм. документация на трубы", "Марка стали", "Тип трубы",
      "Диаметр трубы", "Длина участка", "СОП",       "Оператор",        "Дата",
      "Время",         "Обозначение файла", "Всего", "Порог 1",       "Толщина стенки",
      "Допуск по дефектам", "№ трубы", "Партия",    "Плавка",          "№ проката",
      "№ контроля",    "Порог 2"};
  // An index outside 0 to 25 gives an empty label instead of a read past the table.
  return index >= 0 && index < kProtocolSlots ? kLabels[index] : std::string();
}

std::string UnstorableProtocolText(const ProtocolFields& fields) {
  for (int i = 0; i < kProtocolSlots; ++i) {
    const std::string message = UnstorableTextMessage(ProtocolFieldLabel(i), fields[static_cast<size_t>(i)]);
    if (!message.empty()) return message;
  }
  return {};
}

ProtocolFields InitialProtocolFields(const ProfileFile& profile, const std::tm& now) {
  static const char* const kKeys[kProtocolSlots] = {
      "Predpr",     "Uchastok", "Obekt",   "Element",  "Ind4",         "BObozn",     "OborObozn",
      "OborNum",    "AObozn",   "AZavNum", "ObrazObozn", "ObrazNum",   "Operator",   nullptr,
      nullptr,      "BZavNum",  nullptr,   nullptr,    "OborSkorost", "Primemchan", "OborNomTrubi",
      "OborPartia", "OborPlavka", "OborNomProkata", "OborNomKontrola", nullptr};
  ProtocolFields f;
  // A null key leaves its field empty. Fields 13 and 14 get the date and time below; 16, 17 and 25
  // stay empty.
  for (int i = 0; i < kProtocolSlots; ++i)
    if (kKeys[i]) f[static_cast<size_t>(i)] = profile.GetString("PlanConfiguration", kKeys[i], "");
  char text[64];
  std::strftime(text, sizeof text, "%d.%m.%Y", &now);
  f[13] = text;
  std::strftime(text, sizeof text, "%H:%M:%S", &now);
  f[14] = text;
  return f;
}

// One instance, made at the first call and shared by its callers, so functions set through this
// reference are seen everywhere.
ProtocolFormServices& ProtocolFormHooks() {
  static ProtocolFormServices services;
  return services;
}

}  // namespace vz
