/*
 * Checks a file header's hardware, configuration and display records in that order and returns the
 * text of the first fault, so later records go unexamined.
 */
#include "acquisition/vrnheader.h"

#include "settings/hardwareconfig.h"
#include "settings/sysconfigsheet.h"

std::string CheckHeaderHardware(const HardwareRecord& record) {
  HardwareRecord checked = record;
  // Cleared in a copy, so the word read from a file cannot sway the result and the caller's record
  // keeps it.
  checked.Configured = 0;
  return CheckHardwareRecord(checked);
}

std::string CheckVrnHeader(const VrnHeader& header) {
  std::string bad = CheckHeaderHardware(header.Hardware());
  if (!bad.empty()) return "недопустимые аппаратные параметры (" + bad + ")";
  bad = CheckSysConfiguration(header.Config());
  if (!bad.empty()) return "недопустимые значения настроек (" + bad + ")";
  bad = vz::CheckDisplayRecord(header.Display());
  if (!bad.empty()) return "недопустимые настройки разверток (" + bad + ")";
  return {};
}
