/*
 * Turns a recording held as fixed-size frames into its processed form and its defect counts.
 * Frames go through a FrameTransform, either in place in memory or streamed from the temporary
 * file into a second file, while an optional decimator thins the same frames for a display file.
 * The streaming overload works only on RecordingFile pointers and callbacks, and the CAcquisition
 * overload supplies these from the acquisition's own files. Defects are counted as rises of a
 * per-frame level taken from the main channels' Y. DefectListBuilder keeps its state between Feed
 * calls and needs Finish before its thinned list or counts are complete.
 */
#include "processing/dataprocessing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <climits>
#include <cstring>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "acquisition/fileproduction.h"
#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "processing/binaryrecordingfile.h"
#include "processing/decimation.h"
#include "processing/frametransform.h"
#include "processing/signalhelpers.h"

namespace vz {
namespace {

constexpr const char* kMsgTempNotOpen = "Невозможно открыть временный файл";
constexpr const char* kMsgReadError = "Ошибка чтения временного файла";
constexpr const char* kMsgWriteError = "Ошибка записи временного файла";

// Frames transformed between two progress updates.
constexpr size_t kProgressStep = 4096;

int ProgressValue(uint64_t v) {
  // Counts beyond INT_MAX are held at INT_MAX, so a long recording cannot turn into a negative
  // progress position.
  return v > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

// A level in millivolts as a count threshold; 0 (none) when not positive.
double ThresholdCounts(int32_t millivolts) {
  // FrameLevel skips a threshold of 0, so a setting of zero or less switches that level off
  // instead of matching every frame.
  return millivolts > 0 ? millivolts * kCountsPerMillivolt : 0.0;
}

// Level of one frame: 2 when any main channel's |Y| exceeds threshold 2,
// else 1 when any exceeds threshold 1, else 0. `stride` values per channel,
// Y the second of them.
int FrameLevel(const int16_t* frame, int mainChannels, size_t stride, double t1, double t2) {
  int level = 0;
  for (int c = 0; c < mainChannels; ++c) {
    // The value is widened to int before the absolute value is taken, so -32768 gives 32768, which
    // a 16-bit result could not hold. Both comparisons are strict: a Y equal to the threshold does
    // not count.
    const int y = std::abs(static_cast<int>(frame[stride * c + 1]));
    if (t2 > 0.0 && y > t2) return 2;
    if (t1 > 0.0 && y > t1) level = 1;
  }
  return level;
}

// The count of the unthinned frames: each rise of the level counts once at
// the level it rises to.
void CountRise(int level, int& prev, DefectCounts& counts) {
  // Levels 0, 1, 2, 1, 2, 0 give one level-1 and two level-2 events: falling back to 1 lowers
  // prev, so the next 2 is a new rise. A direct rise from 0 to 2 counts at level 2 only.
  if (level > prev) {
    if (level == 2) {
      ++counts.level2;
    } else if (level == 1) {
      ++counts.level1;
    }
  }
  prev = level;
}

// The count of the thinned frames: a rise to level 2 also counts a level-1
// event unless it comes straight from level 1, and one low frame inside an
// event does not end it.
void CountThinnedRise(int level, int& prev, DefectCounts& counts) {
  if (level > prev) {
    if (level == 2) {
      ++counts.level2;
      if (prev != 1) ++counts.level1;
    } else if (level == 1) {
      ++counts.level1;
    }
  }
  // The value 3 marks the first low frame after an event. It is above every real level, so the
  // next frame cannot count as a rise; a second low frame puts prev back to 0. Levels 2, 0, 2, 0,
  // 0, 1 from prev 0 give one level-2 event and two level-1 events, the first of them counted
  // along with the level 2.
  prev = (level == 0 && (prev == 1 || prev == 2)) ? 3 : level;
}

}  // namespace

RecordingLayout RecordingLayout::Normalised() const {
  RecordingLayout l = *this;
  l.channels = std::max(1, channels);
  // The additional channel takes one position, so the main channels must fit in the rest. With
  // channels 0 and an additional channel, the result is one channel and no main channels.
  const int room = l.additional ? l.channels - 1 : l.channels;
  l.mainChannels = std::clamp(mainChannels, 0, room);
  return l;
}

RecordingLayout CurrentRecordingLayout(const HardwareRecord& hardware) {
  // The acquisition object's one rule; `hardware` is the layout in force.
  (void)hardware;
  const FrameLayout frame = CAcquisition::GetFrameLayout();
  RecordingLayout l;
  l.channels = frame.channels;
  l.mainChannels = frame.mainChannels;
  l.additional = frame.additional;
  return l.Normalised();
}

FrameLayout RecordingLayout::Frame() const {
  const RecordingLayout n = Normalised();
  FrameLayout f;
  f.channels = n.channels;
  f.mainChannels = n.mainChannels;
  f.additional = n.additional;
  return f.Normalised();
}

bool TakeIfGreater(SampleExtremum& extremum, int16_t value, int32_t frame) {
  // The strict comparison keeps the earliest frame among equal values. The result tells the caller
  // whether to replace what it stores beside the extremum, as Feed does with X and the stamp.
  if (value > extremum.value) {
    extremum.value = value;
    extremum.frame = frame;
    return true;
  }
  return false;
}

bool TakeIfLess(SampleExtremum& extremum, int16_t value, int32_t frame) {
  if (value < extremum.value) {
    extremum.value = value;
    extremum.frame = frame;
    return true;
  }
  return false;
}

void TransformFrames(int16_t* frames, size_t count, const RecordingLayout& layout,
                     const SysConfiguration& configuration,
                     const SysConfiguration& gapConfiguration) {
  FrameTransform(layout, configuration, gapConfiguration).Apply(frames, count);
}

bool ProcessData(int16_t* frames, size_t count, const RecordingLayout& layout,
                 const SysConfiguration& configuration,
                 const SysConfiguration& gapConfiguration, int32_t* defects,
                 const ProgressSink& progress, bool automatic) {
  // The counter is only zeroed here; passing it also keeps the progress display from being shown,
  // as automatic operation does.
  if (defects) *defects = 0;
  const bool shown = defects == nullptr && !automatic;
  if (shown) progress.Show("Обработка данных", ProgressValue(count + 2), 0);
  const size_t stride = layout.FrameValues();
  const FrameTransform transform(layout, configuration, gapConfiguration);
  for (size_t f = 0; f < count; f += kProgressStep) {
    if (shown) progress.SetPosition(ProgressValue(f));
    // The last step takes what is left: 5000 frames are transformed as 4096 and then 904.
    transform.Apply(frames + f * stride, std::min(kProgressStep, count - f));
  }
  progress.End();
  return true;
}

bool ProcessRecord(ProcessRecordFiles& files, const RecordingLayout& layout,
                   const SysConfiguration& configuration,
                   const SysConfiguration& gapConfiguration, int32_t* defects,
                   const ProgressSink& progress, bool automatic, size_t pieceBytes) {
  // The result is false only when there is no temporary file. Later read and write failures are
  // reported by message and still return true, so a caller that needs the display file must look
  // at displayMade, which stays false until everything has succeeded.
  files.displayMade = false;
  if (files.temp == nullptr) {
    ShowMessage(kMsgTempNotOpen);
    return false;
  }
  RecordingFile& temp = *files.temp;
  const uint64_t length = temp.Length();
  // A file with no data behind its header ends the call here, before the processed file, the
  // display file or the defect counter is touched.
  if (length <= kRecordingHeaderBytes) return true;
  const uint64_t n = length - kRecordingHeaderBytes;
  const size_t frameBytes = layout.FrameBytes();
  const size_t frameValues = layout.FrameValues();
  const uint64_t frames = n / frameBytes;

  if (defects) *defects = 0;
  const bool shown = defects == nullptr && !automatic;
  if (shown) progress.Show("Обработка данных", ProgressValue(frames + 2), 0);

  std::vector<uint8_t> header(kRecordingHeaderBytes);
  // This read comes before createProcessed, so an unreadable header leaves the previous processed
  // file alone. It also leaves the read position at the first frame, and the reads that follow
  // rely on that.
  if (!temp.Seek(0) || !temp.Read(header.data(), header.size())) {
    progress.End();
    ShowMessage(kMsgReadError, MsgIcon::Stop);
    return true;
  }
  RecordingFile* out = files.createProcessed ? files.createProcessed() : nullptr;
  if (out == nullptr) {
    progress.End();
    return true;
  }
  RecordingFile* display = files.createDisplay ? files.createDisplay() : nullptr;
  // The display file is optional: failing to create or write it only clears displayOk, and the
  // processed file is still completed.
  bool displayOk = display != nullptr && display->Write(header.data(), header.size());
  std::optional<MinMaxDecimator> decimator;
  if (displayOk) decimator.emplace(layout.Normalised().channels, files.displayCompression);
  std::vector<int16_t> thinned;
  const FrameTransform transform(layout, configuration, gapConfiguration);

  // The processed file goes out through a staging buffer in blocks of
  // `block` bytes counted from the file's start; frames are read straight
  // into it behind what waits to be written. Sizes are even (the header and
  // the frames are whole 16-bit values), so the buffer holds values.
  const size_t block = std::max<size_t>(2, pieceBytes & ~size_t{1});
  // There is room for one frame beyond a block because a frame may be read while almost a whole
  // block waits. Between steps fewer than `block` bytes are staged, so even a frame longer than
  // the block fits.
  std::vector<int16_t> stage((block + frameBytes) / 2);
  size_t staged = 0;  // values waiting
  bool ok = true;
  const char* failure = nullptr;
  // Writes every full block and moves the remainder to the front; the two ranges may overlap,
  // hence memmove. Unless a write failed, fewer than `block` bytes remain, which keeps `room`
  // below above zero.
  auto writeBlocks = [&] {
    while (ok && 2 * staged >= block) {
      if (!out->Write(stage.data(), block)) {
        ok = false;
        failure = kMsgWriteError;
        return;
      }
      staged -= block / 2;
      std::memmove(stage.data(), stage.data() + block / 2, staged * 2);
    }
  };
  // The header passes through the same buffer, so block boundaries count from the start of the
  // file even when the header is longer than a block.
  for (size_t at = 0; ok && at < header.size();) {
    const size_t take = std::min(block - 2 * staged, header.size() - at);
    std::memcpy(stage.data() + staged, header.data() + at, take);
    staged += take / 2;
    at += take;
    writeBlocks();
  }

  // Runs of frames that stay in the first-level cache between their
  // transform and their thinning, in fours (the transform's vector steps).
  const size_t runFrames = std::max<size_t>(4, (size_t{8} << 10) / frameBytes / 4 * 4);
  uint64_t done = 0;
  while (ok && done < frames) {
    if (shown) progress.SetPosition(ProgressValue(done));
    const size_t room = block - 2 * staged;
    // As many whole frames as fit are read, but at least one, so the loop always advances. With a
    // block of 65536 bytes, 96-byte frames and 65472 bytes waiting, only 64 bytes are free: one
    // frame is read, 65568 bytes are staged, one block goes out and 32 bytes stay.
    const size_t count = static_cast<size_t>(
        std::min<uint64_t>(std::max<size_t>(1, room / frameBytes), frames - done));
    int16_t* piece = stage.data() + staged;
    if (!temp.Read(piece, count * frameBytes)) {
      ok = false;
      failure = kMsgReadError;
      break;
    }
    for (size_t r = 0; r < count; r += runFrames) {
      int16_t* run = piece + r * frameValues;
      const size_t k = std::min(runFrames, count - r);
      // The transform must come first, because it works in place and the decimator is to see
      // processed values.
      transform.Apply(run, k);
      if (decimator) decimator->Feed(run, k, thinned);
    }
    if (displayOk && 2 * thinned.size() >= block) {
      displayOk = display->Write(thinned.data(), 2 * thinned.size());
      thinned.clear();
    }
    staged += count * frameValues;
    done += count;
    writeBlocks();
  }
  // Sends the last partial block. It must go out before the incomplete frame's bytes, which are
  // written directly and not through the buffer.
  if (ok && staged > 0 && !out->Write(stage.data(), 2 * staged)) {
    ok = false;
    failure = kMsgWriteError;
  }
  // Bytes of an incomplete last frame are carried over as they are.
  const size_t tail = static_cast<size_t>(n - frames * frameBytes);
  if (ok && tail > 0) {
    std::vector<uint8_t> rest(tail);
    if (!temp.Read(rest.data(), tail)) {
      ok = false;
      failure = kMsgReadError;
    } else if (!out->Write(rest.data(), tail)) {
      ok = false;
      failure = kMsgWriteError;
    }
  }
  // What an earlier, longer processing left behind goes. The file is a
  // working copy made anew at every processing: it is not forced to disk.
  const uint64_t end = out->Position();
  if (out->Length() > end && !out->SetLength(end) && ok) {
    ok = false;
    failure = kMsgWriteError;
  }
  if (ok && displayOk && !thinned.empty()) displayOk = display->Write(thinned.data(), 2 * thinned.size());
  // A display file counts as made only if the processed file succeeded too, since both must
  // describe the same frames.
  files.displayMade = ok && displayOk;
  progress.End();
  if (failure) ShowMessage(failure, MsgIcon::Stop);

  // The reopening is tried after a failed run as well, so a second message can follow the first.
  if (!files.reopenProcessed || !files.reopenProcessed()) ShowMessage(kMsgTempNotOpen);
  return true;
}

bool ProcessRecord(CAcquisition& acquisition, const RecordingLayout& layout,
                   const SysConfiguration& configuration,
                   const SysConfiguration& gapConfiguration, int32_t* defects,
                   const ProgressSink& progress, bool automatic) {
  const FileProduction producing;
  BinaryRecordingFile temp(acquisition.m_pTempFile.get());
  BinaryRecordingFile processed;
  BinaryRecordingFile display;
  ProcessRecordFiles files;
  // An unusable temporary file is passed on as null, which the other overload answers with its
  // message and false.
  files.temp = temp.Usable() ? &temp : nullptr;
  // The callbacks capture locals by reference, so the wrappers they return must live in this
  // function until the other overload has finished.
  files.createProcessed = [&]() -> RecordingFile* {
    // The file of the last processing is written over: its pages are
    // rewritten where they are instead of freed and taken anew.
    const bool existed = acquisition.m_pSecondTempFile != nullptr;
    acquisition.CloseSecondTempFile(true);
    auto reused = std::make_unique<BinaryFile>();
    if (reused->Open(MapPath(acquisition.m_SecondTempFileName), BinaryFile::Mode::OpenReadWrite)) {
      acquisition.m_pSecondTempFile = std::move(reused);
    } else {
      if (existed) {
        std::error_code ec;
        std::filesystem::remove(MapPath(acquisition.m_SecondTempFileName), ec);
      }
      if (!acquisition.CreateSecondTempFile()) return nullptr;
    }
    processed.Bind(acquisition.m_pSecondTempFile.get());
    return &processed;
  };
  files.reopenProcessed = [&] {
    if (!acquisition.m_pSecondTempFile) return false;
    // This form of the close must leave the BinaryFile object in place, because the next statement
    // opens the file again through the same pointer.
    acquisition.CloseSecondTempFile(false);
    return acquisition.m_pSecondTempFile->Open(MapPath(acquisition.m_SecondTempFileName),
                                               BinaryFile::Mode::OpenReadWrite);
  };
  // The display file with it, when the decimation's channels are the
  // recording's.
  const int channels = layout.Normalised().channels;
  DisplayDataAhead* ahead = DisplayDataAhead::Of(acquisition);
  // The display file is dropped when its channel count differs from the recording's, since its
  // frames are thinned with the recording's channels. createDisplay then stays empty and no
  // decimator is built.
  if (ahead && std::max(1, static_cast<int>(CAcquisition::GetChannelCount(1))) != channels) ahead = nullptr;
  if (ahead) {
    files.createDisplay = [&]() -> RecordingFile* {
      BinaryFile* file = ahead->CreateDisplayFile();
      if (!file) return nullptr;
      display.Bind(file);
      return &display;
    };
    files.displayCompression = ahead->Compression();
    ahead->Begin();
  }
  const bool result = ProcessRecord(files, layout, configuration, gapConfiguration, defects, progress,
                                    automatic);
  // Called after every outcome, so each Begin is answered, with displayMade telling whether the
  // file can be used.
  if (ahead) ahead->Made(files.displayMade, channels);
  return result;
}

// ---------------------------------------------------------------------------

DefectListBuilder::DefectListBuilder(size_t totalFrames, const RecordingLayout& layout,
                                     const SysConfiguration* configuration)
    : layout_(layout.Normalised()) {
  // Without a configuration the builder stays inactive: Feed and Finish return at once and no
  // counts or thinned frames arise.
  active_ = configuration != nullptr;
  if (!active_) return;
  counting_ = configuration->Porogi.PrPorogVkl != 0;
  threshold1_ = ThresholdCounts(configuration->Porogi.PrPorogY);
  threshold2_ = ThresholdCounts(configuration->Porogi.PrPorogY2);
  // Each group of 2g frames becomes two, so the output is about totalFrames / g, which stays near
  // or below kDefectListFrames. A total of 2.5 times that limit gives g = 3 and groups of 6, hence
  // about 0.83 times the limit. A total below the limit gives g = 1 and no thinning.
  const size_t g = totalFrames / kDefectListFrames + 1;
  thinning_ = g > 1;
  group_ = 2 * g;
  max_.resize(layout_.mainChannels);
  min_.resize(layout_.mainChannels);
}

int DefectListBuilder::Level(const int16_t* frame, size_t stride) const {
  return FrameLevel(frame, layout_.mainChannels, stride, threshold1_, threshold2_);
}

// A recording may be fed in pieces of any size: the previous level, the frame index and the open
// group carry over to the next call.
void DefectListBuilder::Feed(const int16_t* frames, size_t count) {
  if (!active_) return;
  const size_t stride = 3 * static_cast<size_t>(layout_.channels);
  if (!thinning_) {
    if (counting_) {
      for (size_t f = 0; f < count; ++f) CountRise(Level(frames + f * stride, 3), prev_, counts_);
    }
    seen_ += count;
    return;
  }
  for (size_t f = 0; f < count; ++f) {
    const int16_t* frame = frames + f * stride;
    const int32_t index = static_cast<int32_t>(seen_);
    for (int c = 0; c < layout_.mainChannels; ++c) {
      const int16_t x = frame[3 * c];
      const int16_t y = frame[3 * c + 1];
      const int16_t stamp = frame[3 * c + 2];
      Extreme& hi = max_[c];
      Extreme& lo = min_[c];
      // The first frame of a group starts both extremes, so that every
      // output frame comes from inside its group.
      if (inGroup_ == 0) {
        hi = {{y, index}, x, stamp};
        lo = hi;
        continue;
      }
      // X and the stamp move together with the Y extremum, so each stored triple comes from one
      // real frame.
      if (TakeIfGreater(hi.ex, y, index)) {
        hi.x = x;
        hi.stamp = stamp;
      }
      if (TakeIfLess(lo.ex, y, index)) {
        lo.x = x;
        lo.stamp = stamp;
      }
    }
    ++seen_;
    if (++inGroup_ == group_) FlushGroup();
  }
}

void DefectListBuilder::FlushGroup() {
  const size_t stride = 3 * static_cast<size_t>(layout_.channels);
  const size_t at = thinned_.size();
  // Filling with zeros leaves the positions behind the main channels at 0. The pointers are taken
  // after the resize because it may move the storage.
  thinned_.resize(at + 2 * stride, 0);
  int16_t* first = thinned_.data() + at;
  int16_t* second = first + stride;
  for (int c = 0; c < layout_.mainChannels; ++c) {
    // Each channel puts its two extremes in time order on its own, so one output frame can combine
    // different source frames. Y values 5, 9, -3, 9 give 9 and then -3. In a constant group both
    // extremes are the first frame, which is then written twice.
    const bool maxFirst = max_[c].ex.frame < min_[c].ex.frame;
    const Extreme& a = maxFirst ? max_[c] : min_[c];
    const Extreme& b = maxFirst ? min_[c] : max_[c];
    first[3 * c] = a.x;
    first[3 * c + 1] = a.ex.value;
    first[3 * c + 2] = a.stamp;
    second[3 * c] = b.x;
    second[3 * c + 1] = b.ex.value;
    second[3 * c + 2] = b.stamp;
  }
  inGroup_ = 0;
}

void DefectListBuilder::Finish() {
  if (!active_ || !thinning_) return;
  // A last group that is not full still gives two frames.
  if (inGroup_ > 0) FlushGroup();
  if (!counting_) return;
  const size_t stride = 3 * static_cast<size_t>(layout_.channels);
  // With thinning, the counts come from the finished list and not from Feed. Starting from zero
  // makes a repeated Finish give the same result.
  counts_ = {};
  int prev = 0;
  for (size_t f = 0; f < ThinnedFrames(); ++f) {
    CountThinnedRise(Level(thinned_.data() + f * stride, 3), prev, counts_);
  }
}

size_t DefectListBuilder::ThinnedFrames() const {
  return thinned_.size() / (3 * static_cast<size_t>(layout_.channels));
}

size_t BuildDefectList(int16_t* frames, size_t count, const RecordingLayout& layout,
                       const SysConfiguration* configuration, DefectCounts& counts) {
  counts = {};
  if (configuration == nullptr) return count;
  DefectListBuilder builder(count, layout, configuration);
  builder.Feed(frames, count);
  builder.Finish();
  counts = builder.Counts();
  if (!builder.Thinning()) return count;
  // The list overwrites the start of the caller's buffer; only as many frames as the returned
  // number are valid afterwards.
  std::copy(builder.Thinned().begin(), builder.Thinned().end(), frames);
  return builder.ThinnedFrames();
}

DefectCounts CountSeriesDefects(const int16_t* pointFrames, size_t count, int mainChannels,
                                const SysConfiguration* configuration) {
  DefectCounts counts;
  if (configuration == nullptr || configuration->Porogi.PrPorogVkl == 0) return counts;
  const double t1 = ThresholdCounts(configuration->Porogi.PrPorogY);
  const double t2 = ThresholdCounts(configuration->Porogi.PrPorogY2);
  const int m = std::max(0, mainChannels);
  // Point frames hold only X and Y of the main channels, without stamps, hence two values per
  // channel here and the stride of 2 for FrameLevel. With no main channels every level is 0 and
  // nothing is counted.
  const size_t stride = 2 * static_cast<size_t>(m);
  int prev = 0;
  for (size_t f = 0; f < count; ++f) {
    CountRise(FrameLevel(pointFrames + f * stride, m, 2, t1, t2), prev, counts);
  }
  return counts;
}

}  // namespace vz
