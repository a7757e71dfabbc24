#pragma once
// Opening a recording from disk, the parts that need no window: the checks a
// chosen file must pass before anything of it is put into force, the protocol
// texts behind a *.prt recording, the frames built from a compressed part's
// point frames, and the gathering of a compressed autosave series from the
// parts beside the one opened.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/hardwarerecord.h"
#include "settings/sysconfiguration.h"

namespace vz {

// The 26 protocol texts of 100 bytes at the end of a *.prt file.
inline constexpr size_t kProtocolTextCount = 26;
inline constexpr size_t kProtocolTextWidth = 100;
inline constexpr size_t kProtocolTextsSize = kProtocolTextCount * kProtocolTextWidth;

// The magic "cvrn" at offset 0: the file is a compressed autosave part.
bool HasCvrnMagic(const void* data, size_t size);

// What is wrong with a data file (*.vrn; *.prt when `protocol`), judged from
// its whole bytes: its length, its header as the data-file reader checks it,
// and its channel layout (at least one data channel, the main channels
// within the frame). Empty when it can be opened.
std::string CheckDataFileBytes(const uint8_t* data, size_t size, bool protocol);
// The same from the file's first `headBytes` bytes and its length.
std::string CheckDataFileHeader(const uint8_t* head, size_t headBytes, uint64_t fileSize, bool protocol);

// The same for a compressed part: its length, magic and version, its
// hardware fields, the configuration `current` would become with the part's
// fields, and at least one main channel.
std::string CheckCvrnPartBytes(const uint8_t* data, size_t size, const SysConfiguration& current);

// The main channels of a part's layout (0 for bytes too short for a header).
int CvrnPartMainChannels(const uint8_t* data, size_t size);

// The whole point frames (X, Y per main channel) behind a part's header;
// none for a part that holds its header alone or less.
std::vector<int16_t> CvrnPartPoints(const uint8_t* data, size_t size, int mainChannels);

// Text i of the 2600-byte tail: the bytes of slot i up to its first zero
// byte, code page 1251 turned into UTF-8.
std::vector<std::string> ProtocolTexts(const uint8_t* tail);

// Recording frames (C channels of X, Y and time stamp) from `count` point
// frames of M main channels (X, Y each): main channel m < min(M, C) gets its
// X and Y; time stamps and the other channels stay 0.
std::vector<int16_t> PointFramesToFrames(const int16_t* points, size_t count, int mainChannels,
                                         int dataChannels);

// A compressed series gathered around one part.
struct CvrnSeries {
  std::vector<int16_t> points;  // the point frames of all parts, in the series' order
  size_t pointFrames = 0;
  int parts = 0;
  std::filesystem::path first;  // the first and the last part taken
  std::filesystem::path last;
};

// Gathers the series of the part `opened` whose whole bytes are given: the
// parts named "*.cvrn" in its folder, sorted by the bytes of their names,
// taken backwards while the part last taken is not a first part and
// forwards while it is not a last part. A neighbour that cannot be read, is
// shorter than a header, lacks the magic or has another main-channel count
// ends the walk in its direction. Each part gives its whole point frames.
// False with a Russian text when the folder cannot be listed.
bool GatherCvrnSeries(const std::filesystem::path& opened, const uint8_t* openedBytes, size_t size,
                      int mainChannels, CvrnSeries& out, std::string& error);

// The whole of a file, or false (errno tells why).
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out);
// Up to `bytes` bytes of a regular file from `offset` (fewer at its end),
// and its length; false when it cannot be read.
bool ReadFilePart(const std::filesystem::path& path, uint64_t offset, size_t bytes, std::vector<uint8_t>& out,
                  uint64_t& length);
// The first `bytes` bytes of `from` into the open, empty file `to`, copied
// inside the system where it can. False when not all could be read or
// written; what became of `to` is then the caller's to drop.
bool CopyFileHead(const std::filesystem::path& from, int to, uint64_t bytes);

}  // namespace vz
