#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/cp1251.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/safefile.h"

namespace fs = std::filesystem;

namespace vz {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

// Lower case of a code page 1251 byte (Latin and Cyrillic letters).
unsigned char Lower1251(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x80: return 0x90;  // Ђ
    case 0x81: return 0x83;  // Ѓ
    case 0x8A: return 0x9A;  // Љ
    case 0x8C: return 0x9C;  // Њ
    case 0x8D: return 0x9D;  // Ќ
    case 0x8E: return 0x9E;  // Ћ
    case 0x8F: return 0x9F;  // Џ
    case 0xA1: return 0xA2;  // Ў
    case 0xA3: return 0xBC;  // Ј
    case 0xA5: return 0xB4;  // Ґ
    case 0xA8: return 0xB8;  // Ё
    case 0xAA: return 0xBA;  // Є
    case 0xAF: return 0xBF;  // Ї
    case 0xB2: return 0xB3;  // І
    case 0xBD: return 0xBE;  // Ѕ
    default: return c;
  }
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower1251(static_cast<unsigned char>(a[i])) != Lower1251(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// A section header "[name]": true and the trimmed name.
bool SectionOf(std::string_view line, std::string_view& name) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return false;
  line.remove_prefix(1);
  const size_t close = line.find(']');
  name = Trim(close == std::string_view::npos ? line : line.substr(0, close));
  return true;
}

// A key line "name=value": true, the trimmed name and the trimmed value.
// Comments (";") and blank lines are no keys; a line without "=" is a key
// without a value.
bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value) {
  line = Trim(line);
  if (line.empty() || line.front() == ';' || line.front() == '[') return false;
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    key = line;
    value = {};
  } else {
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
  }
  return true;
}

std::string_view DropQuotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Line range [begin, end) of the first section of that name (end excludes
// the next header); begin is the header's index. npos when absent.
struct SectionRange {
  size_t header = std::string::npos;
  size_t end = 0;
};

SectionRange FindSection(const std::vector<std::string>& lines, std::string_view section) {
  SectionRange r;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (!SectionOf(lines[i], name)) continue;
    if (r.header != std::string::npos) {
      r.end = i;
      return r;
    }
    if (SameName(name, section)) r.header = i;
  }
  r.end = lines.size();
  return r;
}

size_t FindKey(const std::vector<std::string>& lines, const SectionRange& r, std::string_view key) {
  if (r.header == std::string::npos) return std::string::npos;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    std::string_view k, v;
    if (KeyOf(lines[i], k, v) && SameName(k, key)) return i;
  }
  return std::string::npos;
}

// The integer of a profile text: optional blanks, sign, leading digits;
// clamped to the int range; 0 without digits. `used` is false without digits.
int LeadingInt(std::string_view text, bool* used = nullptr) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    any = true;
    if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (text[i] - '0');
    ++i;
  }
  if (used) *used = any;
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<int>(v);
}

std::string OneLine(std::string_view value) {
  std::string s(value);
  for (char& c : s) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return s;
}

std::string FileStamp(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "absent";
  std::ostringstream o;
  o << st.st_dev << ':' << st.st_ino << ':' << st.st_size << ':' << st.st_mtim.tv_sec << '.'
    << st.st_mtim.tv_nsec;
  return o.str();
}

}  // namespace

ProfileFile::ProfileFile(fs::path path) : path_(std::move(path)) {}

class ProfileFile::RefusalNotice {
 public:
  explicit RefusalNotice(const ProfileFile& file) : file_(file) {}
  ~RefusalNotice() {
    if (!file_.refusalPending_.exchange(false)) return;
    uintmax_t bytes = 0;
    {
      std::lock_guard lock(file_.mutex_);
      bytes = file_.oversizedBytes_;
    }
    ShowMessage("Файл настроек " + file_.path_.string() + " слишком велик (" + std::to_string(bytes) +
                    " байт, допускается не более " + std::to_string(kMaxProfileBytes / (1024 * 1024)) +
                    " МБ) и не прочитан. Программа работает с настройками по умолчанию; файл не изменён.",
                MsgIcon::Exclamation);
  }
  RefusalNotice(const RefusalNotice&) = delete;
  RefusalNotice& operator=(const RefusalNotice&) = delete;

