/*
 * Carries the description of an inspection between three forms: the pages' UTF-8 texts, the
 * fixed-width record, and the profile section or plan file. Saving goes from page values through
 * GatherPlan into a record and on to SavePlanToProfile or WritePlnFile; loading goes through
 * ReadPlnFile and SetPlan, or straight from the profile into page values. Texts enter and leave a
 * record through SetPlanText and PlanText, which apply the code page and the field width. The
 * numbering mode and the packet have no place in the record, so they travel only between page
 * values and profile.
 */
#include "records/planrecord.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/cp1251.h"
#include "platform/profile.h"
#include "records/storabletext.h"
#include "records/tubenumbering.h"
#include "settings/recordfile.h"

// The templates in the header only add the array's width; converting here keeps the code page
// header out of everything that includes the record.
std::string PlanTextOf(const char* field, size_t width) { return vz::FieldToUtf8(field, width); }

void SetPlanTextOf(char* field, size_t width, const std::string& utf8) {
  vz::CopyToField(field, width, utf8);
}

// The record is input as well as output: Pref entries from index 3 on are read back from it, so it
// must be initialised, by EmptyPlanRecord or an earlier load, before this call.
void GatherPlan(const PlanValues& v, PlanRecord& r) {
  const PredpriyatieValues& g = v.general;
  const OborudValues& o = v.object;
  const PrimechValues& n = v.notes;
  SetPlanText(r.Predpr, g.Predpr);
  SetPlanText(r.Uchastok, g.Uchastok);
  SetPlanText(r.Obekt, g.Obekt);
  SetPlanText(r.Element, g.Element);
  SetPlanText(r.Ind1, g.Ind1);
  SetPlanText(r.Ind2, g.Ind2);
  SetPlanText(r.Ind3, g.Ind3);
  SetPlanText(r.Ind4, g.Ind4);
  SetPlanText(r.Pref[0], g.Pref1);
  SetPlanText(r.Pref[1], g.Pref2);
  SetPlanText(r.Pref[2], g.Pref3);
  // The entries nothing sets keep their text; what follows a terminator is
  // cleared, as in every other field.
  for (int i = 3; i < kPlanPrefCount; ++i) SetPlanText(r.Pref[i], PlanText(r.Pref[i]));
  // These bytes sit at offsets 830 and 831, between the 30 bytes of Pref and the next text, and
  // belong to no text that would clear them.
  r.Reserved[0] = r.Reserved[1] = 0;
  SetPlanText(r.OborObozn, n.OborObozn);
  SetPlanText(r.OborNum, o.OborNum);
  SetPlanText(r.ObrazObozn, o.ObrazObozn);
  SetPlanText(r.ObrazNum, n.ObrazNum);
  SetPlanText(r.ATip, g.ATip);
  SetPlanText(r.AObozn, o.AObozn);
  SetPlanText(r.AZavNum, o.AZavNum);
  SetPlanText(r.BTip, g.BTip);
  SetPlanText(r.BObozn, n.BObozn);
  SetPlanText(r.BZavNum, n.BZavNum);
  SetPlanText(r.OborSkorost, o.OborSkorost);
  r.OborNomTrubi = o.OborNomTrubi;
  SetPlanText(r.OborPartia, o.OborPartia);
  SetPlanText(r.OborPlavka, o.OborPlavka);
  SetPlanText(r.OborNomProkata, o.OborNomProkata);
  SetPlanText(r.OborNomKontrola, o.OborNomKontrola);
  r.SpeedCheck = o.SpeedCheck;
  SetPlanText(r.Speed, o.Speed);
  SetPlanText(r.Operator, g.Operator);
  SetPlanText(r.Primemchan, n.Primemchan);
}

