/*
 * Judges the bytes of a recording, unpacks them into samples and reads or copies files with POSIX
 * calls. The checks return an empty string for a usable recording and otherwise a Russian text
 * about the first fault found. For a compressed recording, the main-channel count of the opened
 * part decides how its bytes split into point frames and which neighbours GatherCvrnSeries
 * accepts. That function reads the neighbours with ReadWholeFile and joins their points in name
 * order. Nothing is kept between calls, so results live only in what the caller receives.
 */
#include "app/recordingopen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "acquisition/cvrnheader.h"
#include "acquisition/vrnheader.h"
#include "acquisition/vxdtest.h"
#include "platform/cp1251.h"
#include "settings/sysconfigsheet.h"

namespace vz {

bool HasCvrnMagic(const void* data, size_t size) {
  return data && size >= 4 && std::memcmp(data, "cvrn", 4) == 0;
}

std::string CheckDataFileBytes(const uint8_t* data, size_t size, bool protocol) {
  return CheckDataFileHeader(data, size, size, protocol);
}

std::string CheckDataFileHeader(const uint8_t* data, size_t headBytes, uint64_t fileSize, bool protocol) {
  // A protocol recording must also have room for its texts: 26 x 100 = 2600 bytes on top of the
  // header. That is measured against the file's length, so the head passed in only has to cover
  // the header itself.
  const size_t least = kVrnHeaderSize + (protocol ? kProtocolTextsSize : 0);
  if (!data || fileSize < least || headBytes < kVrnHeaderSize)
    return "файл короче заголовка (" + std::to_string(fileSize) + " байт из " + std::to_string(least) + ")";
  auto header = std::make_unique<VrnHeader>();
  std::memcpy(header->bytes, data, kVrnHeaderSize);
  std::string bad = CheckVrnHeader(*header);
  if (!bad.empty()) return bad;
  // The channel counts are derived from hardware fields, so they are computed only after
  // CheckVrnHeader has accepted the header.
  const HardwareRecord hardware = header->Hardware();
  const int channels = CAcquisition::GetChannelCount(1, hardware, true);
  const int main = CAcquisition::GetChannelCount(2, hardware, true);
  if (channels < 1) return "в записи нет каналов данных";
  if (main > channels) return "основные каналы не умещаются в кадре";
  return {};
}

std::string CheckCvrnPartBytes(const uint8_t* data, size_t size, const SysConfiguration& current) {
  // The magic is tested before the length, so a three-byte file is reported as not compressed,
  // while one holding just "cvrn" is reported as too short.
  if (!HasCvrnMagic(data, size)) return "нет признака сжатого файла";
  if (size < sizeof(CvrnHeader))
    return "файл короче заголовка (" + std::to_string(size) + " байт из " +
           std::to_string(sizeof(CvrnHeader)) + ")";
  CvrnHeader header;
  std::memcpy(&header, data, sizeof header);
  if (header.Version != 1) return "неизвестная версия сжатого файла";
  const HardwareRecord hardware = CvrnHardware(header);
  std::string bad = CheckHeaderHardware(hardware);
  if (!bad.empty()) return "недопустимые аппаратные параметры (" + bad + ")";
  // The part's fields are laid over a copy, so a rejected part leaves the configuration in force
  // untouched.
  auto config = std::make_unique<SysConfiguration>(current);
  CvrnConfigInto(header, *config);
  bad = CheckSysConfiguration(*config);
  if (!bad.empty()) return "недопустимые значения настроек (" + bad + ")";
  const int channels = CAcquisition::GetChannelCount(1, hardware, true);
  const int main = CAcquisition::GetChannelCount(2, hardware, true);
  if (main < 1) return "в записи нет основных каналов";
  if (main > channels) return "основные каналы не умещаются в кадре";
  return {};
}

int CvrnPartMainChannels(const uint8_t* data, size_t size) {
  if (!data || size < sizeof(CvrnHeader)) return 0;
  CvrnHeader header;
  std::memcpy(&header, data, sizeof header);
  return CAcquisition::GetChannelCount(2, CvrnHardware(header), true);
}

std::vector<int16_t> CvrnPartPoints(const uint8_t* data, size_t size, int mainChannels) {
  // Requiring more than a header keeps the unsigned subtraction below from wrapping, and at least
  // one channel keeps the division from being by zero.
  if (!data || mainChannels < 1 || size <= sizeof(CvrnHeader)) return {};
  const size_t frameBytes = 4 * static_cast<size_t>(mainChannels);
  // The division drops an incomplete last frame. With 3 main channels a frame takes 12 bytes, so
  // 30 bytes behind the header give 2 frames, or 12 values.
  const size_t frames = (size - sizeof(CvrnHeader)) / frameBytes;
  if (frames == 0) return {};
  std::vector<int16_t> points(frames * 2 * static_cast<size_t>(mainChannels));
  std::memcpy(points.data(), data + sizeof(CvrnHeader), frames * frameBytes);
  return points;
}

// The tail must hold all 2600 bytes, since no length is passed to check against.
std::vector<std::string> ProtocolTexts(const uint8_t* tail) {
  std::vector<std::string> texts(kProtocolTextCount);
  for (size_t i = 0; i < kProtocolTextCount; ++i) {
    const char* slot = reinterpret_cast<const char*>(tail + i * kProtocolTextWidth);
    // A slot without a zero byte gives length 100, so the text never runs into the next slot.
    const size_t length = std::find(slot, slot + kProtocolTextWidth, '\0') - slot;
    texts[i] = Cp1251ToUtf8(std::string_view(slot, length));
  }
  return texts;
}

std::vector<int16_t> PointFramesToFrames(const int16_t* points, size_t count, int mainChannels,
                                         int dataChannels) {
  if (dataChannels <= 0 || mainChannels <= 0) return {};
  const size_t C = static_cast<size_t>(dataChannels);
  const size_t M = static_cast<size_t>(mainChannels);
  // Copying only the channels both layouts have keeps reads within the point frame and writes
  // within the output frame.
  const size_t shown = std::min(M, C);
  // Three values per channel, zeroed in advance. With M = 2 and C = 3, the input X1 Y1 X2 Y2
  // becomes X1 Y1 0 X2 Y2 0 0 0 0.
  std::vector<int16_t> frames(count * 3 * C, 0);
  for (size_t i = 0; i < count; ++i) {
    const int16_t* p = points + i * 2 * M;
    int16_t* f = frames.data() + i * 3 * C;
    for (size_t m = 0; m < shown; ++m) {
      f[3 * m] = p[2 * m];
      f[3 * m + 1] = p[2 * m + 1];
    }
  }
  return frames;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno ? errno : EISDIR;
    ::close(fd);
    // The close call may overwrite errno, so the value saved before it is put back for the caller
    // to report.
    errno = err;
    return false;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    errno = ENOMEM;
    return false;
  }
  size_t got = 0;
  // A read may deliver less than asked, so the loop goes on from what has arrived. Bytes appended
  // after the size was taken are not read.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      errno = err;
      return false;
    }
    // The file has become shorter since its size was taken; the buffer is then cut to what was
    // read, and the call still succeeds.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  // The caller's buffer is replaced only here, so on failure it keeps its old content.
  out = std::move(bytes);
  return true;
}

