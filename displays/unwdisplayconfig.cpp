/*
 * Moves the display record between the settings pages, the live record, the profile section and
 * the 604-byte image. Pages and live record exchange through one shared field copy, so both
 * directions carry the same subset. The profile holds that subset as integers and comma lists;
 * loading fills page values, so a gather must follow before the live record changes. The file path
 * carries the whole record instead, with its slots zeroed on writing and its main channels checked
 * before the caller's record is touched.
 */
#include "displays/unwdisplayconfig.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/profile.h"
#include "platform/safefile.h"
#include "settings/storedranges.h"

namespace vz {

namespace {

std::string NumberedKey(const char* format, int window) {
  // The longest key is "CexActiveChannels " with an 11-character number, 29 characters in all, so
  // no key is cut short here.
  char buf[64];
  std::snprintf(buf, sizeof buf, format, window);
  return buf;
}

// The part the pages show, either way between the live record and the page
// values: window record 0's background and main channel (its channel flags
// zeroed), the time-sweep background, the trace flags and channel colours.
template <class From, class To>
void CopyPageFields(const From& from, To& to) {
  CexWindowSettings& w = to.CexWindows[0];
  w.BackColor = from.CexWindows[0].BackColor;
  w.MainChannel = from.CexWindows[0].MainChannel;
  for (int32_t& flag : w.ActiveChannels) flag = 0;
  to.TimeFragment.BackColor = from.TimeFragment.BackColor;
  for (int k = 0; k < kDisplayChannelElements; ++k) {
    to.TimeFragment.ActiveTraces[k] = from.TimeFragment.ActiveTraces[k];
    to.ChanColors[k] = from.ChanColors[k];
  }
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// "%d" at the start of the text: blanks skipped, optional sign, digits.
// Returns false (value untouched) when no number stands there. Values beyond
// the 32-bit range are held at its ends.
bool ParseLeadingInt(std::string_view text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // A lone sign, or a sign followed by a blank, counts as no number, and the caller's default
  // stays.
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // Holding v at 2147483648 after each digit keeps a long digit run from overflowing 64 bits.
    // The limit is one above INT32_MAX so that "-2147483648" still comes out exact; without a sign
    // the same v is cut to 2147483647 below.
    if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  value = static_cast<int32_t>(v);
  return true;
}

}  // namespace

std::string CexBackColorKey(int window) { return NumberedKey("CexBackColor %d", window); }
std::string CexMainChannelKey(int window) { return NumberedKey("CexGlavniyChan %d", window); }
std::string CexActiveChannelsKey(int window) { return NumberedKey("CexActiveChannels %d", window); }

void GatherDisplayRecord(const UnwPageValues& pages, UnwDisplayConfig& live) {
  CopyPageFields(pages, live);
}

void SpreadDisplayRecord(const UnwDisplayConfig& source, UnwPageValues& pages) {
  CopyPageFields(source, pages);
}

std::string FormatDisplayList(const int32_t* values, int count) {
  std::string out;
  // The widest item, "-2147483648,", needs 13 bytes with its terminator.
  char buf[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf, "%d,", values[i]);
    out += buf;
  }
  return out;
}

void ReadDisplayList(std::string_view text, int32_t* values, int count, int32_t def) {
  for (int i = 0; i < count; ++i) values[i] = def;
  // An empty item keeps its default but still uses up a place: "5,,7" read for four values with
  // default 9 gives 5, 9, 7, 9.
  for (int i = 0; i < count; ++i) {
    ParseLeadingInt(text, values[i]);
    size_t comma = text.find(',');
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
}

void ReadTraceLists(std::string_view textX, std::string_view textY, TraceFlags* traces,
                    int count, int32_t def) {
  for (int i = 0; i < count; ++i) traces[i] = {def, def};
  auto step = [](std::string_view& text, int32_t& value) {
    ParseLeadingInt(text, value);
    // Without a comma the text is left as it is and parsed again for the next entry: "3,4" read
    // for four entries gives 3, 4, 4, 4, while "3,4," gives 3, 4 and then the default twice.
    size_t comma = text.find(',');
    if (comma != std::string_view::npos) text.remove_prefix(comma + 1);
  };
  for (int i = 0; i < count; ++i) {
    step(textX, traces[i].X);
    step(textY, traces[i].Y);
  }
}

void SaveDisplayRecordToProfile(const UnwDisplayConfig& live, ProfileFile& profile) {
  ProfileBatch batch(profile);  // the record is written at once
  const std::string_view s = kUnwProfileSection;
  profile.WriteInt(s, CexBackColorKey(0), static_cast<int32_t>(live.CexWindows[0].BackColor));
  profile.WriteInt(s, CexMainChannelKey(0), live.CexWindows[0].MainChannel);
  profile.WriteInt(s, "TFBackColor", static_cast<int32_t>(live.TimeFragment.BackColor));
  int32_t xs[kDisplayChannelElements], ys[kDisplayChannelElements], colors[kDisplayChannelElements];
  for (int k = 0; k < kDisplayChannelElements; ++k) {
    xs[k] = live.TimeFragment.ActiveTraces[k].X;
    ys[k] = live.TimeFragment.ActiveTraces[k].Y;
    // A colour with its top bit set is written as a negative number, and the cast back on loading
    // restores the same 32 bits: 0xFFFFFFFF is stored as -1.
    colors[k] = static_cast<int32_t>(live.ChanColors[k]);
  }
  profile.WriteString(s, "TFActiveChannelsX", FormatDisplayList(xs, kDisplayChannelElements));
  profile.WriteString(s, "TFActiveChannelsY", FormatDisplayList(ys, kDisplayChannelElements));
  profile.WriteString(s, "ChanColors", FormatDisplayList(colors, kDisplayChannelElements));
}

// Sets just the fields that SaveDisplayRecordToProfile writes and leaves the rest of the page
// values alone. There is no failure result: an empty trace list turns all traces off, and an empty
// colour list gives every channel kDefaultChanColor.
void LoadDisplayRecordFromProfile(const ProfileFile& profile, UnwPageValues& pages) {
  const std::string_view s = kUnwProfileSection;
  pages.CexWindows[0].BackColor = static_cast<ColorRef>(profile.GetInt(s, CexBackColorKey(0), 0));
  pages.CexWindows[0].MainChannel = InStoredRange(profile.GetInt(s, CexMainChannelKey(0), 1), kMainChannelRange, 1);
  pages.TimeFragment.BackColor = static_cast<ColorRef>(profile.GetInt(s, "TFBackColor", 0));
  ReadTraceLists(profile.GetString(s, "TFActiveChannelsX"), profile.GetString(s, "TFActiveChannelsY"),
                 pages.TimeFragment.ActiveTraces, kDisplayChannelElements, 0);
  int32_t colors[kDisplayChannelElements];
  ReadDisplayList(profile.GetString(s, "ChanColors"), colors, kDisplayChannelElements,
                  static_cast<int32_t>(kDefaultChanColor));
  for (int k = 0; k < kDisplayChannelElements; ++k) pages.ChanColors[k] = static_cast<ColorRef>(colors[k]);
}

void StoreDisplayImage(const UnwDisplayConfig& record, uint8_t (&image)[kUnwDisplayConfigSize]) {
  // The slots are cleared in a copy, so the caller's record keeps its own values. ActiveChannels
  // is not cleared here and goes into the image as it stands.
  UnwDisplayConfig clean = record;
  for (CexWindowSettings& w : clean.CexWindows) {
    std::memset(w.Reserved, 0, sizeof w.Reserved);
    std::memset(w.Font, 0, sizeof w.Font);
    w.TraceLength = 0;
  }
  std::memset(clean.TimeFragment.Font, 0, sizeof clean.TimeFragment.Font);
  std::memset(clean.ChanPens, 0, sizeof clean.ChanPens);
  // The struct is its own file format: the asserted offsets fix the layout, and the little-endian
  // order comes from the host.
  std::memcpy(image, &clean, kUnwDisplayConfigSize);
}

// The caller must supply at least kUnwDisplayConfigSize readable bytes, at any alignment. No value
// is checked here, so data from outside needs CheckDisplayRecord afterwards.
UnwDisplayConfig LoadDisplayImage(const uint8_t* image) {
  UnwDisplayConfig record;
  std::memcpy(&record, image, kUnwDisplayConfigSize);
  return record;
}

bool WriteCgrFile(const std::filesystem::path& path, const UnwDisplayConfig& record, std::string* error) {
  uint8_t image[kUnwDisplayConfigSize];
  StoreDisplayImage(record, image);
  std::string why;
  // The detailed reason in `why` stays here; the caller gets one fixed text, and only if it passed
  // `error`.
  const bool ok = WriteFileAtomically(path, image, sizeof image, why);
  if (!ok && error) *error = "Невозможно сохранить файл настроек разверток.";
  return ok;
}

bool ReadCgrFile(const std::filesystem::path& path, UnwDisplayConfig& record, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "Невозможно открыть файл настроек разверток.";
    return false;
  }
  uint8_t image[kUnwDisplayConfigSize];
  size_t n = std::fread(image, 1, sizeof image, f);
  std::fclose(f);
  // A read error also ends in a short count and is reported as a short file.
  if (n != sizeof image) {
    if (error) *error = "Файл настроек разверток поврежден: он короче 604 байт.";
    return false;
  }
  // Decoded into a local first, so `record` is unchanged on every failure.
  const UnwDisplayConfig read = LoadDisplayImage(image);
  const std::string bad = CheckDisplayRecord(read);
  if (!bad.empty()) {
    if (error) *error = "Файл настроек разверток содержит недопустимые значения (" + bad + ").";
    return false;
  }
  record = read;
  return true;
}

std::string CheckDisplayRecord(const UnwDisplayConfig& record) {
  // Stops at the first plane out of range, and the text does not say which one. Colours and trace
  // flags are not tested.
  for (const CexWindowSettings& w : record.CexWindows)
    if (!kMainChannelRange.Holds(w.MainChannel)) return "основной канал комплексной плоскости";
  return {};
}

}  // namespace vz
