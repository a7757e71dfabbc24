#pragma once
// The display configuration record: how every display window looks (which
// channel each complex plane follows, the background colours, the traces of
// the time sweep, the fragment and the bar chart, the channel colours).
// Byte-exact 604-byte image, little-endian, as it is stored in *.cgr files,
// at the end of the data-file header and in *.cfg layout files.
//
// Colours are Windows COLORREF values 0x00BBGGRR held as uint32_t.
// The font and pen slots carry no information in any stored image and are
// always zero here: the pens themselves live beside the record, in the
// display-settings sheet (they are made from ChanColors at every gather).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

using ColorRef = uint32_t;  // 0x00BBGGRR

// Channel elements of the trace flags, colours and pens: element k (0..14)
// is channel k+1, element 15 the additional channel "D".
inline constexpr int kDisplayChannelElements = 16;
// Complex planes 1..4; plane n uses CexWindows[n - 1].
inline constexpr int kCexWindowCount = 4;

// Settings of one complex-plane window (84 bytes).
struct CexWindowSettings {
  int32_t ActiveChannels[7];  // written as 0, read by no display
  int32_t Reserved[9];        // no meaning, zero
  int32_t MainChannel;        // 0 none, 1..N main channel, N+1 the additional channel
  ColorRef BackColor;         // background colour
  uint8_t Font[8];            // font slot, no information (zero)
  int32_t TraceLength;        // trace-length choice index, never set in the record
};

// One pair of trace flags: nonzero shows the X (Y) component of a channel.
struct TraceFlags {
  int32_t X;
  int32_t Y;
};

// Traces and background of the time sweep, fragment and bar chart (140 bytes);
// the background also serves the gap display.
struct TFDisplaySettings {
  TraceFlags ActiveTraces[kDisplayChannelElements];
  ColorRef BackColor;
  uint8_t Font[8];  // font slot, no information (zero)
};

struct UnwDisplayConfig {
  CexWindowSettings CexWindows[kCexWindowCount];
  TFDisplaySettings TimeFragment;
  ColorRef ChanColors[kDisplayChannelElements];
  // Pen slots of the stored image: always zero; the pen of element k is a
  // solid pen of width 1 in ChanColors[k] (see CUnwConfigDlg::ChanPen).
  uint32_t ChanPens[kDisplayChannelElements];
};

static_assert(std::is_trivially_copyable_v<UnwDisplayConfig>);
static_assert(std::is_standard_layout_v<UnwDisplayConfig>);
static_assert(sizeof(CexWindowSettings) == 84);
static_assert(offsetof(CexWindowSettings, ActiveChannels) == 0);
static_assert(offsetof(CexWindowSettings, Reserved) == 28);
static_assert(offsetof(CexWindowSettings, MainChannel) == 64);
static_assert(offsetof(CexWindowSettings, BackColor) == 68);
static_assert(offsetof(CexWindowSettings, Font) == 72);
static_assert(offsetof(CexWindowSettings, TraceLength) == 80);
static_assert(sizeof(TraceFlags) == 8);
static_assert(sizeof(TFDisplaySettings) == 140);
static_assert(offsetof(TFDisplaySettings, ActiveTraces) == 0);
static_assert(offsetof(TFDisplaySettings, BackColor) == 128);
static_assert(offsetof(TFDisplaySettings, Font) == 132);
static_assert(sizeof(UnwDisplayConfig) == 604);
static_assert(offsetof(UnwDisplayConfig, CexWindows) == 0);
static_assert(offsetof(UnwDisplayConfig, TimeFragment) == 336);
static_assert(offsetof(UnwDisplayConfig, TimeFragment) + offsetof(TFDisplaySettings, BackColor) == 464);
static_assert(offsetof(UnwDisplayConfig, ChanColors) == 476);
static_assert(offsetof(UnwDisplayConfig, ChanPens) == 540);

inline constexpr size_t kUnwDisplayConfigSize = sizeof(UnwDisplayConfig);  // 604

// A new record: every value zero, empty font slots, no pens.
inline UnwDisplayConfig MakeEmptyDisplayConfig() { return UnwDisplayConfig{}; }

namespace vz {

class ProfileFile;

// The values the display-settings pages hold and exchange with the record:
// the complex-plane page's four window records (only element 0 takes part),
// the time-sweep page's trace flags and background, the colours page's
// sixteen colours.
struct UnwPageValues {
  CexWindowSettings CexWindows[kCexWindowCount]{};
  TFDisplaySettings TimeFragment{};
  ColorRef ChanColors[kDisplayChannelElements]{};
};

// Profile section and keys of the display record.
inline constexpr std::string_view kUnwProfileSection = "UnwSysConfiguration";
inline constexpr ColorRef kDefaultChanColor = 0x00FF00;  // 65280
std::string CexBackColorKey(int window);       // "CexBackColor %d"
std::string CexMainChannelKey(int window);     // "CexGlavniyChan %d"
std::string CexActiveChannelsKey(int window);  // "CexActiveChannels %d"

// Gather: page values into the live record (window record 0's background and
// main channel, its seven channel flags zeroed; the time-sweep background;
// the trace flags and channel colours). Records 1..3, the reserved words,
// TraceLength and the slots stay as they are. The pens are the sheet's.
void GatherDisplayRecord(const UnwPageValues& pages, UnwDisplayConfig& live);
// Spread: a record into the page values (the reverse of the gather).
void SpreadDisplayRecord(const UnwDisplayConfig& source, UnwPageValues& pages);

// "UnwSysConfiguration": writes the stored values of the record / reads them
// with their defaults into the page values.
void SaveDisplayRecordToProfile(const UnwDisplayConfig& live, ProfileFile& profile);
void LoadDisplayRecordFromProfile(const ProfileFile& profile, UnwPageValues& pages);

// The "%d," lists of the section. A list is written with every value
// followed by a comma.
std::string FormatDisplayList(const int32_t* values, int count);
// Reads a list of `count` values: all take `def`; then item by item a leading
// decimal integer (blanks skipped; none keeps the default) and the text up to
// and including the next comma is dropped; reading stops at the first item
// after which no comma follows ("ChanColors", "CexActiveChannels %d").
void ReadDisplayList(std::string_view text, int32_t* values, int count, int32_t def);
// The X and Y trace lists, read in step: each list keeps its own remaining
// text; a list without a further comma keeps its remaining text, so its last
// number repeats for the remaining entries; an empty remainder leaves them at
// the default.
void ReadTraceLists(std::string_view textX, std::string_view textY, TraceFlags* traces,
                    int count, int32_t def);

// The 604-byte stored image (font and pen slots, reserved words and
// TraceLength written as zeros) and back.
void StoreDisplayImage(const UnwDisplayConfig& record, uint8_t (&image)[kUnwDisplayConfigSize]);
UnwDisplayConfig LoadDisplayImage(const uint8_t* image);

// *.cgr files: the bare 604-byte image. Writing replaces the file whole
// (a failure leaves an old file as it was); reading takes the first 604
// bytes and refuses a shorter file or one whose values are out of range
// (CheckDisplayRecord). On failure `error` gets a Russian text.
bool WriteCgrFile(const std::filesystem::path& path, const UnwDisplayConfig& record,
                  std::string* error = nullptr);
bool ReadCgrFile(const std::filesystem::path& path, UnwDisplayConfig& record,
                 std::string* error = nullptr);

// What is wrong with a stored record before it is put into force (Russian),
// empty when it can be taken: each plane's main channel must be 0..16.
std::string CheckDisplayRecord(const UnwDisplayConfig& record);

}  // namespace vz
