#pragma once
// The records that the two database saves build and hand to the database
// layer: DbResultRecord for the results database ("Сохранить в базу
// данных..."), DbCompResultRecord for the autosave database (an autosave
// series at "Стоп"). Plain C++ (no Qt).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "records/planrecord.h"
#include "settings/hardwarerecord.h"
#include "settings/sysconfiguration.h"

struct DbResultRecord {
  PlanRecord plan{};
  HardwareRecord hardware{};
  SysConfiguration config{};
  int32_t scale = 1;            // the main frame's scale of the range, 1..1000
  int32_t level1 = 0;           // defects at threshold 1
  int32_t level2 = 0;           // defects at threshold 2
  std::vector<int16_t> data;    // processed frames (X, Y, time stamp per channel); read by no table
  int32_t frames = 0;           // frames of those data
  std::string fileName;         // the *.fdr file that holds them (UTF-8)
  std::tm time{};               // local time of the save, to the second
};

struct DbCompResultRecord {
  PlanRecord plan{};
  HardwareRecord hardware{};
  uint8_t reserved[4] = {};
  SysConfiguration config{};
  int32_t scale = 1;            // as in DbResultRecord
  int32_t level1 = 0;           // summed over the parts of the series
  int32_t level2 = 0;
  int32_t firstPartRow = 0;     // DEFECT_FULL row of the series' first part
  int32_t partCount = 0;        // parts entered
  std::tm time{};               // local time of the save
};

namespace vz {

// What the tables that both databases have (OPERATOR, TUBE, ECP, SYSCONF,
// POROGI) read of either record.
struct DbSaveValues {
  const PlanRecord* plan = nullptr;
  const HardwareRecord* hardware = nullptr;
  const PorogiConfiguration* porogi = nullptr;
  int32_t scale = 1;
  std::tm time{};
};

DbSaveValues SaveValuesOf(const DbResultRecord& record);
DbSaveValues SaveValuesOf(const DbCompResultRecord& record);

// A plan text field as its code page 1251 bytes up to the terminator.
std::string PlanText(const char* field, size_t width);
template <size_t N>
std::string PlanText(const char (&field)[N]) { return PlanText(field, N); }

// "Read as an integer": leading blanks, an optional sign and the digits
// after it; 0 when there are none or the number does not fit.
int32_t ReadPlanInteger(std::string_view text);
// "Read as a decimal number": the same with a decimal comma or point and an
// exponent; 0 when there is none or the number does not fit.
double ReadPlanDecimal(std::string_view text);

// "YYYY-MM-DD" and "YYYY-MM-DD hh:mm:ss" of a local time.
std::string DbDateText(const std::tm& time);
std::string DbDateTimeText(const std::tm& time);

}  // namespace vz
