/*
 * Thins a recording for display by keeping, per channel, the lowest and highest Y of each group of
 * 2 × compression frames. MinMaxDecimator carries an unfinished group from one Feed to the next,
 * so a recording can arrive in pieces of any size; DecimateMinMax runs it over a buffer and
 * CompressDisplayData from file to file. CompressData applies the latter to the acquisition
 * object's files, unless the DisplayDataAhead in force for that object is still making the display
 * file or already holds a matching one. DecimatedFrames gives the resulting frame count and is
 * asked first, because a recording too short for one group yields nothing.
 */
#include "processing/decimation.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <system_error>

#include "acquisition/fileproduction.h"
#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "processing/binaryrecordingfile.h"

namespace vz {
namespace {

constexpr const char* kMsgReadError = "Ошибка чтения временного файла";
constexpr const char* kMsgWriteError = "Ошибка записи файла сжатых данных";
constexpr const char* kMsgTempNotOpen = "Невозможно открыть временный файл";
constexpr const char* kMsgCannotCreate = "Невозможно создать временный файл";

// Progress positions are int while frame counts are 64-bit, so larger values stay at INT_MAX
// instead of wrapping.
int ProgressValue(uint64_t v) {
  return v > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

}  // namespace

// Picks the compression from the window width less 69, at least 1. With clientWidth 1093 the width
// is 1024, so 10000 frames give 10000 / 1024 + 1 = 10. The + 1 keeps the result at 1 or more even
// for an empty recording.
int FitCompression(uint64_t frames, int clientWidth) {
  const int64_t width = std::max<int64_t>(1, static_cast<int64_t>(clientWidth) - 69);
  const uint64_t c = frames / static_cast<uint64_t>(width) + 1;
  return static_cast<int>(std::min<uint64_t>(c, kMaxCompression));
}

// Two frames remain per complete group, and a trailing partial group is dropped: 20 frames at
// compression 3 make three groups of 6, so 6 frames. Fewer than 2c frames give 0, which at
// compression 1 also applies to a single frame.
uint64_t DecimatedFrames(uint64_t frames, int compression) {
  const uint64_t c = static_cast<uint64_t>(std::max(1, compression));
  if (frames < 2 * c) return 0;
  if (c == 1) return frames;
  return 2 * (frames / (2 * c));
}

MinMaxDecimator::MinMaxDecimator(int channels, int compression)
    : channels_(std::max(1, channels)),
      compression_(std::max(1, compression)),
      group_(2 * static_cast<size_t>(compression_)),
      max_(channels_),
      min_(channels_) {
  // Rounded down to whole vectors of 16 values, so a load never runs past the frame: 16 channels
  // are 48 values and 3 vectors, 5 channels are 15 values and none. At most 6 vectors are used,
  // the largest instance Feed can select.
  if (__builtin_cpu_supports("avx2")) vectors_ = std::min(6, 3 * channels_ / 16);
  hiAll_.assign(16 * static_cast<size_t>(vectors_), 0);
  loAll_.assign(16 * static_cast<size_t>(vectors_), 0);
  // A channel is covered when its Y lies inside the vectors. With 6 channels (18 values, one
  // vector) the Y positions 1 to 13 cover channels 0 to 4; channel 5 has its Y at 16 and is left
  // to Scan.
  for (int c = 0; c < channels_ && 3 * c + 1 < 16 * vectors_; ++c) {
    covered_ = c + 1;
    const int p = 3 * c + 1;
    // The byte mask has two bits per 16-bit value; keeping one makes ScanVectors visit each
    // changed Y once. Channel 2 has Y at position 7, hence bit 14.
    yBits_[p / 16] |= 1u << (2 * (p % 16));  // the low byte's bit of the value
  }
}

namespace {

// The frames after a group's first through the vector units: V vectors of
// 16 values of each frame against the running extremes of those positions,
// `hiAll` and `loAll`; the bits `yBits` of each vector's mask are its Y
// positions. `first` is the group index of the first frame.
template <int V>
__attribute__((target("avx2"))) void ScanVectors(const int16_t* frames, size_t count, size_t stride,
                                                 uint32_t first, int16_t* hiAll, int16_t* loAll,
                                                 const uint32_t* yBits, MinMaxDecimator::Extreme* hi,
                                                 MinMaxDecimator::Extreme* lo) {
  // The running extremes stay in these locals for the whole run; memory is touched for them only
  // at its start and end.
  __m256i hv[V], lv[V];
#pragma GCC unroll 6
  for (int k = 0; k < V; ++k) {
    hv[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hiAll + 16 * k));
    lv[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(loAll + 16 * k));
  }
  for (size_t i = 0; i < count; ++i) {
    const int16_t* frame = frames + i * stride;
#pragma GCC unroll 6
    for (int k = 0; k < V; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frame + 16 * k));
      // Both comparisons are strict, so an equal value changes nothing and the earlier frame stays
      // the extreme. X and time stamp positions are compared as well, but yBits masks them out.
      const __m256i changed = _mm256_or_si256(_mm256_cmpgt_epi16(v, hv[k]), _mm256_cmpgt_epi16(lv[k], v));
      uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(changed)) & yBits[k];
      hv[k] = _mm256_max_epi16(hv[k], v);
      lv[k] = _mm256_min_epi16(lv[k], v);
      while (bits) {
        // Bit 14 of vector 0 gives position 7 and channel (7 - 1) / 3 = 2. X and the time stamp
        // are then read from the frame itself, so they may lie in a neighbouring vector.
        const int p = 16 * k + __builtin_ctz(bits) / 2;
        bits &= bits - 1;
        const int c = (p - 1) / 3;
        const int16_t y = frame[p];
        const auto at = static_cast<uint32_t>(first + i);
        // The bit says only that Y left the range between the extremes. Since the low never
        // exceeds the high, a Y that is not above the high must be below the low.
        if (y > hi[c].y) {
          hi[c] = {frame[p - 1], y, frame[p + 1], at};
        } else {
          lo[c] = {frame[p - 1], y, frame[p + 1], at};
        }
      }
    }
  }
