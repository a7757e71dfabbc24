#pragma once
// Identification of saved data: the file name composed from the date, the
// three prefixes, the party, the tube and control numbers and an ordinal,
// and the file-name registry "reestfile.rsf" (entries "name|", the newest
// first). Texts are UTF-8 here; the registry file is code page 1251.
// Plain C++ (no Qt).
#include <cstddef>
#include <filesystem>
#include <string>

namespace vz {

inline constexpr const char* kRegistryFileName = "reestfile.rsf";
inline constexpr size_t kMaxRegistryBytes = 1u << 20;  // 1 MiB

inline constexpr const char* kRegistryMissingText =
    "Ошибка открытия реестра имен файлов.\nФайл не существует.";
inline constexpr const char* kRegistryEmptyText = "Файл реестра имен пуст";
inline constexpr const char* kRegistryTooLargeText =
    "Ошибка открытия реестра имен файлов.\nФайл слишком велик.";

// The texts of the edits that make up a name.
struct IdentFields {
  std::string date, pref1, pref2, pref3, party, tube, control, ordinal;
};

// The prefix as its edit keeps it: the leading run of capital letters
// (Latin and Cyrillic), cut to its first character.
std::string IdentPrefix(const std::string& text);
// The base name (without the ordinal): date, prefix 1, party, prefix 2,
// tube number, prefix 3, control number ending in exactly one "_", blanks
// removed.
std::string ComposeBaseName(const IdentFields& fields);
// 1 + the number of registry entries equal to the base name.
int SequenceNumber(const std::string& registry, const std::string& baseName);
// The daily trim: a registry whose first six characters are not today's
// date ("%d%m%y") keeps only its newest entry.
std::string TrimRegistryForDay(const std::string& registry, const std::string& today);
// The registry with a new newest entry.
std::string RegisterName(const std::string& registry, const std::string& baseName);

enum class RegistryRead { Ok, Missing, Empty, TooLarge };
// Reads the registry file; `text` is changed only on Ok.
RegistryRead ReadRegistryFile(const std::filesystem::path& path, std::string& text);
// The message for a failed read.
const char* RegistryReadMessage(RegistryRead result);
// Writes the registry whole through a temporary file and a rename. A text
// beyond 1 MiB loses its oldest entries first. False on failure.
bool WriteRegistryFile(const std::filesystem::path& path, const std::string& text);

}  // namespace vz
