/*
 * Converts a CGradient to and from its byte image, stores that image in files, and builds the
 * scheme that follows the two thresholds. Saving runs through SerializeScheme into an atomic file
 * write; loading reads a bounded number of bytes and leaves all checking to ParseScheme. Both
 * directions rely on the same field order and on the little-endian helpers, so a change to one
 * side must be made on the other. Failures come back as false with an optional text, and the
 * target scheme is replaced only after every check has passed.
 */
#include "displays/colorscheme.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/paths.h"
#include "platform/safefile.h"
#include "settings/pagevalues.h"

namespace vz {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  // Shifting puts the low byte first whatever the byte order of the machine: 0x01020304 is stored
  // as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Copies the bits instead of converting the value, so that a position survives a save and load
// exactly.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

std::vector<uint8_t> SerializeScheme(const CGradient& s) {
  std::vector<uint8_t> out;
  out.reserve(kSchemeHeaderSize + kSchemePegSize * s.Pegs().size());
  // These seven values fill bytes 0 to 27 in the order ParseScheme reads them by offset; the peg
  // count must stay last, at offset 24.
  Put32(out, s.BackgroundColour());
  Put32(out, s.StartPegColour());
  Put32(out, s.EndPegColour());
  Put32(out, s.UseBackground());
  Put32(out, static_cast<uint32_t>(s.Quantization()));
  Put32(out, s.Interpolation());
  Put32(out, static_cast<uint32_t>(s.PegCount()));
  for (const CPeg& p : s.Pegs()) {
    Put32(out, p.colour);
    Put32(out, FloatBits(p.position));
  }
  return out;
}

bool ParseScheme(const uint8_t* data, size_t size, CGradient& out, std::string* error) {
  if (!data || size < kSchemeHeaderSize) {
    SetError(error, "Файл цветовой схемы слишком короткий: " + std::to_string(size) +
                        " байт, нужно не меньше 28.");
    return false;
  }
  const int32_t count = static_cast<int32_t>(Get32(data + 24));
  // Bounding the count first keeps the size computed below from overflowing and limits what is
  // reserved for the pegs. Read as signed, FF FF FF FF is -1 and is refused.
  if (count < 0 || count > kSchemeMaxPegs) {
    SetError(error, "Неверное число точек в файле цветовой схемы: " + std::to_string(count) + ".");
    return false;
  }
  const size_t expected = kSchemeHeaderSize + kSchemePegSize * static_cast<size_t>(count);
  // The match must be exact, so both a cut-off file and trailing bytes are refused: 3 pegs need 28
  // + 3 * 8 = 52 bytes.
  if (size != expected) {
    SetError(error, "Размер файла цветовой схемы (" + std::to_string(size) +
                        " байт) не соответствует числу точек " + std::to_string(count) +
                        " (нужно " + std::to_string(expected) + " байт).");
    return false;
  }
  // The method and the peg positions are taken as stored: the colour maths
  // reads an unknown method as linear and a position outside 0.0 .. 1.0 (or
  // not a number) at the nearer end, so the scheme writes back unchanged.
  const uint32_t method = Get32(data + 20);
  std::vector<CPeg> pegs;
  pegs.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = data + kSchemeHeaderSize + kSchemePegSize * static_cast<size_t>(i);
    pegs.push_back(CPeg{Get32(p), BitsFloat(Get32(p + 4)), 0});
  }
  // The scheme is built aside and moved over at the end, which leaves the caller's scheme
  // untouched on the early returns above.
  CGradient g;
  g.SetBackgroundColour(Get32(data));
  g.SetStartPegColour(Get32(data + 4));
  g.SetEndPegColour(Get32(data + 8));
  g.SetUseBackground(Get32(data + 12));
  g.SetQuantization(static_cast<int32_t>(Get32(data + 16)));
  g.SetInterpolation(method);
  g.SetPegs(pegs);
  out = std::move(g);
  return true;
}

bool WriteSchemeFile(const std::filesystem::path& path, const CGradient& scheme,
                     std::string* error) {
  const std::vector<uint8_t> bytes = SerializeScheme(scheme);
  std::string why;
  if (!WriteFileAtomically(path, bytes.data(), bytes.size(), why)) {
    SetError(error, "Невозможно записать файл цветовой схемы " + path.string());
    return false;
  }
  return true;
}

bool ReadSchemeFile(const std::filesystem::path& path, CGradient& scheme, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    SetError(error, "Невозможно открыть файл цветовой схемы " + path.string());
    return false;
  }
  // A scheme file is small; anything beyond the largest valid size is refused
  // without reading it whole.
  const size_t limit = kSchemeHeaderSize + kSchemePegSize * static_cast<size_t>(kSchemeMaxPegs);
  // The one spare byte exposes an oversized file: it then yields limit + 1 bytes, a size that no
  // permitted peg count matches.
  std::vector<uint8_t> bytes(limit + 1);
  f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer ends the read early; gcount gives the bytes that really
  // arrived.
  bytes.resize(static_cast<size_t>(f.gcount()));
  std::string why;
  if (!ParseScheme(bytes.data(), bytes.size(), scheme, &why)) {
    SetError(error, "Файл цветовой схемы " + path.string() + " не принят. " + why);
    return false;
  }
  return true;
}

std::filesystem::path SystemSchemePath(std::string_view startupDir) {
  // The cast is needed because isalpha is undefined for negative char values, which non-ASCII
  // letters can have.
  const bool drive = startupDir.size() >= 2 && std::isalpha(static_cast<unsigned char>(startupDir[0])) &&
                     startupDir[1] == ':';
  if (drive) {
    std::string p(startupDir);
    // Without the separator the file name would run into the last folder's name.
    if (p.back() != '\\' && p.back() != '/') p += '\\';
    p += kSystemSchemeName;
    return MapPath(p);
  }
  std::filesystem::path dir = startupDir.empty() ? std::filesystem::current_path()
                                                 : std::filesystem::path(std::string(startupDir));
  return dir / std::string(kSystemSchemeName);
}

CGradient MakeThresholdScheme(int32_t y1mV, int32_t y2mV) {
  // COLORREF keeps red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
  constexpr COLORREF red = 0x0000FF, yellow = 0x00FFFF, blue = 0xFF0000;
  // Millivolts become volts times 4, the unit of the shown values: 500 mV is 2.0.
  const double y1 = y1mV * 4.0 / 1000.0;
  const double y2 = y2mV * 4.0 / 1000.0;
  CGradient g;
  g.SetStartPegColour(0);
  g.SetEndPegColour(0);
  // A threshold of 0 or less adds no pegs. With 500 and 1000 mV the scheme gets red at 0.0, yellow
  // at the position of 4, blue at 2, yellow at -2, red at -4 and red at 1.0.
  g.AddPeg(y2 > 0 ? red : yellow, 0.0f);
  if (y2 > 0) g.AddPeg(yellow, static_cast<float>(ValueToSchemePosition(y2)));
  if (y1 > 0) g.AddPeg(blue, static_cast<float>(ValueToSchemePosition(y1)));
  if (y1 > 0) g.AddPeg(yellow, static_cast<float>(ValueToSchemePosition(-y1)));
  if (y2 > 0) g.AddPeg(red, static_cast<float>(ValueToSchemePosition(-y2)));
  g.AddPeg(red, 1.0f);
  return g;
}

void FillCScanTable(const CGradient& scheme, COLORREF* table) {
  // The caller owns the table and must give it room for all kCScanEntries colours.
  scheme.MakeEntries(table, kCScanEntries);
}

}  // namespace vz
