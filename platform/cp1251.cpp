/*
 * Converts text between UTF-8 and the single-byte code page 1251, for whole strings and for
 * fixed-width fields. Both directions pass through Unicode code points: a decoder or table lookup
 * produces one, and an encoder writes it out. Nothing is kept between calls, so they need no
 * order. Neither direction reports failure: what cannot be converted turns into a question mark,
 * so FirstCharacterOutsideCp1251 is the way to learn of a loss beforehand.
 */
#include "platform/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace vz {
namespace {

// Unicode code points of bytes 0x80..0xBF; 0 marks the unassigned 0x98.
// Bytes 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::array<uint16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

uint32_t ByteToCodePoint(unsigned char b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410u + (b - 0xC0u);
  return kHigh[b - 0x80u];
}

// '?' when the character has no byte in code page 1251.
char CodePointToByte(uint32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<char>(0xC0 + (cp - 0x0410));
  // The index gives the byte: U+20AC stands at index 8 and becomes 0x88.
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] != 0 && kHigh[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// The lead byte tells the length and each later byte carries six bits: U+0416 becomes 0xD0 0x96.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at text[i]; advances i. A malformed sequence
// yields U+FFFD (which becomes '?') and consumes one byte.
uint32_t NextCodePoint(std::string_view text, size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  uint32_t cp = 0;
  // Smallest code point that needs this length; it exposes overlong forms such as 0xC0 0x80.
  uint32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  // Checked before the loop, so a sequence cut off by the end of the text is not read past it.
  if (i + extra >= text.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Stepping one byte lets the byte that broke the sequence be decoded on its own: 0xD0 0x41
      // gives U+FFFD, then "A".
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Advancing before the range check means that an overlong form, a surrogate or a value above
  // U+10FFFF is skipped whole and gives one U+FFFD.
  i += extra + 1;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

}  // namespace

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) out.push_back(CodePointToByte(NextCodePoint(utf8, i)));
  return out;
}

std::string FirstCharacterOutsideCp1251(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = NextCodePoint(utf8, i);
    // A real question mark maps to itself and is no loss. A malformed byte counts as one and is
    // returned as U+FFFD.
    if (CodePointToByte(cp) == '?' && cp != '?') {
      std::string out;
      AppendUtf8(out, cp);
      return out;
    }
  }
  return {};
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (char c : cp1251) {
    const uint32_t cp = ByteToCodePoint(static_cast<unsigned char>(c));
    // Zero from a nonzero byte can only be the unassigned 0x98; a true zero byte stays zero.
    AppendUtf8(out, cp == 0 && c != '\0' ? uint32_t{'?'} : cp);
  }
  return out;
}

void CopyToField(char* field, size_t width, std::string_view utf8) {
  if (field == nullptr || width == 0) return;
  // The text must not lie inside the field, which is cleared before the text is read.
  std::memset(field, 0, width);
  // Cutting after the conversion falls between characters, since each is one byte by then.
  const std::string bytes = Utf8ToCp1251(utf8);
  std::memcpy(field, bytes.data(), std::min(bytes.size(), width - 1));
}

std::string FieldToUtf8(const char* field, size_t width) {
  if (field == nullptr) return {};
  size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return Cp1251ToUtf8(std::string_view(field, n));
}

}  // namespace vz
