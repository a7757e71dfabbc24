#include "platform/profile.h"

#include "platform/syserror.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <unordered_map>
#include <utility>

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

constexpr uint32_t kNone = UINT32_MAX;

// How a line ends in the file.
enum LineEnd : uint32_t { kNoEnd = 0, kLf = 1, kCrLf = 2 };

std::string_view EndText(uint32_t end) { return end == kCrLf ? "\r\n" : end == kLf ? "\n" : ""; }

uint32_t Mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// The hash of a name without regard to case, within a group. Its seed is
// chosen at start, so that no file can be made whose names all collide.
uint32_t NameHash(std::string_view name, uint32_t group) {
  static const uint32_t seed = std::random_device{}();
  uint32_t h = 2166136261u ^ seed;
  for (char c : name) {
    h ^= Lower1251(static_cast<unsigned char>(c));
    h *= 16777619u;
  }
  return Mix(h + group * 0x9E3779B9u);
}

// Ids (of sections or lines) by the hash of their name within a group (the
// section's number for keys), open addressing; the caller compares names.
class IdTable {
 public:
  template <class Same>
  uint32_t Find(uint32_t hash, uint32_t group, Same same) const {
    if (slots_.empty()) return kNone;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.id == kNone) return kNone;
      if (s.hash == hash && s.group == group && same(s.id)) return s.id;
    }
  }
  void Insert(uint32_t hash, uint32_t group, uint32_t id) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place(Slot{id, group, hash});
    ++count_;
  }
  // Drops the entry of `id`, filed under `hash`, if there is one.
  void Erase(uint32_t hash, uint32_t id) {
    if (slots_.empty()) return;
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].id != id) {
      if (slots_[i].id == kNone) return;
      i = (i + 1) & mask;
    }
    // The entries after the hole move up unless their home lies after it.
    for (size_t j = (i + 1) & mask; slots_[j].id != kNone; j = (j + 1) & mask) {
      const size_t home = slots_[j].hash & mask;
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = Slot{};
    --count_;
  }
  void Clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  struct Slot {
    uint32_t id = kNone;
    uint32_t group = 0;
    uint32_t hash = 0;
  };
  void Place(const Slot& s) {
    const size_t mask = slots_.size() - 1;
    size_t i = s.hash & mask;
    while (slots_[i].id != kNone) i = (i + 1) & mask;
    slots_[i] = s;
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(std::max<size_t>(16, old.size() * 2), Slot{});
    for (const Slot& s : old) {
      if (s.id != kNone) Place(s);
    }
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

// The reason of a failed write for the operator: the errors a profile write
// meets in the profile's own words; the others as the program words them.
std::string Reason(int err, const fs::path& dir) {
  switch (err) {
    case EACCES:
    case EPERM: return "нет прав на запись в папку " + dir.string();
    case EFBIG: return "превышен допустимый размер файла";
    case ENOTDIR: return "часть пути к файлу не является папкой";
    case ENOENT: return "папка файла не существует";
    case EISDIR: return "на месте файла находится папка";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case EIO: return "ошибка ввода-вывода";
    default: return SystemErrorText(err);
  }
}

bool WriteAll(int fd, std::string_view text, int& err) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// The file's lines in memory with an index of sections and keys. The lines'
// texts lie in one store: the file as read or last written, followed by the
// texts of the lines changed or added since. Lines keep their place and
// number; a removed line is marked dead.
class ProfileFile::Image {
 public:
  enum class Change { None, Made, Refused };

  void Load(std::string text);
  // The trimmed value of a key with its quotes, if the key is present; the
  // key is known to the program from then on.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key);
  Change Set(std::string_view section, std::string_view key, std::string_view value);
  Change EraseKey(std::string_view section, std::string_view key);
  Change EraseSection(std::string_view section);
  // The file's bytes. `knownOnly`: only the keys the program knows, under
  // their sections' headers; `left` counts the lines left out.
  std::string Text(bool knownOnly, size_t* left = nullptr) const;
  // The full text was written: it becomes the store.
  void Rebase(std::string text);
  // The known-only text was written: the image is that text.
  void Reload(std::string text);

 private:
  struct Line {
    uint32_t begin;
    uint32_t size : 28;
    uint32_t end : 2;
    uint32_t dead : 1;
    uint32_t known : 1;
  };
  struct Section {
    uint32_t header;  // kNone for the lines before the first header
    // Its lines of the file are [first, end); new keys go before insertAt,
    // after its last key or comment.
    uint32_t first, insertAt, end;
    bool dead;
  };
  static_assert(sizeof(Line) == 8);
  static constexpr size_t kMaxLine = (size_t{1} << 28) - 1;

  std::string_view TextOf(uint32_t line) const { return {store_.data() + lines_[line].begin, lines_[line].size}; }
  std::string_view SectionName(uint32_t s) const {
    std::string_view name;
    SectionOf(TextOf(sections_[s].header), name);
    return name;
  }
  bool IsKey(uint32_t line, std::string_view key) const {
    std::string_view k, v;
    return KeyOf(TextOf(line), k, v) && SameName(k, key);
  }
  uint32_t FindSection(std::string_view name) const {
    return names_.Find(NameHash(name, 0), 0, [&](uint32_t s) { return SameName(SectionName(s), name); });
  }
  uint32_t FindKey(uint32_t s, std::string_view key) const {
    return keys_.Find(NameHash(key, s), s, [&](uint32_t line) { return IsKey(line, key); });
  }
  // Files a header or key line in the index unless its name is there.
  void IndexSection(uint32_t s) {
    const std::string_view name = SectionName(s);
    if (FindSection(name) == kNone) names_.Insert(NameHash(name, 0), 0, s);
  }
  void IndexKey(uint32_t s, uint32_t line) {
    std::string_view k, v;
    if (!KeyOf(TextOf(line), k, v)) return;
    if (FindKey(s, k) == kNone) keys_.Insert(NameHash(k, s), s, line);
  }
  bool Fits(size_t bytes) const {
    return bytes <= kMaxLine && store_.size() + bytes < UINT32_MAX && lines_.size() + 2 < kNone;
  }
  uint32_t AddLine(std::string_view text) {
    const auto id = static_cast<uint32_t>(lines_.size());
    lines_.push_back(Line{static_cast<uint32_t>(store_.size()), static_cast<uint32_t>(text.size()), newEnd_, 0, 1});
    store_.append(text);
    return id;
  }
  // Every line of a section after its header, dead ones too, in the order
  // of the file.
  template <class Fn>
  void ForEachInSection(uint32_t s, Fn fn) const {
    const Section& sec = sections_[s];
    for (uint32_t l = sec.first; l < sec.insertAt; ++l) fn(l);
    if (const auto it = added_.find(s); it != added_.end()) {
      for (uint32_t l : it->second) fn(l);
    }
    for (uint32_t l = sec.insertAt; l < sec.end; ++l) fn(l);
  }
  // The lines of the file in their order.
  template <class Fn>
  void ForEachLine(bool knownOnly, Fn fn) const {
    for (uint32_t s = 0; s < sections_.size(); ++s) {
      const Section& sec = sections_[s];
      if (sec.dead) continue;
      if (knownOnly) {
        if (sec.header == kNone || FindSection(SectionName(s)) != s) continue;
        bool any = false;
        ForEachInSection(s, [&](uint32_t l) { any = any || (!lines_[l].dead && lines_[l].known); });
        if (!any) continue;
      }
      if (sec.header != kNone) fn(sec.header);
      ForEachInSection(s, [&](uint32_t l) {
        if (!lines_[l].dead && (!knownOnly || lines_[l].known)) fn(l);
      });
    }
  }
  void CompactIfWasteful() {
    if (waste_ > (size_t{1} << 20) && waste_ > store_.size() / 2) Rebase(Text(false));
  }

  std::string store_;
  std::vector<Line> lines_;
  std::vector<Section> sections_;
  std::unordered_map<uint32_t, std::vector<uint32_t>> added_;  // keys added to a section of the file
  IdTable names_;  // the first live section of each name
  IdTable keys_;   // the first live line of each key within its section
  uint32_t newEnd_ = kCrLf;  // the end of added lines: the one most lines of the file have
  size_t waste_ = 0;         // bytes of the store no line uses
};

void ProfileFile::Image::Load(std::string text) {
  store_ = std::move(text);
  lines_.clear();
  sections_.clear();
  added_.clear();
  names_.Clear();
  keys_.Clear();
  waste_ = 0;
  sections_.push_back(Section{kNone, 0, 0, 0, false});
  size_t lf = 0, crlf = 0;
  const char* data = store_.data();
  const size_t n = store_.size();
  size_t pos = 0;
  while (pos < n) {
    const auto* nl = static_cast<const char*>(std::memchr(data + pos, '\n', n - pos));
    const size_t stop = nl ? static_cast<size_t>(nl - data) : n;
    size_t size = stop - pos;
    uint32_t end = kNoEnd;
    if (nl && size > 0 && data[stop - 1] == '\r') {
      --size;
      end = kCrLf;
      ++crlf;
    } else if (nl) {
      end = kLf;
      ++lf;
    }
    const auto id = static_cast<uint32_t>(lines_.size());
    lines_.push_back(Line{static_cast<uint32_t>(pos), static_cast<uint32_t>(size), end, 0, 0});
    pos = nl ? stop + 1 : n;

    const std::string_view t = Trim(TextOf(id));
    if (t.empty()) continue;
    const auto s = static_cast<uint32_t>(sections_.size() - 1);
    if (t.front() == '[') {
      sections_[s].end = id;
      sections_.push_back(Section{id, id + 1, id + 1, id + 1, false});
      IndexSection(s + 1);
      continue;
    }
    sections_[s].insertAt = id + 1;
    // The keys before the first header belong to no section.
    if (s > 0) IndexKey(s, id);
  }
  sections_.back().end = static_cast<uint32_t>(lines_.size());
  newEnd_ = lf > crlf ? kLf : kCrLf;
}

std::optional<std::string_view> ProfileFile::Image::Find(std::string_view section, std::string_view key) {
  const uint32_t s = FindSection(section);
  if (s == kNone) return std::nullopt;
  const uint32_t line = FindKey(s, key);
  if (line == kNone) return std::nullopt;
  lines_[line].known = 1;
  std::string_view k, v;
  KeyOf(TextOf(line), k, v);
  return v;
}

ProfileFile::Image::Change ProfileFile::Image::Set(std::string_view section, std::string_view key,
                                                   std::string_view value) {
  uint32_t s = FindSection(section);
  if (s == kNone) {
    // A new section at the end of the file.
    const std::string header = "[" + std::string(section) + "]";
    const std::string line = std::string(key) + "=" + std::string(value);
    if (!Fits(header.size() + line.size())) return Change::Refused;
    s = static_cast<uint32_t>(sections_.size());
    sections_.push_back(Section{AddLine(header), 0, 0, 0, false});
    IndexSection(s);
    const uint32_t l = AddLine(line);
    added_[s].push_back(l);
    IndexKey(s, l);
    return Change::Made;
  }
  const uint32_t at = FindKey(s, key);
  if (at == kNone) {
    const std::string line = std::string(key) + "=" + std::string(value);
    if (!Fits(line.size())) return Change::Refused;
    const uint32_t l = AddLine(line);
    added_[s].push_back(l);
    IndexKey(s, l);
    return Change::Made;
  }
  // The key keeps its spelling.
  std::string_view name, old;
  KeyOf(TextOf(at), name, old);
  const std::string line = std::string(name) + "=" + std::string(value);
  lines_[at].known = 1;
  if (line == TextOf(at)) return Change::None;
  if (!Fits(line.size())) return Change::Refused;
  waste_ += lines_[at].size;
  lines_[at].begin = static_cast<uint32_t>(store_.size());
  lines_[at].size = static_cast<uint32_t>(line.size());
  store_.append(line);
  CompactIfWasteful();
  return Change::Made;
}

ProfileFile::Image::Change ProfileFile::Image::EraseKey(std::string_view section, std::string_view key) {
  const uint32_t s = FindSection(section);
  if (s == kNone) return Change::None;
  const uint32_t at = FindKey(s, key);
  if (at == kNone) return Change::None;
  const uint32_t hash = NameHash(key, s);
  keys_.Erase(hash, at);
  lines_[at].dead = 1;
  waste_ += lines_[at].size;
  // A later line of the same key is the key now.
  bool found = false;
  ForEachInSection(s, [&](uint32_t l) {
    if (found || lines_[l].dead || !IsKey(l, key)) return;
    keys_.Insert(hash, s, l);
    found = true;
  });
  return Change::Made;
}

ProfileFile::Image::Change ProfileFile::Image::EraseSection(std::string_view section) {
  const uint32_t s = FindSection(section);
  if (s == kNone) return Change::None;
  ForEachInSection(s, [&](uint32_t l) {
    if (lines_[l].dead) return;
    std::string_view k, v;
    if (KeyOf(TextOf(l), k, v)) keys_.Erase(NameHash(k, s), l);
    lines_[l].dead = 1;
    waste_ += lines_[l].size;
  });
  const std::string name(SectionName(s));
  names_.Erase(NameHash(name, 0), s);
  lines_[sections_[s].header].dead = 1;
  sections_[s].dead = true;
  // A later section of the same name is the section now.
  for (auto t = static_cast<uint32_t>(s + 1); t < sections_.size(); ++t) {
    if (!sections_[t].dead && SameName(SectionName(t), name)) {
      names_.Insert(NameHash(name, 0), 0, t);
      break;
    }
  }
  return Change::Made;
}

std::string ProfileFile::Image::Text(bool knownOnly, size_t* left) const {
  std::string out;
  if (!knownOnly) out.reserve(store_.size() - std::min(waste_, store_.size()) + 4096);
  uint32_t prev = kNone;
  size_t kept = 0;
  ForEachLine(knownOnly, [&](uint32_t l) {
    // A last line without an end gets one when a line follows it.
    if (prev != kNone && lines_[prev].end == kNoEnd) out += EndText(newEnd_);
    out += TextOf(l);
    out += EndText(lines_[l].end);
    prev = l;
    ++kept;
  });
  if (left) {
    size_t all = 0;
    ForEachLine(false, [&](uint32_t) { ++all; });
    *left = all - kept;
  }
  return out;
}

void ProfileFile::Image::Rebase(std::string text) {
  size_t pos = 0;
  uint32_t prev = kNone;
  ForEachLine(false, [&](uint32_t l) {
    if (prev != kNone && lines_[prev].end == kNoEnd) {
      lines_[prev].end = newEnd_;
      pos += EndText(newEnd_).size();
    }
    lines_[l].begin = static_cast<uint32_t>(pos);
    pos += lines_[l].size + EndText(lines_[l].end).size();
    prev = l;
  });
  store_ = std::move(text);
  waste_ = 0;
}

void ProfileFile::Image::Reload(std::string text) {
  Load(std::move(text));
  for (Line& l : lines_) l.known = 1;
}

// Messages raised while the lock is held, shown once it is released.
class ProfileFile::Notices {
 public:
  Notices() = default;
  ~Notices() {
    for (const auto& [text, icon] : items_) ShowMessage(text, icon);
  }
  Notices(const Notices&) = delete;
  Notices& operator=(const Notices&) = delete;
  void Add(std::string text, MsgIcon icon) { items_.emplace_back(std::move(text), icon); }

 private:
  std::vector<std::pair<std::string, MsgIcon>> items_;
};

ProfileFile::ProfileFile(fs::path path) : path_(std::move(path)), image_(std::make_unique<Image>()) {}

ProfileFile::~ProfileFile() = default;

namespace {

template <class Stamp>
Stamp StampOfStat(const struct stat& st) {
  Stamp s;
  s.present = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = static_cast<uint64_t>(st.st_size);
  s.mtimeSec = st.st_mtim.tv_sec;
  s.mtimeNsec = st.st_mtim.tv_nsec;
  s.ctimeSec = st.st_ctim.tv_sec;
  s.ctimeNsec = st.st_ctim.tv_nsec;
  return s;
}

}  // namespace

ProfileFile::Stamp ProfileFile::StampOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return StampOfStat<Stamp>(st);
}

