#include "processing/dataprocessing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "acquisition/fileproduction.h"
#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "processing/binaryrecordingfile.h"
#include "processing/signalhelpers.h"

namespace vz {
namespace {

constexpr const char* kMsgTempNotOpen = "Невозможно открыть временный файл";
constexpr const char* kMsgReadError = "Ошибка чтения временного файла";
constexpr const char* kMsgWriteError = "Ошибка записи временного файла";

// Frames transformed between two progress updates.
constexpr size_t kProgressStep = 4096;

int ProgressValue(uint64_t v) {
  return v > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

// A level in millivolts as a count threshold; 0 (none) when not positive.
double ThresholdCounts(int32_t millivolts) {
  return millivolts > 0 ? millivolts * kCountsPerMillivolt : 0.0;
}

// Level of one frame: 2 when any main channel's |Y| exceeds threshold 2,
// else 1 when any exceeds threshold 1, else 0. `stride` values per channel,
// Y the second of them.
int FrameLevel(const int16_t* frame, int mainChannels, size_t stride, double t1, double t2) {
  int level = 0;
  for (int c = 0; c < mainChannels; ++c) {
    const int y = std::abs(static_cast<int>(frame[stride * c + 1]));
    if (t2 > 0.0 && y > t2) return 2;
    if (t1 > 0.0 && y > t1) level = 1;
  }
  return level;
}

// The count of the unthinned frames: each rise of the level counts once at
// the level it rises to.
void CountRise(int level, int& prev, DefectCounts& counts) {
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
  prev = (level == 0 && (prev == 1 || prev == 2)) ? 3 : level;
}

}  // namespace

RecordingLayout RecordingLayout::Normalised() const {
  RecordingLayout l = *this;
  l.channels = std::max(1, channels);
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

namespace {

// One channel's centring, rotation and offsets, worked out once per call:
// the same arithmetic as TransformSample, sample by sample.
struct ChannelTransform {
  double cx = 0, cy = 0, sx = 0, sy = 0;
  double cosPhi = 1, sinPhi = 0;
  double common = 1, own = 1;  // the gain's two factors (the gap's goes between them)
  bool valid = false;
};

int32_t ClampRange(double v) {
  if (!(v > -32768.0)) return v != v ? 0 : -32768;
  if (v >= 32767.0) return 32767;
  return static_cast<int32_t>(v);
}

ChannelTransform MainTransform(const SysConfiguration& cfg, int channel, int mainChannels) {
  ChannelTransform t;
  if (channel < 0 || channel >= mainChannels || channel >= kCentrePoints - 1) return t;
  const CalibrationEntry& common = cfg.Calibration[0][kCommonCalibrationEntry];
  const CalibrationEntry& own = cfg.Calibration[0][channel];
  t.valid = true;
  t.cx = cfg.Centre[channel].x * kCountsPerMillivolt;
  t.cy = cfg.Centre[channel].y * kCountsPerMillivolt;
  t.sx = cfg.Smesh[channel].x * kCountsPerMillivolt;
  t.sy = cfg.Smesh[channel].y * kCountsPerMillivolt;
  const double phi = (static_cast<double>(common.sdvig) + own.sdvig) * std::numbers::pi / 180.0;
  t.cosPhi = std::cos(phi);
  t.sinPhi = std::sin(phi);
  t.common = common.koef / 1000.0;
  t.own = own.koef / 1000.0;
  return t;
}

}  // namespace

void TransformFrames(int16_t* frames, size_t count, const RecordingLayout& layout,
                     const SysConfiguration& configuration,
                     const SysConfiguration& gapConfiguration) {
  const RecordingLayout l = layout.Normalised();
  const int d = l.channels;
  const int m = l.mainChannels;
  const size_t stride = 3 * static_cast<size_t>(d);
  const bool correct = l.additional && configuration.DopChan.DopVklKorr != 0;
  const bool gapFactorUsed = configuration.DopChan.DopVklKorr != 0;
  const bool detect = configuration.Filter.DetectVkl != 0;
  const int spareEnd = l.additional ? d - 1 : d;
  ChannelTransform main[16];
  for (int c = 0; c < std::min(m, 16); ++c) main[c] = MainTransform(configuration, c, m);
  const double addCx = configuration.DopChan.DopCentreX * kCountsPerMillivolt;
  const double addCy = configuration.DopChan.DopCentreY * kCountsPerMillivolt;
  const double addPhi = configuration.DopChan.DopSdvig * std::numbers::pi / 180.0;
  const double addCos = std::cos(addPhi), addSin = std::sin(addPhi);
  const double addGain = configuration.DopChan.DopKoef / 1000.0;
  for (size_t f = 0; f < count; ++f) {
    int16_t* frame = frames + f * stride;
    int32_t addX = 0, addY = 0;
    int gapKoef = 1000;
    if (l.additional) {
      const int16_t* slot = frame + 3 * (d - 1);
      const double xc = std::trunc(slot[0] + addCx), yc = std::trunc(slot[1] - addCy);
      addX = ClampRange(std::trunc(std::trunc(xc * addCos + yc * addSin) * addGain));
      addY = ClampRange(std::trunc(std::trunc(-xc * addSin + yc * addCos) * addGain));
      if (correct) gapKoef = GapCorrection(addY, gapConfiguration);
    }
    const double gapFactor = gapFactorUsed ? gapKoef / 1000.0 : 1.0;
    for (int c = 0; c < m; ++c) {
      const ChannelTransform& t = c < 16 ? main[c] : ChannelTransform{};
      if (!t.valid) {
        frame[3 * c] = 0;
        frame[3 * c + 1] = 0;
        continue;
      }
      const double xc = std::trunc(frame[3 * c] + t.cx), yc = std::trunc(frame[3 * c + 1] - t.cy);
      const double g = std::clamp(t.common * gapFactor * t.own, 0.01, 30.0);
      double X = std::trunc(std::trunc(xc * t.cosPhi + yc * t.sinPhi) * g);
      double Y = std::trunc(std::trunc(-xc * t.sinPhi + yc * t.cosPhi) * g);
      X = std::trunc(X + t.sx);
      Y = std::trunc(Y - t.sy);
      if (detect) {
        X = std::fabs(X);
        Y = -std::fabs(Y);
      }
      frame[3 * c] = static_cast<int16_t>(ClampRange(X));
      frame[3 * c + 1] = static_cast<int16_t>(ClampRange(Y));
    }
    for (int c = m; c < spareEnd; ++c) {
      frame[3 * c] = 0;
      frame[3 * c + 1] = 0;
    }
    if (l.additional) {
      frame[3 * (d - 1)] = static_cast<int16_t>(addX);
      frame[3 * (d - 1) + 1] = static_cast<int16_t>(addY);
    }
  }
}

bool ProcessData(int16_t* frames, size_t count, const RecordingLayout& layout,
                 const SysConfiguration& configuration,
                 const SysConfiguration& gapConfiguration, int32_t* defects,
                 const ProgressSink& progress, bool automatic) {
  if (defects) *defects = 0;
  const bool shown = defects == nullptr && !automatic;
  if (shown) progress.Show("Обработка данных", ProgressValue(count + 2), 0);
  const size_t stride = layout.FrameValues();
  for (size_t f = 0; f < count; f += kProgressStep) {
    if (shown) progress.SetPosition(ProgressValue(f));
    const size_t n = std::min(kProgressStep, count - f);
    TransformFrames(frames + f * stride, n, layout, configuration, gapConfiguration);
  }
  progress.End();
  return true;
}

bool ProcessRecord(ProcessRecordFiles& files, const RecordingLayout& layout,
                   const SysConfiguration& configuration,
                   const SysConfiguration& gapConfiguration, int32_t* defects,
                   const ProgressSink& progress, bool automatic, size_t pieceBytes) {
  if (files.temp == nullptr) {
    ShowMessage(kMsgTempNotOpen);
    return false;
  }
  RecordingFile& temp = *files.temp;
  const uint64_t length = temp.Length();
  if (length <= kRecordingHeaderBytes) return true;
  const uint64_t n = length - kRecordingHeaderBytes;
  const size_t frameBytes = layout.FrameBytes();
  const uint64_t frames = n / frameBytes;

  if (defects) *defects = 0;
  const bool shown = defects == nullptr && !automatic;
  if (shown) progress.Show("Обработка данных", ProgressValue(frames + 2), 0);

  std::vector<uint8_t> header(kRecordingHeaderBytes);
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

  bool ok = out->Write(header.data(), header.size());
  const char* failure = ok ? nullptr : kMsgWriteError;
  const size_t pieceFrames = std::max<size_t>(1, pieceBytes / frameBytes);
  std::vector<int16_t> piece(pieceFrames * layout.FrameValues());
  uint64_t done = 0;
  while (ok && done < frames) {
    if (shown) progress.SetPosition(ProgressValue(done));
    const size_t count = static_cast<size_t>(std::min<uint64_t>(pieceFrames, frames - done));
    if (!temp.Read(piece.data(), count * frameBytes)) {
      ok = false;
      failure = kMsgReadError;
      break;
    }
    TransformFrames(piece.data(), count, layout, configuration, gapConfiguration);
    if (!out->Write(piece.data(), count * frameBytes)) {
      ok = false;
      failure = kMsgWriteError;
      break;
    }
    done += count;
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
  if (ok && !out->Flush()) failure = kMsgWriteError;
  progress.End();
  if (failure) ShowMessage(failure, MsgIcon::Stop);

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
  ProcessRecordFiles files;
  files.temp = temp.Usable() ? &temp : nullptr;
  files.createProcessed = [&]() -> RecordingFile* {
    if (acquisition.m_pSecondTempFile) {
      acquisition.CloseSecondTempFile(true);
      std::error_code ec;
      std::filesystem::remove(MapPath(acquisition.m_SecondTempFileName), ec);
    }
    if (!acquisition.CreateSecondTempFile()) return nullptr;
    processed.Bind(acquisition.m_pSecondTempFile.get());
    return &processed;
  };
  files.reopenProcessed = [&] {
    if (!acquisition.m_pSecondTempFile) return false;
    acquisition.CloseSecondTempFile(false);
    return acquisition.m_pSecondTempFile->Open(MapPath(acquisition.m_SecondTempFileName),
                                               BinaryFile::Mode::OpenReadWrite);
  };
  return ProcessRecord(files, layout, configuration, gapConfiguration, defects, progress,
                       automatic);
}

// ---------------------------------------------------------------------------

DefectListBuilder::DefectListBuilder(size_t totalFrames, const RecordingLayout& layout,
                                     const SysConfiguration* configuration)
    : layout_(layout.Normalised()) {
  active_ = configuration != nullptr;
  if (!active_) return;
  counting_ = configuration->Porogi.PrPorogVkl != 0;
  threshold1_ = ThresholdCounts(configuration->Porogi.PrPorogY);
  threshold2_ = ThresholdCounts(configuration->Porogi.PrPorogY2);
  const size_t g = totalFrames / kDefectListFrames + 1;
  thinning_ = g > 1;
  group_ = 2 * g;
  max_.resize(layout_.mainChannels);
  min_.resize(layout_.mainChannels);
}

int DefectListBuilder::Level(const int16_t* frame, size_t stride) const {
  return FrameLevel(frame, layout_.mainChannels, stride, threshold1_, threshold2_);
}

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
  thinned_.resize(at + 2 * stride, 0);
  int16_t* first = thinned_.data() + at;
  int16_t* second = first + stride;
  for (int c = 0; c < layout_.mainChannels; ++c) {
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
  if (inGroup_ > 0) FlushGroup();
  if (!counting_) return;
  const size_t stride = 3 * static_cast<size_t>(layout_.channels);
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
  const size_t stride = 2 * static_cast<size_t>(m);
  int prev = 0;
  for (size_t f = 0; f < count; ++f) {
    CountRise(FrameLevel(pointFrames + f * stride, m, 2, t1, t2), prev, counts);
  }
  return counts;
}

}  // namespace vz