bool ReadFilePart(const std::filesystem::path& path, uint64_t offset, size_t bytes, std::vector<uint8_t>& out,
                  uint64_t& length) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  length = static_cast<uint64_t>(st.st_size);
  // For a file of 1000 bytes, offset 900 leaves 100 bytes. Offset 1200 leaves 0 instead of a
  // wrapped huge number, and the call then succeeds with an empty buffer.
  const uint64_t available = offset < length ? length - offset : 0;
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(bytes, available)));
  size_t got = 0;
  while (got < buf.size()) {
    const ssize_t n = ::pread(fd, buf.data() + got, buf.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // The size was already limited to what the file held, so a shortfall here is an error or a file
  // that shrank, and out stays as it was.
  if (got < buf.size()) return false;
  out = std::move(buf);
  return true;
}

bool CopyFileHead(const std::filesystem::path& from, int out, uint64_t bytes) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  uint64_t done = 0;
  bool inKernel = true;
  std::vector<uint8_t> buf;
  while (done < bytes) {
    // Each round moves at most 16 MiB, which also bounds the fallback buffer.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(bytes - done, size_t{1} << 24));
    ssize_t n = -1;
    if (inKernel) {
      // Explicit offsets leave the file positions of both descriptors alone. After a switch to the
      // fallback, copying therefore resumes at done with nothing lost or repeated.
      loff_t inOff = static_cast<loff_t>(done), outOff = static_cast<loff_t>(done);
      n = ::copy_file_range(in, &inOff, out, &outOff, want, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        inKernel = false;  // the system cannot copy these two files itself
        continue;
      }
    } else {
      if (buf.size() < want) buf.resize(want);
      n = ::pread(in, buf.data(), want, static_cast<off_t>(done));
      if (n > 0) {
        ssize_t written = 0;
        // A write may take only part of the chunk. Done grows only after the whole chunk has been
        // written.
        while (written < n) {
          const ssize_t w = ::pwrite(out, buf.data() + written, static_cast<size_t>(n - written),
                                     static_cast<off_t>(done + static_cast<uint64_t>(written)));
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) {
            n = -1;
            break;
          }
          written += w;
        }
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // an error, or the source ended early
    done += static_cast<uint64_t>(n);
  }
  ::close(in);
  return done == bytes;
}

namespace {

constexpr size_t kCvrnHeader = sizeof(CvrnHeader);

// Copying the bytes avoids an unaligned read, as data may start at any address. The caller
// guarantees four bytes at offset.
int32_t FlagAt(const uint8_t* data, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, data + offset, sizeof v);
  return v;
}

// One part's point frames (whole ones only) and its two flags.
struct Part {
  std::vector<int16_t> points;
  int32_t first = 0;
  int32_t last = 0;
};

// Needs at least a whole header in data, because the flags are read without a length check; both
// callers test that first.
Part PartOf(const uint8_t* data, size_t size, int mainChannels) {
  Part p;
  p.first = FlagAt(data, offsetof(CvrnHeader, FirstPart));
  p.last = FlagAt(data, offsetof(CvrnHeader, LastPart));
  p.points = CvrnPartPoints(data, size, mainChannels);
  return p;
}

// A neighbour, or false when it ends the walk.
bool ReadNeighbour(const std::filesystem::path& path, int mainChannels, Part& out) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  if (bytes.size() < kCvrnHeader || !HasCvrnMagic(bytes.data(), bytes.size())) return false;
  // A different channel count means another frame size, so joining such a part would shift the
  // channels of the points after it.
  if (CvrnPartMainChannels(bytes.data(), bytes.size()) != mainChannels) return false;
  out = PartOf(bytes.data(), bytes.size(), mainChannels);
  return true;
}

}  // namespace

