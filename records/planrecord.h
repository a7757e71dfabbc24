#pragma once
// The plan record: what describes an inspection wherever the program keeps
// or sends that description. It is a file format: the whole of a *.pln
// file, offset 16 of every *.vrn header, field by field in the *.cvrn
// header and in the profile section "PlanConfiguration", and the start of
// the database save record. Texts are code page 1251, zero-terminated inside
// their field; integers are 32-bit little-endian. Plain C++ (no Qt).
//
// Beside the record: the values of the planning sheet's pages, which hold
// the same data as the operator edits them (texts in UTF-8), and the
// operations that copy between the two, the profile and plan files.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace vz {
class ProfileFile;
}

static_assert(std::endian::native == std::endian::little);

inline constexpr size_t kPlanRecordSize = 3540;
inline constexpr size_t kPlanTextWidth = 100;
inline constexpr int kPlanPrefCount = 10;
inline constexpr size_t kPlanPrefWidth = 3;
inline constexpr size_t kPlanPrimemchanWidth = 1000;

struct PlanRecord {
  char Predpr[kPlanTextWidth];         // "Предприятие", enterprise
  char Uchastok[kPlanTextWidth];       // "Участок", section
  char Obekt[kPlanTextWidth];          // "Цех", shop
  char Element[kPlanTextWidth];        // "Смена", shift
  char Ind1[kPlanTextWidth];           // no visible use
  char Ind2[kPlanTextWidth];           // no visible use
  char Ind3[kPlanTextWidth];           // no visible use
  char Ind4[kPlanTextWidth];           // "Наладчик", adjuster
  char Pref[kPlanPrefCount][kPlanPrefWidth];  // entries 1..3: "Pref1".."Pref3"
  uint8_t Reserved[2];                 // no meaning, written as zeros
  char OborObozn[kPlanTextWidth];      // "НД", normative document
  char OborNum[kPlanTextWidth];        // "Марка стали", steel grade
  char ObrazObozn[kPlanTextWidth];     // "Длина трубы", tube length
  char ObrazNum[kPlanTextWidth];       // "СОП", standard sample
  char ATip[kPlanTextWidth];           // date the data were saved, "%d.%m.%Y"
  char AObozn[kPlanTextWidth];         // "Тип трубы", tube type
  char AZavNum[kPlanTextWidth];        // "Диаметр трубы", tube diameter
  char BTip[kPlanTextWidth];           // time the data were saved, "%H:%M:%S"
  char BObozn[kPlanTextWidth];         // "Группа прочности", strength group
  char BZavNum[kPlanTextWidth];        // "Имя файла", last saved data file
  char OborSkorost[kPlanTextWidth];    // "Толщина стенки", wall thickness
  int32_t OborNomTrubi;                // "№ трубы", tube number 0..999999
  char OborPartia[kPlanTextWidth];     // "Партия", party
  char OborPlavka[kPlanTextWidth];     // "Плавка", melt
  char OborNomProkata[kPlanTextWidth]; // "№ проката", rolling number
  char OborNomKontrola[kPlanTextWidth];  // "№ контроля", control number
  int32_t SpeedCheck;                  // 1: the length is computed from the speed
  char Speed[kPlanTextWidth];          // speed for the length, 0.1..2.0
  char Operator[kPlanTextWidth];       // "Оператор", operator
  char Primemchan[kPlanPrimemchanWidth];  // "Допуск по дефектам", defect tolerance
};

static_assert(sizeof(PlanRecord) == kPlanRecordSize);
static_assert(std::is_trivially_copyable_v<PlanRecord>);
static_assert(std::is_standard_layout_v<PlanRecord>);
static_assert(offsetof(PlanRecord, Predpr) == 0);
static_assert(offsetof(PlanRecord, Uchastok) == 100);
static_assert(offsetof(PlanRecord, Obekt) == 200);
static_assert(offsetof(PlanRecord, Element) == 300);
static_assert(offsetof(PlanRecord, Ind1) == 400);
static_assert(offsetof(PlanRecord, Ind2) == 500);
static_assert(offsetof(PlanRecord, Ind3) == 600);
static_assert(offsetof(PlanRecord, Ind4) == 700);
static_assert(offsetof(PlanRecord, Pref) == 800);
static_assert(offsetof(PlanRecord, Reserved) == 830);
static_assert(offsetof(PlanRecord, OborObozn) == 832);
static_assert(offsetof(PlanRecord, OborNum) == 932);
static_assert(offsetof(PlanRecord, ObrazObozn) == 1032);
static_assert(offsetof(PlanRecord, ObrazNum) == 1132);
static_assert(offsetof(PlanRecord, ATip) == 1232);
static_assert(offsetof(PlanRecord, AObozn) == 1332);
static_assert(offsetof(PlanRecord, AZavNum) == 1432);
static_assert(offsetof(PlanRecord, BTip) == 1532);
static_assert(offsetof(PlanRecord, BObozn) == 1632);
static_assert(offsetof(PlanRecord, BZavNum) == 1732);
static_assert(offsetof(PlanRecord, OborSkorost) == 1832);
static_assert(offsetof(PlanRecord, OborNomTrubi) == 1932);
static_assert(offsetof(PlanRecord, OborPartia) == 1936);
static_assert(offsetof(PlanRecord, OborPlavka) == 2036);
static_assert(offsetof(PlanRecord, OborNomProkata) == 2136);
static_assert(offsetof(PlanRecord, OborNomKontrola) == 2236);
static_assert(offsetof(PlanRecord, SpeedCheck) == 2336);
static_assert(offsetof(PlanRecord, Speed) == 2340);
static_assert(offsetof(PlanRecord, Operator) == 2440);
static_assert(offsetof(PlanRecord, Primemchan) == 2540);