void SetPlan(const PlanRecord& r, PlanValues& v) {
  PredpriyatieValues& g = v.general;
  OborudValues& o = v.object;
  PrimechValues& n = v.notes;
  g.Predpr = PlanText(r.Predpr);
  g.Uchastok = PlanText(r.Uchastok);
  g.Obekt = PlanText(r.Obekt);
  g.Element = PlanText(r.Element);
  g.Ind1 = PlanText(r.Ind1);
  g.Ind2 = PlanText(r.Ind2);
  g.Ind3 = PlanText(r.Ind3);
  g.Ind4 = PlanText(r.Ind4);
  g.Pref1 = PlanText(r.Pref[0]);
  g.Pref2 = PlanText(r.Pref[1]);
  g.Pref3 = PlanText(r.Pref[2]);
  n.OborObozn = PlanText(r.OborObozn);
  o.OborNum = PlanText(r.OborNum);
  o.ObrazObozn = PlanText(r.ObrazObozn);
  n.ObrazNum = PlanText(r.ObrazNum);
  g.ATip = PlanText(r.ATip);
  o.AObozn = PlanText(r.AObozn);
  o.AZavNum = PlanText(r.AZavNum);
  g.BTip = PlanText(r.BTip);
  n.BObozn = PlanText(r.BObozn);
  n.BZavNum = PlanText(r.BZavNum);
  o.OborSkorost = PlanText(r.OborSkorost);
  // A record from a file can hold any 32-bit number here, so it is bounded before it reaches the
  // page: -5 becomes 0 and 1200000 becomes 999999.
  o.OborNomTrubi = std::clamp<int32_t>(r.OborNomTrubi, 0, vz::kMaxTubeNumber);
  o.OborPartia = PlanText(r.OborPartia);
  o.OborPlavka = PlanText(r.OborPlavka);
  o.OborNomProkata = PlanText(r.OborNomProkata);
  o.OborNomKontrola = PlanText(r.OborNomKontrola);
  o.SpeedCheck = r.SpeedCheck;
  o.Speed = PlanText(r.Speed);
  g.Operator = PlanText(r.Operator);
  n.Primemchan = PlanText(r.Primemchan);
}

namespace {

// Every text field of the record, by offset and width.
struct TextField {
  size_t offset, width;
};
// Repeats the layout asserted in the header and must change with it. The ten Pref entries, 800 to
// 827, are listed singly because each has its own terminator. The integers at 1932 and 2336 are
// left out on purpose: a tube number of 256 is stored as 00 01 00 00, and treating it as text
// would wipe it to 0.
constexpr TextField kTextFields[] = {
    {0, 100},    {100, 100},  {200, 100},  {300, 100},  {400, 100},  {500, 100},  {600, 100},
    {700, 100},  {800, 3},    {803, 3},    {806, 3},    {809, 3},    {812, 3},    {815, 3},
    {818, 3},    {821, 3},    {824, 3},    {827, 3},    {832, 100},  {932, 100},  {1032, 100},
    {1132, 100}, {1232, 100}, {1332, 100}, {1432, 100}, {1532, 100}, {1632, 100}, {1732, 100},
    {1832, 100}, {1936, 100}, {2036, 100}, {2136, 100}, {2236, 100}, {2340, 100}, {2440, 100},
    {2540, 1000},
};

// Saving and loading both build keys here, so they agree. Three digits are a minimum: 7 gives
// "Packet007", 1000 gives "Packet1000".
std::string PacketKey(int i) {
  char key[32];
  std::snprintf(key, sizeof key, "Packet%03d", i);
  return key;
}

// The packet's count ("Packet") and its entries ("Packet%03d").
void WritePacket(const std::vector<std::string>& packet, vz::ProfileFile& profile) {
  const int count = static_cast<int>(packet.size());
  // The count bounds what a load reads. When a packet shrinks from 5 entries to 4, "Packet004" is
  // not touched here, but the loader stops before it.
  profile.WriteInt(kPlanSection, "Packet", count);
  for (int i = 0; i < count; ++i) profile.WriteString(kPlanSection, PacketKey(i), packet[static_cast<size_t>(i)]);
}

}  // namespace

