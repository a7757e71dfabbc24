#pragma once
// Colour-scheme files (*.cip): the binary image of one CGradient, little-
// endian, no header: background, start and end colours, background flag,
// quantisation, interpolation method, peg count n, then n pairs of peg colour
// and peg position (32-bit float); 28 + 8n bytes. The system's own scheme is
// "inicolscheme.cip" in the start-up directory, built from the two Y
// thresholds by the thresholds page.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "displays/gradient.h"

namespace vz {

inline constexpr size_t kSchemeHeaderSize = 28;
inline constexpr size_t kSchemePegSize = 8;
// A scheme file holding more pegs than this is taken as damaged.
inline constexpr int32_t kSchemeMaxPegs = 65536;
inline constexpr std::string_view kSystemSchemeName = "inicolscheme.cip";

// The file image of a scheme.
std::vector<uint8_t> SerializeScheme(const CGradient& scheme);
// Reads a file image. On success fills `out` and returns true; otherwise
// leaves `out` unchanged, puts a Russian explanation into `error` (when
// given) and returns false. Refused: fewer than 28 bytes, a negative or
// impossible peg count, a size other than 28 + 8n. Every value that fits is
// taken as stored.
bool ParseScheme(const uint8_t* data, size_t size, CGradient& out, std::string* error = nullptr);

// Whole files. Writing goes through a temporary file in the same folder and a
// rename, so a failure leaves an existing file whole; both report failure
// with a Russian text and never change `scheme` on a failed read.
bool WriteSchemeFile(const std::filesystem::path& path, const CGradient& scheme,
                     std::string* error = nullptr);
bool ReadSchemeFile(const std::filesystem::path& path, CGradient& scheme,
                    std::string* error = nullptr);

// Where the system's scheme lies: the start-up directory (the directory that
// was current when the main window was created) and "inicolscheme.cip". A
// start-up directory written as a drive path ("C:\...") goes through the
// drive mapping; an empty one means the current directory.
std::filesystem::path SystemSchemePath(std::string_view startupDir);

// The thresholds page's scheme from the Y thresholds in millivolts: start and
// end colour 0, pegs red (or yellow without threshold 2) at 0.0, yellow at
// threshold 2, blue at threshold 1, yellow at -threshold 1, red at
// -threshold 2, red at 1.0; the other settings as a new scheme has them.
CGradient MakeThresholdScheme(int32_t thresholdY1mV, int32_t thresholdY2mV);
// The position of a shown value in that scheme: ValueToSchemePosition
// (settings/pagevalues.h), which the thresholds page shows too.

// The 65537-entry C-scan colour table: entry i is the scheme's colour at
// i / 65536, so entry 32768 + v colours a sample value v.
inline constexpr int kCScanEntries = 65537;
void FillCScanTable(const CGradient& scheme, COLORREF* table /* kCScanEntries */);

}  // namespace vz
