// The small texts the readers parse: "%d," lists (settings, display
// record, window rectangles), decimal numbers with a comma or a point, and
// code page 1251 texts and fixed-width fields.
#include <cmath>
#include <string_view>

#include "platform/cp1251.h"
#include "platform/numtext.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vz::fuzz::Init();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  int32_t values[17] = {};
  ParseProfileIntList(std::string(text), values, 17, sizeof(int32_t));
  CalibrationEntry entries[17] = {};
  ParseProfileIntList(std::string(text), &entries[0].sdvig, 17, sizeof(CalibrationEntry));
  vz::ProfileFile::ParseIntList(text, 50, -1);
  vz::ReadDisplayList(text, values, 16, 65280);
  const size_t half = size / 2;
  TraceFlags traces[16];
  vz::ReadTraceLists(text.substr(0, half), text.substr(half), traces, 16, 0);
  if (const auto rect = vz::ParseProfileRect(text)) {
    vz::FormatProfileRect(*rect);
    rect->Width();
    rect->Height();
  }

  const double prefix = vz::ParseDecimalPrefix(text);
  vz::FormatFixed(prefix, 3);
  vz::FormatProfileDouble(prefix);
  if (const auto v = vz::ParseDecimal(text)) {
    vz::fuzz::Require(std::isfinite(*v), "a decimal text read as a value that is not finite");
    vz::FormatFixed(*v, 1);
  }
  vz::ParseTypedNumber(text);

  // Code page 1251 both ways: what came from 1251 goes back unchanged (but
  // for 0x98, which the code page leaves unassigned and which reads as "?").
  const std::string utf8 = vz::Cp1251ToUtf8(text);
  if (text.find('\x98') == std::string_view::npos)
    vz::fuzz::Require(vz::Utf8ToCp1251(utf8) == text, "a code page 1251 text does not convert back");
  vz::Utf8ToCp1251(text);  // the bytes taken as UTF-8, valid or not
  char field[31];
  vz::CopyToField(field, text);
  vz::fuzz::Require(field[30] == '\0', "a field is not terminated");
  vz::FieldToUtf8(field);
  vz::FieldToUtf8(reinterpret_cast<const char*>(data), size);
  return 0;
}