bool SavePlanToProfile(const PlanRecord& r, const OborudValues& numbering,
                       vz::ProfileFile& profile) {
  const char* s = kPlanSection;
  profile.BeginBatch();
  // Takes the field as a reference to an array, so PlanText still knows its width; a plain pointer
  // would lose it. Since the texts come from the record, the profile gets them already cut to
  // their fields.
  auto text = [&](const char* key, const auto& field) {
    profile.WriteString(s, key, PlanText(field));
  };
  text("OborNum", r.OborNum);
  text("OborObozn", r.OborObozn);
  text("ObrazNum", r.ObrazNum);
  text("ObrazObozn", r.ObrazObozn);
  text("AObozn", r.AObozn);
  text("ATip", r.ATip);
  text("AZavNum", r.AZavNum);
  text("BTip", r.BTip);
  text("OborSkorost", r.OborSkorost);
  profile.WriteInt(s, "OborNomTrubi", r.OborNomTrubi);
  text("OborPartia", r.OborPartia);
  text("OborPlavka", r.OborPlavka);
  text("OborNomProkata", r.OborNomProkata);
  text("OborNomKontrola", r.OborNomKontrola);
  profile.WriteInt(s, "SpeedCheck", r.SpeedCheck);
  text("Speed", r.Speed);
  profile.WriteInt(s, "PacketMode", numbering.NumberingMode);
  WritePacket(numbering.Packet, profile);
  text("Element", r.Element);
  text("Obekt", r.Obekt);
  text("Predpr", r.Predpr);
  text("Uchastok", r.Uchastok);
  text("Ind1", r.Ind1);
  text("Ind2", r.Ind2);
  text("Ind3", r.Ind3);
  text("Ind4", r.Ind4);
  text("Pref1", r.Pref[0]);
  text("Pref2", r.Pref[1]);
  text("Pref3", r.Pref[2]);
  text("BZavNum", r.BZavNum);
  text("Operator", r.Operator);
  text("Primemchan", r.Primemchan);
  text("BObozn", r.BObozn);
  // The single writes are not checked one by one; the end of the batch gives the result for all of
  // them.
  return profile.EndBatch();
}

bool SavePacketStepToProfile(const OborudValues& numbering, vz::ProfileFile& profile) {
  const char* s = kPlanSection;
  // A scratch record: passing the control number through its 100-byte field cuts it exactly as a
  // full save would, so both ways of saving store the same text.
  PlanRecord cut = EmptyPlanRecord();
  SetPlanText(cut.OborNomKontrola, numbering.OborNomKontrola);
  profile.BeginBatch();
  profile.WriteInt(s, "OborNomTrubi", numbering.OborNomTrubi);
  profile.WriteString(s, "OborNomKontrola", PlanText(cut.OborNomKontrola));
  WritePacket(numbering.Packet, profile);
  return profile.EndBatch();
}

std::string UnstorablePlanText(const PlanValues& v) {
  const PredpriyatieValues& g = v.general;
  const OborudValues& o = v.object;
  const PrimechValues& n = v.notes;
  // Pointers avoid copying the texts; they stay valid because the page values outlive the loop.
  // The row order decides which refusal is returned when several texts fail.
  const std::pair<const char*, const std::string*> texts[] = {
      // "Общие"
      {"Предприятие", &g.Predpr}, {"Цех", &g.Obekt}, {"Участок", &g.Uchastok}, {"Смена", &g.Element},
      {"Наладчик", &g.Ind4}, {"Оператор", &g.Operator}, {"Дата", &g.ATip}, {"Время", &g.BTip},
      // "Объект"
      {"Тип трубы", &o.AObozn}, {"Марка стали", &o.OborNum}, {"Диаметр трубы", &o.AZavNum},
      {"Толщина стенки", &o.OborSkorost}, {"Длина трубы", &o.ObrazObozn},
      {"Расчет длины по скорости", &o.Speed}, {"Партия", &o.OborPartia}, {"Плавка", &o.OborPlavka},
      {"№ проката", &o.OborNomProkata}, {"№ контроля", &o.OborNomKontrola},
      // "Прочее"
      {"НД", &n.OborObozn}, {"СОП", &n.ObrazNum}, {"Группа прочности", &n.BObozn},
      {"Допуск по дефектам", &n.Primemchan}, {"Имя файла", &n.BZavNum},
  };
  for (const auto& [label, text] : texts) {
    const std::string message = vz::UnstorableTextMessage(label, *text);
    if (!message.empty()) return message;
  }
  // Packet entries share one label and come last, so one is reported only when every text in the
  // table has passed.
  for (const std::string& entry : o.Packet) {
    const std::string message = vz::UnstorableTextMessage("Список труба/контроль", entry);
    if (!message.empty()) return message;
  }
  return {};
}