// A record of empty texts and zeros.
inline PlanRecord EmptyPlanRecord() {
  PlanRecord r;
  static_assert(std::is_trivial_v<PlanRecord>);
  std::memset(&r, 0, sizeof r);
  return r;
}

// The record as bytes, for the file writers and readers.
inline uint8_t* PlanBytes(PlanRecord& r) { return reinterpret_cast<uint8_t*>(&r); }
inline const uint8_t* PlanBytes(const PlanRecord& r) { return reinterpret_cast<const uint8_t*>(&r); }

// Text fields of the record as UTF-8, and the rule for writing them: cut to
// the field's width less one byte of code page 1251, zero-terminated, the
// rest of the field zeroed.
template <size_t N>
std::string PlanText(const char (&field)[N]);
template <size_t N>
void SetPlanText(char (&field)[N], const std::string& utf8);
std::string PlanTextOf(const char* field, size_t width);
void SetPlanTextOf(char* field, size_t width, const std::string& utf8);
template <size_t N>
std::string PlanText(const char (&field)[N]) { return PlanTextOf(field, N); }
template <size_t N>
void SetPlanText(char (&field)[N], const std::string& utf8) { SetPlanTextOf(field, N, utf8); }

// Tube numbering modes of the page "Объект".
enum class NumberingMode : uint8_t { Sequential = 0, Packet = 1, Manual = 2 };

// The member values of the page "Общие" (CPredpriyatiePage).
struct PredpriyatieValues {
  std::string Element, Ind1, Ind2, Ind3, Ind4, Obekt, Predpr, Uchastok;
  std::string Pref1, Pref2, Pref3, Operator, ATip, BTip;
};

// The member values of the page "Объект" (COborudPage), with its numbering.
struct OborudValues {
  std::string AObozn, ObrazObozn = "10", AZavNum, OborNum, OborSkorost;
  int32_t OborNomTrubi = 0;
  std::string OborPartia, OborPlavka, OborNomProkata, OborNomKontrola, Speed = "1.0";
  int32_t SpeedCheck = 0;
  uint8_t NumberingMode = 0;         // NumberingMode: 0, 1 or 2
  std::vector<std::string> Packet;   // entries "%ld/%s": tube number, slash, control number
};

// The member values of the page "Прочее" (CPrimechPage).
struct PrimechValues {
  std::string Primemchan, BObozn, OborObozn, ObrazNum, BZavNum;
};

// All the planning sheet's page values.
struct PlanValues {
  PredpriyatieValues general;
  OborudValues object;
  PrimechValues notes;
};

// The record from the page values. Texts are cut to their fields; the
// reserved bytes become zero; Pref entries 4..10 keep what they held.
void GatherPlan(const PlanValues& values, PlanRecord& record);
// The page values from a record (each text up to its terminator or the
// field's end, the tube number within 0..999999). The numbering mode and
// the packet are left alone.
void SetPlan(const PlanRecord& record, PlanValues& values);

// Writes the section "PlanConfiguration" from the record and the numbering
// keys "PacketMode", "Packet", "Packet%03d" from the page values, as one
// write of the profile. False when the profile could not be written.
bool SavePlanToProfile(const PlanRecord& record, const OborudValues& numbering,
                       vz::ProfileFile& profile);
// A step of the numbering that took the packet's first entry: the numbers
// it took ("OborNomTrubi", "OborNomKontrola") and the packet that is left
// ("Packet", "Packet%03d"), nothing else of the section. False when the
// profile could not be written.
bool SavePacketStepToProfile(const OborudValues& numbering, vz::ProfileFile& profile);
// The refusal of the first page text, in the order of the pages, that holds
// a character code page 1251 lacks; empty when every text can be stored.
std::string UnstorablePlanText(const PlanValues& values);

// Reads the section into the page values (not into a record): texts default
// empty, integers 0, the tube number within 0..999999. With `noLengthMeasuredYet` (the board has not been
// started since start-up or the last hardware set-up) and "SpeedCheck" set,
// the length becomes "0".
void LoadPlanFromProfile(const vz::ProfileFile& profile, PlanValues& values,
                         bool noLengthMeasuredYet);

// Zeroes the reserved bytes and every byte after a text's terminator.
void ClearUnusedPlanBytes(PlanRecord& record);

// Plan files *.pln: exactly the 3540 bytes of the record. Writing goes
// through a temporary file and a rename; reading refuses any other size.
// False with a Russian text in `error`; `record` untouched on failure.
bool WritePlnFile(const std::filesystem::path& path, const PlanRecord& record, std::string& error);
bool ReadPlnFile(const std::filesystem::path& path, PlanRecord& record, std::string& error);

inline constexpr const char* kPlnFileFilter = "VERLUN Data Files (*.pln)|*.pln||";
inline constexpr const char* kPlanSection = "PlanConfiguration";
