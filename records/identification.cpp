/*
 * Builds file names for saved data from the fields of an edit form and keeps the registry text
 * that tells how often a name was used. Fields are turned into code page 1251 first, where one
 * character is one byte, so the character sets can be searched byte by byte; results go back to
 * UTF-8. The registry functions share no state but pass the registry along as a string. Count a
 * name with SequenceNumber before RegisterName adds it, or the ordinal comes out one too high.
 */
#include "records/identification.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/cp1251.h"
#include "settings/recordfile.h"

namespace vz {

namespace {

const std::string& UpperSet() {
  static const std::string set =
      Utf8ToCp1251("QWERTYUIOPASDFGHJKLZXCVBNMЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ");
  return set;
}
const std::string& PartySet() {
  static const std::string set = Utf8ToCp1251(
      "qwertyuiopasdfghjklzxcvbnmйцукенгшщзхъфывапролджэячсмитьбю1234567890!@#$%&*()+=-?№");
  return set;
}
const std::string& ControlSet() {
  static const std::string set = Utf8ToCp1251(
      "qwertyuiopasdfghjklzxcvbnmйцукенгшщзхъфывапролджэячсмитьбю1234567890!@#$%&*()_+=-?№");
  return set;
}

// The leading run of `text` (code page 1251) of characters in `set`.
std::string LeadingRun(const std::string& text, const std::string& set) {
  // Stops at the first character outside the set and drops the rest, even if valid ones follow:
  // "12a3" against the digits gives "12".
  size_t n = 0;
  while (n < text.size() && set.find(text[n]) != std::string::npos) ++n;
  return text.substr(0, n);
}

std::string Cp(const std::string& utf8) { return Utf8ToCp1251(utf8); }

}  // namespace

std::string IdentPrefix(const std::string& text) {
  std::string run = LeadingRun(Cp(text), UpperSet());
  // Cutting by bytes is correct only because the run is still code page 1251; in UTF-8 a Cyrillic
  // letter would be split.
  if (run.size() > 1) run.resize(1);
  return Cp1251ToUtf8(run);
}

std::string ComposeBaseName(const IdentFields& f) {
  const std::string digits = "1234567890";
  std::string control = LeadingRun(Cp(f.control), ControlSet());
  // Leaves one "_", at the end: "12" and "1_2" both become "12_", "12_" stays as it is, and an
  // empty control number gives "_".
  const size_t first = control.find('_');
  if (first == std::string::npos) {
    control += '_';
  } else if (first != control.size() - 1) {
    control.erase(std::remove(control.begin(), control.end(), '_'), control.end());
    control += '_';
  }
  std::string name = Cp(f.date) + Cp(IdentPrefix(f.pref1)) + LeadingRun(Cp(f.party), PartySet()) +
                     Cp(IdentPrefix(f.pref2)) + LeadingRun(Cp(f.tube), digits) +
                     Cp(IdentPrefix(f.pref3)) + control;
  // Blanks can come only from the date, the one part that passes no character set.
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return Cp1251ToUtf8(name);
}

int SequenceNumber(const std::string& registry, const std::string& baseName) {
  int n = 1;
  size_t start = 0;
  while (start < registry.size()) {
    size_t bar = registry.find('|', start);
    if (bar == std::string::npos) bar = registry.size();
    // Whole entries are compared, so a name that merely begins like another is not counted. For
    // "a_|b_|a_|" and "a_" the result is 3. A last entry without its bar counts too.
    if (std::string_view(registry).substr(start, bar - start) == baseName) ++n;
    start = bar + 1;
  }
  return n;
}

std::string TrimRegistryForDay(const std::string& registry, const std::string& today) {
  if (registry.empty()) return registry;
  // Six characters are meant, not six UTF-8 bytes, hence the detour through code page 1251. Only
  // the newest entry is looked at, since it stands first.
  const std::string head = Cp1251ToUtf8(Cp(registry).substr(0, 6));
  if (head == today) return registry;
  const size_t bar = registry.find('|');
  // The bar is kept, so that the next name can be put in front: "a|b|" becomes "a|".
  return bar == std::string::npos ? registry : registry.substr(0, bar + 1);
}

std::string RegisterName(const std::string& registry, const std::string& baseName) {
  return baseName + "|" + registry;
}

RegistryRead ReadRegistryFile(const std::filesystem::path& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return RegistryRead::Missing;
  struct stat st {};
  // A folder or a device is reported as Missing, just like a file that cannot be opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return RegistryRead::Missing;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxRegistryBytes) {
    ::close(fd);
    return RegistryRead::TooLarge;
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return RegistryRead::Missing;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    // Checked again while reading, because the file can grow after fstat gave its size.
    if (bytes.size() > kMaxRegistryBytes) {
      ::close(fd);
      return RegistryRead::TooLarge;
    }
  }
  ::close(fd);
  if (bytes.empty()) return RegistryRead::Empty;
  text = Cp1251ToUtf8(bytes);
  return RegistryRead::Ok;
}

const char* RegistryReadMessage(RegistryRead result) {
  switch (result) {
    case RegistryRead::Missing: return kRegistryMissingText;
    case RegistryRead::Empty: return kRegistryEmptyText;
    case RegistryRead::TooLarge: return kRegistryTooLargeText;
    case RegistryRead::Ok: break;
  }
  return "";
}

bool WriteRegistryFile(const std::filesystem::path& path, const std::string& text) {
  std::string bytes = Cp(text);
  if (bytes.size() > kMaxRegistryBytes) {
    // The oldest entries go first, at an entry's end.
    size_t cut = bytes.rfind('|', kMaxRegistryBytes - 1);
    // The search began at the last permitted byte, so the text with its closing bar fits the
    // limit. Without a bar in that range nothing is kept.
    bytes.resize(cut == std::string::npos ? 0 : cut + 1);
  }
  std::string error;
  return WriteFileAtomically(path, bytes.data(), bytes.size(), error);
}

}  // namespace vz