#pragma GCC unroll 6
  // Stored back so that the next run of the same group, perhaps from a later piece, continues from
  // these extremes.
  for (int k = 0; k < V; ++k) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(hiAll + 16 * k), hv[k]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(loAll + 16 * k), lv[k]);
  }
}

}  // namespace

// Appends to `out` the groups completed by these frames and keeps the unfinished one for the next
// call. With groups of 6, feeding 4 frames emits nothing; 8 more complete two groups and append 4
// frames. At compression 1 every frame is passed through.
void MinMaxDecimator::Feed(const int16_t* frames, size_t count, std::vector<int16_t>& out) {
  const size_t stride = 3 * static_cast<size_t>(channels_);
  if (compression_ == 1) {
    out.insert(out.end(), frames, frames + count * stride);
    seen_ += count;
    return;
  }
  size_t f = 0;
  while (f < count) {
    if (inGroup_ == 0) {
      Start(frames + f * stride);
      ++f;
      inGroup_ = 1;
      continue;
    }
    // A run ends at the group's end or the piece's end, whichever comes first, so all its frames
    // belong to one group.
    const size_t n = std::min(group_ - inGroup_, count - f);
    const int16_t* at = frames + f * stride;
    const auto first = static_cast<uint32_t>(inGroup_);
    int16_t* hiAll = hiAll_.data();
    int16_t* loAll = loAll_.data();
    switch (vectors_) {
      case 1: ScanVectors<1>(at, n, stride, first, hiAll, loAll, yBits_, max_.data(), min_.data()); break;
      case 2: ScanVectors<2>(at, n, stride, first, hiAll, loAll, yBits_, max_.data(), min_.data()); break;
      case 3: ScanVectors<3>(at, n, stride, first, hiAll, loAll, yBits_, max_.data(), min_.data()); break;
      case 4: ScanVectors<4>(at, n, stride, first, hiAll, loAll, yBits_, max_.data(), min_.data()); break;
      case 5: ScanVectors<5>(at, n, stride, first, hiAll, loAll, yBits_, max_.data(), min_.data()); break;
      case 6: ScanVectors<6>(at, n, stride, first, hiAll, loAll, yBits_, max_.data(), min_.data()); break;
      // Without vectors covered_ is 0, and the Scan below handles every channel.
      default: break;
    }
    // Must come before inGroup_ is advanced, because Scan numbers its frames from inGroup_.
    Scan(at, n, covered_);
    f += n;
    inGroup_ += n;
    if (inGroup_ == group_) {
      Emit(out);
      inGroup_ = 0;
    }
  }
  seen_ += count;
}