bool GatherCvrnSeries(const std::filesystem::path& opened, const uint8_t* openedBytes, size_t size,
                      int mainChannels, CvrnSeries& out, std::string& error) {
  out = CvrnSeries{};
  if (mainChannels < 1 || !openedBytes || size < kCvrnHeader) {
    error = "Ошибка чтения заголовка файла";
    return false;
  }
  // A bare file name has no parent path, so the current directory is searched.
  const std::filesystem::path dir = opened.has_parent_path() ? opened.parent_path() : ".";
  const std::string name = opened.filename().string();

  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) {
    error = "Невозможно создать список файлов текущей директории";
    return false;
  }
  for (const std::filesystem::directory_entry& e : it) {
    const std::string n = e.path().filename().string();
    // The test is case-sensitive, and a file named just ".cvrn" is not taken.
    if (n.size() > 5 && n.compare(n.size() - 5, 5, ".cvrn") == 0) names.push_back(n);
  }
  // Directory order is unspecified, so the series order rests on this sort. It compares bytes, not
  // numbers: "a10.cvrn" comes before "a2.cvrn".
  std::sort(names.begin(), names.end());  // by the bytes of the names
  const auto here = std::find(names.begin(), names.end(), name);
  // The opened file may be absent from the list, for example under another extension; -1 then
  // skips both walks and the series consists of that part alone.
  const ptrdiff_t at = here == names.end() ? -1 : here - names.begin();

  std::deque<Part> parts;
  parts.push_back(PartOf(openedBytes, size, mainChannels));
  out.first = out.last = opened;
  if (at >= 0) {
    // The flag belongs to the part taken last, so the walk includes the part marked as first and
    // stops there. With parts a, b, c, d, where c is opened and marked as last and b is marked as
    // first, the result is b, c.
    int32_t firstFlag = parts.front().first;
    for (ptrdiff_t i = at - 1; firstFlag == 0 && i >= 0; --i) {
      Part p;
      const std::filesystem::path path = dir / names[static_cast<size_t>(i)];
      if (!ReadNeighbour(path, mainChannels, p)) break;
      firstFlag = p.first;
      parts.push_front(std::move(p));
      out.first = path;
    }
    int32_t lastFlag = parts.back().last;
    for (size_t i = static_cast<size_t>(at) + 1; lastFlag == 0 && i < names.size(); ++i) {
      Part p;
      const std::filesystem::path path = dir / names[i];
      if (!ReadNeighbour(path, mainChannels, p)) break;
      lastFlag = p.last;
      parts.push_back(std::move(p));
      out.last = path;
    }
  }
  size_t total = 0;
  for (const Part& p : parts) total += p.points.size();
  out.points.reserve(total);
  for (const Part& p : parts) out.points.insert(out.points.end(), p.points.begin(), p.points.end());
  // Each point frame has an X and a Y per main channel: 1200 values with 3 channels are 200
  // frames.
  out.pointFrames = total / (2 * static_cast<size_t>(mainChannels));
  out.parts = static_cast<int>(parts.size());
  return true;
}

}  // namespace vz