 private:
  const ProfileFile& file_;
};

const std::vector<std::string>& ProfileFile::LinesLocked() const {
  if (batchDepth_ > 0) return lines_;  // the batch's image is the truth
  const std::string stamp = FileStamp(path_);
  if (stamp == stamp_) return lines_;
  lines_.clear();
  stamp_ = stamp;
  struct stat st {};
  oversized_ = ::stat(path_.c_str(), &st) == 0 && static_cast<uintmax_t>(st.st_size) > kMaxProfileBytes;
  if (oversized_) {
    oversizedBytes_ = static_cast<uintmax_t>(st.st_size);
    if (refusedStamp_ != stamp) refusalPending_ = true;  // once for each version of the file
    refusedStamp_ = stamp;
    return lines_;
  }
  std::ifstream in(path_, std::ios::binary);
  // At most the bound is read, even when the file grew since it was measured.
  std::string line;
  uintmax_t read = 0;
  while (read <= kMaxProfileBytes && std::getline(in, line)) {
    read += line.size() + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(line);
  }
  return lines_;
}

bool ProfileFile::SaveLocked(const std::vector<std::string>& lines) {
  if (batchDepth_ > 0) {
    lines_ = lines;
    batchDirty_ = true;
    return true;
  }
  if (oversized_) return false;  // the refused file stays as it is
  const fs::path dir = path_.parent_path();
  if (!dir.empty() && !MakePrivateDirs(dir)) return false;
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  std::string tmpl = path_.string() + ".XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return false;
  ::fchmod(fd, ReplacementMode(path_));  // the replaced file's mode, 0600 for a new one
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmpl.c_str(), path_.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(tmpl.c_str());
    return false;
  }
  lines_ = lines;
  stamp_ = FileStamp(path_);
  return true;
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view def) const {
  const std::string s = Utf8ToCp1251(Trim(section));
  const std::string k = Utf8ToCp1251(Trim(key));
  RefusalNotice notice(*this);
  std::lock_guard lock(mutex_);
  const auto& lines = LinesLocked();
  const size_t at = FindKey(lines, FindSection(lines, s), k);
  if (at == std::string::npos) return std::string(def);
  std::string_view name, value;
  KeyOf(lines[at], name, value);
  return Cp1251ToUtf8(DropQuotes(value));
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int def) const {
  if (!HasKey(section, key)) return def;
  const std::string v = GetString(section, key);
  if (Trim(v).empty()) return def;
  return LeadingInt(v);
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
  const std::string s = Utf8ToCp1251(Trim(section));
  const std::string k = Utf8ToCp1251(Trim(key));
  RefusalNotice notice(*this);
  std::lock_guard lock(mutex_);
  const auto& lines = LinesLocked();
  return FindKey(lines, FindSection(lines, s), k) != std::string::npos;
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  const std::string s = Utf8ToCp1251(Trim(section));
  const std::string k = Utf8ToCp1251(Trim(key));
  if (s.empty() || k.empty()) return false;
  const std::string v = Utf8ToCp1251(OneLine(value));
  RefusalNotice notice(*this);
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines = LinesLocked();
  const SectionRange r = FindSection(lines, s);
  if (r.header == std::string::npos) {
    lines.push_back("[" + s + "]");
    lines.push_back(k + "=" + v);
  } else if (const size_t at = FindKey(lines, r, k); at != std::string::npos) {
    std::string_view name, old;
    KeyOf(lines[at], name, old);
    lines[at] = std::string(name) + "=" + v;
  } else {
    // After the section's last key or comment, before trailing blank lines.
    size_t insert = r.end;
    while (insert > r.header + 1 && Trim(lines[insert - 1]).empty()) --insert;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), k + "=" + v);
  }
  return SaveLocked(lines);
}