void MinMaxDecimator::Start(const int16_t* frame) {
  // The group's first frame starts both extremes.
  for (int c = 0; c < channels_; ++c) {
    max_[c] = min_[c] = {frame[3 * c], frame[3 * c + 1], frame[3 * c + 2], 0};
  }
  // The vector extremes must start from the same frame as max_ and min_; ScanVectors relies on
  // both agreeing at the Y positions. Their size never exceeds a frame.
  std::copy(frame, frame + hiAll_.size(), hiAll_.begin());
  std::copy(frame, frame + loAll_.size(), loAll_.begin());
}

// The scalar counterpart of ScanVectors for channels `from` and up, with the same strict
// comparisons, so ties keep the earlier frame here too.
void MinMaxDecimator::Scan(const int16_t* frames, size_t count, int from) {
  if (from >= channels_) return;
  const size_t stride = 3 * static_cast<size_t>(channels_);
  Extreme* hi = max_.data();
  Extreme* lo = min_.data();
  for (size_t i = 0; i < count; ++i) {
    const int16_t* frame = frames + i * stride;
    const auto at = static_cast<uint32_t>(inGroup_ + i);
    // A new extreme is rare once a group is under way: one comparison
    // each way per channel and frame.
    for (int c = from; c < channels_; ++c) {
      const int16_t y = frame[3 * c + 1];
      if (y > hi[c].y) {
        hi[c] = {frame[3 * c], y, frame[3 * c + 2], at};
      } else if (y < lo[c].y) {
        lo[c] = {frame[3 * c], y, frame[3 * c + 2], at};
      }
    }
  }
}

// Appends two frames, the earlier extreme of each channel in the first. Channels are ordered
// independently, so one output frame can mix moments of the group; each channel therefore carries
// its own time stamp.
void MinMaxDecimator::Emit(std::vector<int16_t>& out) const {
  const size_t stride = 3 * static_cast<size_t>(channels_);
  const size_t at = out.size();
  out.resize(at + 2 * stride);
  int16_t* first = out.data() + at;
  int16_t* second = first + stride;
  for (int c = 0; c < channels_; ++c) {
    // A minimum at index 1 and a maximum at index 4 put the minimum first. If Y never changed,
    // both extremes are the group's first frame and it is written twice.
    const bool minFirst = min_[c].frame < max_[c].frame;
    const Extreme& a = minFirst ? min_[c] : max_[c];
    const Extreme& b = minFirst ? max_[c] : min_[c];
    first[3 * c] = a.x;
    first[3 * c + 1] = a.y;
    first[3 * c + 2] = a.stamp;
    second[3 * c] = b.x;
    second[3 * c + 1] = b.y;
    second[3 * c + 2] = b.stamp;
  }
}

// Thins in place and returns the new frame count; values behind the returned frames are left over
// and not meaningful. At compression 1 the buffer stays untouched.
size_t DecimateMinMax(int16_t* frames, size_t count, int channels, int compression,
                      const ProgressSink& progress) {
  const size_t left = static_cast<size_t>(DecimatedFrames(count, compression));
  if (left == 0) return 0;
  if (std::max(1, compression) == 1) return count;
  MinMaxDecimator decimator(channels, compression);
  const size_t stride = 3 * static_cast<size_t>(std::max(1, channels));
  std::vector<int16_t> out;
  out.reserve(left * stride);
  constexpr size_t kStep = 8192;
  // The step only paces the progress display; it need not be a multiple of the group, since the
  // decimator carries groups across calls.
  for (size_t f = 0; f < count; f += kStep) {
    progress.SetPosition(ProgressValue(f + 2));
    decimator.Feed(frames + f * stride, std::min(kStep, count - f), out);
  }
  std::copy(out.begin(), out.end(), frames);
  return left;
}