ProfileFile::Stamp ProfileFile::StampOfFd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  return StampOfStat<Stamp>(st);
}

void ProfileFile::SyncLocked(Notices& notices) const {
  // The image is the truth while it holds what the file lacks.
  if (batchDepth_ > 0 || dirty_) return;
  if (loaded_ && StampOf(path_) == stamp_) return;
  LoadLocked(notices);
}

void ProfileFile::LoadLocked(Notices& notices) const {
  loaded_ = true;
  oversized_ = false;
  std::string text;
  uintmax_t bytes = 0;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    stamp_ = StampOf(path_);  // absent or unreadable: read as empty
  } else {
    stamp_ = StampOfFd(fd);
    bytes = stamp_.size;
    oversized_ = bytes > kMaxProfileBytes;
    if (!oversized_) {
      // At most one byte past the bound is read, even when the file grew
      // since it was measured.
      text.resize(static_cast<size_t>(bytes) + 1);
      size_t got = 0;
      for (;;) {
        if (got == text.size()) {
          if (got > kMaxProfileBytes) break;
          text.resize(std::min<size_t>(text.size() * 2, kMaxProfileBytes + 1));
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      text.resize(got);
      if (got > kMaxProfileBytes) {
        oversized_ = true;
        bytes = got;
      }
    }
    ::close(fd);
  }
  if (oversized_) {
    text.clear();
    // Once for each version of the file.
    if (!(refusedStamp_ == stamp_)) {
      notices.Add("Файл настроек " + path_.string() + " слишком велик (" + std::to_string(bytes) +
                      " байт, допускается не более " + std::to_string(kMaxProfileBytes / (1024 * 1024)) +
                      " МБ) и не прочитан. Программа работает с настройками по умолчанию; файл не изменён.",
                  MsgIcon::Exclamation);
    }
    refusedStamp_ = stamp_;
  }
  image_->Load(std::move(text));
}

bool ProfileFile::ChangedLocked(Notices& notices) {
  dirty_ = true;
  if (batchDepth_ > 0) return true;
  return SaveLocked(notices);
}

bool ProfileFile::SaveLocked(Notices& notices) {
  if (oversized_) return false;  // the refused file stays as it is
  const fs::path dir = path_.parent_path();
  std::string why;
  int err = 0;
  struct stat st {};
  const bool exists = ::stat(path_.c_str(), &st) == 0;
  if (exists && ((st.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0)) {
    // A read-only file is the owner's choice: it is never replaced.
    why = "файл доступен только для чтения";
  } else if (!dir.empty() && !MakePrivateDirs(dir)) {
    err = errno ? errno : EIO;
    if (err == EEXIST) err = ENOTDIR;  // a file stands where a folder must be
  } else {
    std::string temp = path_.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
      err = errno;
    } else {
      ::fchmod(fd, ReplacementMode(path_));  // the replaced file's mode, 0600 for a new one
      std::string text = image_->Text(false);
      size_t left = 0;
      const bool trimmed = text.size() > kMaxProfileBytes;
      if (trimmed) text = image_->Text(true, &left);
      bool ok = text.size() <= kMaxProfileBytes;
      if (!ok) why = "он превысил бы " + std::to_string(kMaxProfileBytes / (1024 * 1024)) + " МБ";
      if (ok) ok = WriteAll(fd, text, err);
      if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
      }
      if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
      }
      if (ok && ::rename(temp.c_str(), path_.c_str()) != 0) {
        err = errno;
        ok = false;
      }
      if (!ok) {
        ::unlink(temp.c_str());
      } else {
        // The rename itself reaches the disk.
        const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
          ::fsync(dirFd);
          ::close(dirFd);
        }
        if (trimmed) {
          image_->Reload(std::move(text));
          notices.Add("Файл настроек " + path_.string() + " превысил бы " +
                          std::to_string(kMaxProfileBytes / (1024 * 1024)) +
                          " МБ: строки, которые программа не использует (" + std::to_string(left) +
                          "), в него не записаны.",
                      MsgIcon::Exclamation);
        } else {
          image_->Rebase(std::move(text));
        }
        stamp_ = StampOf(path_);
        loaded_ = true;
        dirty_ = false;
        return true;
      }
    }
  }
  if (why.empty()) why = Reason(err, dir);
  if (!failureReported_) {
    failureReported_ = true;
    notices.Add("Невозможно сохранить настройки в файл " + path_.string() + ": " + why +
                    ". Программа продолжает работу с настройками в памяти.",
                MsgIcon::Exclamation);
  }
  return false;
}