void LoadPlanFromProfile(const vz::ProfileFile& profile, PlanValues& v, bool noLengthMeasuredYet) {
  const char* s = kPlanSection;
  PredpriyatieValues& g = v.general;
  OborudValues& o = v.object;
  PrimechValues& n = v.notes;
  auto text = [&](const char* key) { return profile.GetString(s, key, ""); };
  o.OborNum = text("OborNum");
  n.OborObozn = text("OborObozn");
  n.ObrazNum = text("ObrazNum");
  o.AObozn = text("AObozn");
  g.ATip = text("ATip");
  o.AZavNum = text("AZavNum");
  g.BTip = text("BTip");
  o.OborSkorost = text("OborSkorost");
  // Must be read before the length, which depends on it. With the switch at 1 and no length
  // measured yet, a stored "11.8" loads as "0"; otherwise it loads as "11.8".
  o.SpeedCheck = profile.GetInt(s, "SpeedCheck", 0);
  o.Speed = text("Speed");
  o.ObrazObozn = (noLengthMeasuredYet && o.SpeedCheck != 0) ? "0" : text("ObrazObozn");
  o.OborNomTrubi = std::clamp<int32_t>(profile.GetInt(s, "OborNomTrubi", 0), 0, vz::kMaxTubeNumber);
  o.OborPartia = text("OborPartia");
  o.OborPlavka = text("OborPlavka");
  o.OborNomProkata = text("OborNomProkata");
  o.OborNomKontrola = text("OborNomKontrola");
  const int mode = profile.GetInt(s, "PacketMode", 0);
  // The range is tested before narrowing to a byte, since 257 would otherwise turn into 1 and pass
  // for packet mode. Anything outside 0 to 2 becomes sequential.
  o.NumberingMode = static_cast<uint8_t>(mode >= 0 && mode <= 2 ? mode : 0);
  int count = profile.GetInt(s, "Packet", 0);
  if (count < 0) count = 0;
  if (count > 100000) count = 100000;  // a hand-edited count cannot exhaust memory
  // Replaces the old packet altogether. An entry whose key is absent stays in place as an empty
  // text, so the later ones keep their positions.
  o.Packet.assign(static_cast<size_t>(count), std::string());
  for (int i = 0; i < count; ++i) o.Packet[static_cast<size_t>(i)] = text(PacketKey(i).c_str());
  g.Element = text("Element");
  g.Obekt = text("Obekt");
  g.Predpr = text("Predpr");
  g.Uchastok = text("Uchastok");
  g.Ind1 = text("Ind1");
  g.Ind2 = text("Ind2");
  g.Ind3 = text("Ind3");
  g.Ind4 = text("Ind4");
  g.Pref1 = text("Pref1");
  g.Pref2 = text("Pref2");
  g.Pref3 = text("Pref3");
  n.BZavNum = text("BZavNum");
  g.Operator = text("Operator");
  n.Primemchan = text("Primemchan");
  n.BObozn = text("BObozn");
}

void ClearUnusedPlanBytes(PlanRecord& record) {
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  for (const TextField& f : kTextFields) {
    // Stops at the terminator or at the field's width. A Pref entry holding 'A', 0, 'x' gives 1,
    // and the last two bytes are cleared; a text filling its whole field gives the width, and
    // nothing is cleared.
    size_t n = 0;
    while (n < f.width && bytes[f.offset + n] != 0) ++n;
    std::memset(bytes + f.offset + n, 0, f.width - n);
  }
  record.Reserved[0] = record.Reserved[1] = 0;
}

bool WritePlnFile(const std::filesystem::path& path, const PlanRecord& record, std::string& error) {
  // Cleaning a copy leaves the caller's record as it was and keeps leftover bytes behind the
  // terminators out of the file.
  PlanRecord clean = record;
  ClearUnusedPlanBytes(clean);
  return vz::WriteFileAtomically(path, &clean, sizeof clean, error);
}

bool ReadPlnFile(const std::filesystem::path& path, PlanRecord& record, std::string& error) {
  // A failed read can only spoil this local. The contents are not checked here: SetPlan bounds the
  // tube number, and PlanText stops at the field's width.
  PlanRecord read;
  if (!vz::ReadExactFile(path, &read, sizeof read, error)) return false;
  record = read;
  return true;
}