// Copies the header and then the thinned frames. Both files are used sequentially after the
// initial seek, so `display` must stand at its start. A recording with too few frames for one
// group leaves a header-only file and still returns true.
bool CompressDisplayData(RecordingFile& processed, RecordingFile& display, int channels,
                         int compression, bool showProgress, const ProgressSink& progress,
                         size_t pieceBytes) {
  const int d = std::max(1, channels);
  const size_t frameBytes = 6 * static_cast<size_t>(d);
  const uint64_t length = processed.Length();
  // The division drops the bytes of an incomplete last frame.
  const uint64_t frames =
      length > kRecordingHeaderBytes ? (length - kRecordingHeaderBytes) / frameBytes : 0;
  if (showProgress) progress.Show("Сжатие данных", ProgressValue(frames + 3), 0);

  // The header, as much of it as there is.
  const size_t headerBytes = static_cast<size_t>(std::min<uint64_t>(length, kRecordingHeaderBytes));
  std::vector<uint8_t> header(headerBytes);
  bool readOk = processed.Seek(0) && processed.Read(header.data(), headerBytes);
  bool writeOk = readOk && display.Write(header.data(), headerBytes);
  // A file shorter than the header returns false without a message. A failed read also leaves
  // writeOk false, so the read error is tested first when choosing the message.
  if (!readOk || !writeOk || length < kRecordingHeaderBytes) {
    progress.End();
    if (!readOk) ShowMessage(kMsgReadError, MsgIcon::Stop);
    else if (!writeOk) ShowMessage(kMsgWriteError, MsgIcon::Stop);
    return false;
  }
  progress.SetPosition(1);
  progress.SetPosition(2);

  const uint64_t left = DecimatedFrames(frames, compression);
  if (left > 0) {
    MinMaxDecimator decimator(d, compression);
    // At least one frame, even when pieceBytes is smaller than a frame.
    const size_t pieceFrames = std::max<size_t>(1, pieceBytes / frameBytes);
    std::vector<int16_t> piece(pieceFrames * 3 * static_cast<size_t>(d));
    std::vector<int16_t> out;
    uint64_t done = 0;
    while (done < frames) {
      progress.SetPosition(ProgressValue(done + 2));
      const size_t count = static_cast<size_t>(std::min<uint64_t>(pieceFrames, frames - done));
      if (!processed.Read(piece.data(), count * frameBytes)) {
        readOk = false;
        break;
      }
      out.clear();
      decimator.Feed(piece.data(), count, out);
      // A piece may complete no group, in which case there is nothing to write.
      if (!out.empty() && !display.Write(out.data(), out.size() * sizeof(int16_t))) {
        writeOk = false;
        break;
      }
      done += count;
    }
  }
  progress.SetPosition(ProgressValue(left + 2));
  progress.End();
  if (!readOk) ShowMessage(kMsgReadError, MsgIcon::Stop);
  else if (!writeOk) ShowMessage(kMsgWriteError, MsgIcon::Stop);
  return readOk && writeOk;
}

namespace {

// "C:\compdata.vrn" removed and created anew as the acquisition object's
// display file; false when it cannot be created.
bool RecreateDisplayFile(CAcquisition& acquisition) {
  // On failure the acquisition object is left without a display file, since the old one is already
  // released here. Removal errors are ignored; the creation below decides the result.
  if (acquisition.m_pCompDataFile) {
    acquisition.m_pCompDataFile->Close();
    acquisition.m_pCompDataFile.reset();
    std::error_code ec;
    std::filesystem::remove(MapPath(CAcquisition::kCompDataName), ec);
  }
  auto display = std::make_unique<BinaryFile>();
  if (!display->Open(MapPathForWriting(CAcquisition::kCompDataName), BinaryFile::Mode::CreateFresh))
    return false;
  acquisition.m_pCompDataFile = std::move(display);
  return true;
}

// The innermost living DisplayDataAhead. Each one remembers its predecessor, so they must be
// destroyed in reverse order of construction.
DisplayDataAhead* g_ahead = nullptr;

}  // namespace