void ProfileFile::BeginBatch() {
  RefusalNotice notice(*this);
  std::lock_guard lock(mutex_);
  if (batchDepth_ == 0) {
    LinesLocked();  // start from the file as it is now
    batchDirty_ = false;
  }
  ++batchDepth_;
}

bool ProfileFile::EndBatch() {
  RefusalNotice notice(*this);
  std::lock_guard lock(mutex_);
  if (batchDepth_ == 0 || --batchDepth_ > 0 || !batchDirty_) return true;
  batchDirty_ = false;
  const std::vector<std::string> lines = lines_;
  if (SaveLocked(lines)) return true;
  stamp_.clear();  // read the file as it is on disk again
  return false;
}

bool ProfileFile::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool ProfileFile::Remove(std::string_view section, std::string_view key) {
  const std::string s = Utf8ToCp1251(Trim(section));
  const std::string k = Utf8ToCp1251(Trim(key));
  RefusalNotice notice(*this);
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines = LinesLocked();
  const SectionRange r = FindSection(lines, s);
  if (r.header == std::string::npos) return true;
  if (k.empty()) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(r.header),
                lines.begin() + static_cast<std::ptrdiff_t>(r.end));
  } else {
    const size_t at = FindKey(lines, r, k);
    if (at == std::string::npos) return true;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return SaveLocked(lines);
}

std::string ProfileFile::FormatIntList(const std::vector<int>& values) {
  std::string out;
  for (int v : values) {
    out += std::to_string(v);
    out += ',';
  }
  return out;
}

std::vector<int> ProfileFile::ParseIntList(std::string_view text, size_t count, int def) {
  std::vector<int> out(count, def);
  for (size_t i = 0; i < count; ++i) {
    bool used = false;
    const int v = LeadingInt(text, &used);
    if (used) out[i] = v;
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

namespace {
std::mutex g_profilesMutex;
std::unique_ptr<ProfileFile> g_app;
std::unique_ptr<ProfileFile> g_win;
}  // namespace

ProfileFile& AppProfile() {
  std::lock_guard lock(g_profilesMutex);
  if (!g_app) g_app = std::make_unique<ProfileFile>(ProfilePath());
  return *g_app;
}

ProfileFile& WinIni() {
  std::lock_guard lock(g_profilesMutex);
  if (!g_win) g_win = std::make_unique<ProfileFile>(WinIniPath());
  return *g_win;
}

void ResetProfilesForTests() {
  std::lock_guard lock(g_profilesMutex);
  g_app.reset();
  g_win.reset();
}

std::string FormatProfileRect(const Rect& rect) {
  return ProfileFile::FormatIntList({rect.left, rect.top, rect.right, rect.bottom});
}

std::optional<Rect> ParseProfileRect(std::string_view text) {
  // Up to four scans: each counts 1 for a number, 0 for none and -1 for an
  // empty remainder; the scan moves on after the next comma and stops when
  // there is none. Exactly four counted numbers make the rectangle.
  int32_t values[4] = {0, 0, 0, 0};
  int count = 0;
  for (int i = 0; i < 4; ++i) {
    size_t lead = 0;
    while (lead < text.size() && IsBlank(text[lead])) ++lead;
    if (lead == text.size()) {
      count -= 1;
    } else {
      bool used = false;
      const int v = LeadingInt(text, &used);
      if (used) {
        values[i] = v;
        count += 1;
      }
    }
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (count != 4) return std::nullopt;
  return Rect{values[0], values[1], values[2], values[3]};
}

void WriteProfileRect(const Rect& rect, std::string_view section, std::string_view key) {
  AppProfile().WriteString(section, key, FormatProfileRect(rect));
}

void GetProfileRect(Rect& out, std::string_view section, std::string_view key, const Rect& def) {
  const std::optional<Rect> r = ParseProfileRect(AppProfile().GetString(section, key, ""));
  out = r ? *r : def;
}

}  // namespace vz