std::optional<std::string> ProfileFile::Lookup(std::string_view section, std::string_view key) const {
  const std::string s = Utf8ToCp1251(Trim(section));
  const std::string k = Utf8ToCp1251(Trim(key));
  Notices notices;
  std::lock_guard lock(mutex_);
  SyncLocked(notices);
  const auto value = image_->Find(s, k);
  if (!value) return std::nullopt;
  return std::string(DropQuotes(*value));
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view def) const {
  const auto value = Lookup(section, key);
  return value ? Cp1251ToUtf8(*value) : std::string(def);
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int def) const {
  const auto value = Lookup(section, key);
  if (!value || Trim(*value).empty()) return def;
  return LeadingInt(*value);
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
  return Lookup(section, key).has_value();
}

bool ProfileFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  const std::string s = Utf8ToCp1251(Trim(OneLine(section)));
  const std::string k = Utf8ToCp1251(Trim(OneLine(key)));
  if (s.empty() || k.empty()) return false;
  const std::string v = Utf8ToCp1251(OneLine(value));
  Notices notices;
  std::lock_guard lock(mutex_);
  SyncLocked(notices);
  if (oversized_) return false;
  switch (image_->Set(s, k, v)) {
    case Image::Change::Refused: return false;
    case Image::Change::Made: return ChangedLocked(notices);
    case Image::Change::None: break;
  }
  // Nothing new; what an earlier write could not save is tried again.
  return batchDepth_ > 0 || !dirty_ || SaveLocked(notices);
}

void ProfileFile::BeginBatch() {
  Notices notices;
  std::lock_guard lock(mutex_);
  if (batchDepth_ == 0) SyncLocked(notices);  // start from the file as it is now
  ++batchDepth_;
}

bool ProfileFile::EndBatch() {
  Notices notices;
  std::lock_guard lock(mutex_);
  if (batchDepth_ == 0 || --batchDepth_ > 0 || !dirty_) return true;
  return SaveLocked(notices);
}

bool ProfileFile::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool ProfileFile::Remove(std::string_view section, std::string_view key) {
  const std::string s = Utf8ToCp1251(Trim(section));
  const std::string k = Utf8ToCp1251(Trim(key));
  Notices notices;
  std::lock_guard lock(mutex_);
  SyncLocked(notices);
  if (oversized_) return false;
  const Image::Change change = k.empty() ? image_->EraseSection(s) : image_->EraseKey(s, k);
  if (change == Image::Change::Made) return ChangedLocked(notices);
  return batchDepth_ > 0 || !dirty_ || SaveLocked(notices);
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