// Rebuilds the display file from the processed one. True can also mean that nothing was done,
// because the file is being made or already matches.
bool CompressData(CAcquisition& acquisition, int compression, bool showProgress,
                  const ProgressSink& progress) {
  const FileProduction producing;
  BinaryFile* source = acquisition.m_pSecondTempFile.get();
  if (source == nullptr) return false;
  const int channels = std::max(1, static_cast<int>(CAcquisition::GetChannelCount(1)));
  if (DisplayDataAhead* ahead = DisplayDataAhead::Of(acquisition)) {
    // A call from inside the processing (a compression confirmed while its
    // progress window keeps the windows alive) touches neither file: the
    // processing is writing both. The call that follows the processing
    // makes the display file at the compression then in force.
    if (ahead->Making()) return true;
    // Made with the processing: nothing to read back.
    if (ahead->Holds(compression, channels)) return true;
    ahead->Drop();
  }
  if (!source->IsOpen() &&
      !source->Open(MapPath(acquisition.m_SecondTempFileName), BinaryFile::Mode::OpenReadWrite)) {
    ShowMessage(kMsgTempNotOpen);
    return false;
  }
  if (!RecreateDisplayFile(acquisition)) {
    ShowMessage(kMsgCannotCreate, MsgIcon::Stop);
    return false;
  }
  BinaryRecordingFile in(source);
  BinaryRecordingFile out(acquisition.m_pCompDataFile.get());
  return CompressDisplayData(in, out, channels, compression, showProgress, progress);
}

DisplayDataAhead::DisplayDataAhead(CAcquisition& acquisition, int compression)
    : acquisition_(acquisition), compression_(std::max(1, compression)), previous_(g_ahead) {
  g_ahead = this;
}

DisplayDataAhead::~DisplayDataAhead() { g_ahead = previous_; }

// Looks only at the innermost object; one further out is not found, even if it belongs to this
// acquisition.
DisplayDataAhead* DisplayDataAhead::Of(const CAcquisition& acquisition) {
  return g_ahead && &g_ahead->acquisition_ == &acquisition ? g_ahead : nullptr;
}

BinaryFile* DisplayDataAhead::CreateDisplayFile() {
  // Cleared first because the previous display file is about to go; if creation fails, Holds keeps
  // answering false.
  made_ = false;
  if (!RecreateDisplayFile(acquisition_)) return nullptr;
  return acquisition_.m_pCompDataFile.get();
}

// Records which files the result belongs to, and the processed file's length, for Holds to
// compare. It has to run once both files are in their final state, as a later replacement or
// change of length makes Holds fail.
void DisplayDataAhead::Made(bool whole, int channels) {
  making_ = false;
  made_ = whole;
  channels_ = channels;
  processed_ = acquisition_.m_pSecondTempFile.get();
  processedLength_ = processed_ ? processed_->Length() : -1;
  display_ = acquisition_.m_pCompDataFile.get();
}

// The remembered pointers are only compared, never followed, so they may outlive their files. The
// length check catches a processed file that has grown or shrunk since Made.
bool DisplayDataAhead::Holds(int compression, int channels) const {
  if (!made_ || compression != compression_ || channels != channels_) return false;
  const BinaryFile* processed = acquisition_.m_pSecondTempFile.get();
  const BinaryFile* display = acquisition_.m_pCompDataFile.get();
  return processed && processed == processed_ && processed->IsOpen() && processed->Length() == processedLength_ &&
         display && display == display_ && display->IsOpen();
}

}  // namespace vz
