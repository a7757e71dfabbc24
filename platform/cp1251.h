#pragma once
// Code page 1251: the encoding of every text the program stores (records,
// files, profile, database connection). In memory text is UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace vz {

// UTF-8 to code page 1251; a character that code page 1251 lacks becomes '?'.
std::string Utf8ToCp1251(std::string_view utf8);
// Code page 1251 to UTF-8; the one unassigned byte (0x98) becomes "?".
std::string Cp1251ToUtf8(std::string_view cp1251);
// The first character of a UTF-8 text that code page 1251 lacks (as UTF-8),
// or an empty text when every character can be stored.
std::string FirstCharacterOutsideCp1251(std::string_view utf8);

// Copies a UTF-8 text into a fixed-width code page 1251 field: cut to
// width - 1 bytes, zero-terminated, the rest of the field zeroed.
void CopyToField(char* field, size_t width, std::string_view utf8);
// Reads a zero-terminated (or full-width) code page 1251 field as UTF-8.
std::string FieldToUtf8(const char* field, size_t width);

template <size_t N>
void CopyToField(char (&field)[N], std::string_view utf8) { CopyToField(field, N, utf8); }
template <size_t N>
std::string FieldToUtf8(const char (&field)[N]) { return FieldToUtf8(field, N); }

}  // namespace vz
