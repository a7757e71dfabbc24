#pragma once
// Processing of a recording for analysis: every sample compensated, rotated
// and gain-corrected as in real time; the whole temporary recording written
// to the processed display file piece by piece; the defect list of the
// printed protocol (threshold events and a recording thinned to about 768
// frames) and the event count of a compressed autosave part.
//
// Frames hold, for every data channel in order, X, Y and the frame's time
// stamp as signed 16-bit values; the additional channel, when present, is
// the last data channel.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "acquisition/framelayout.h"
#include "processing/sampleextremum.h"
#include "settings/hardwarerecord.h"
#include "processing/recordingio.h"
#include "settings/sysconfiguration.h"

class CAcquisition;

namespace vz {

// The progress window of a long operation as the processing drives it. The
// main frame binds it to its progress worker; empty members do nothing.
struct ProgressSink {
  std::function<void(std::string_view caption, int range, int position)> show;
  std::function<void(int position)> setPosition;
  std::function<void()> end;

  void Show(std::string_view caption, int range, int position) const {
    if (show) show(caption, range, position);
  }
  void SetPosition(int position) const {
    if (setPosition) setPosition(position);
  }
  void End() const {
    if (end) end();
  }
};

// The channel layout of a recording's frames.
struct RecordingLayout {
  int channels = 16;        // data channels of a frame (main + spare + additional)
  int mainChannels = 2;     // main channels, the first of the frame
  bool additional = true;   // the last data channel is the additional channel

  // The layout with counts that frames can hold: at least one channel, and
  // no more main channels than positions before the additional channel.
  RecordingLayout Normalised() const;
  size_t FrameValues() const { return 3 * static_cast<size_t>(Normalised().channels); }
  // The same positions as the transforms take them.
  FrameLayout Frame() const;
  size_t FrameBytes() const { return 2 * FrameValues(); }
};

// The layout of the current recording: the acquisition object's channel
// counts of kinds 1 and 2, the additional channel from the hardware record.
RecordingLayout CurrentRecordingLayout(const HardwareRecord& hardware);

// The stored extremum: takes (value, frame) and returns true when the value
// is strictly greater (less) than the stored one; on ties the earlier stays.
bool TakeIfGreater(SampleExtremum& extremum, int16_t value, int32_t frame);
bool TakeIfLess(SampleExtremum& extremum, int16_t value, int32_t frame);

// Transforms `count` frames in place. `configuration` is the copy whose
// calibration the transform applies; the gain correction by the gap is
// computed from `gapConfiguration` (the settings sheet's own block) and
// written into a copy of `configuration` frame by frame.
void TransformFrames(int16_t* frames, size_t count, const RecordingLayout& layout,
                     const SysConfiguration& configuration,
                     const SysConfiguration& gapConfiguration);

// The data processing of a recording held in a buffer: transforms every
// frame and returns true. With `defects` given the count is set to 0 (the
// processing counts no defects) and no progress is shown; otherwise, unless
// `automatic`, the progress window shows "Обработка данных". The progress
// is ended at the finish.
bool ProcessData(int16_t* frames, size_t count, const RecordingLayout& layout,
                 const SysConfiguration& configuration,
                 const SysConfiguration& gapConfiguration, int32_t* defects,
                 const ProgressSink& progress, bool automatic);

// The files of the record processing, bound by the main frame to the
// acquisition object.
struct ProcessRecordFiles {
  // The temporary recording; nullptr when it is not open.
  RecordingFile* temp = nullptr;
  // Removes an existing processed display file and creates it anew; nullptr
  // when that failed (it reports its own failure).
  std::function<RecordingFile*()> createProcessed;
  // Closes the processed display file and opens it again for reading and
  // writing; false when it could not be opened.
  std::function<bool()> reopenProcessed;
  // The decimated display file, made from the processed frames as they are
  // written (none when empty): creates it anew, nullptr when it cannot be.
  // It receives the recording's header and the frames thinned at
  // `displayCompression` (MinMaxDecimator over the layout's channels).
  std::function<RecordingFile*()> createDisplay;
  int displayCompression = 1;
  // Set by ProcessRecord when the display file was made whole. Its own
  // failures are not reported: its next rebuild from the processed display
  // file reports them.
  bool displayMade = false;
};

// Runs the data processing over the whole temporary recording and writes the
// result, behind the recording's header, to the processed display file. The
// recording is read, processed and written in pieces of about `pieceBytes`,
// so its length costs no memory; every write but the last one starts and
// ends at a multiple of `pieceBytes` in the file, and a processed file that
// held more before is cut to its new length. Each piece is transformed and
// thinned for the display file in runs that stay in the processor's cache.
// Returns false only when the temporary file is not open ("Невозможно
// открыть временный файл"). A recording with no data behind its header is
// left alone; bytes of an incomplete last frame are carried over unchanged.
// Read and write errors are reported once.
bool ProcessRecord(ProcessRecordFiles& files, const RecordingLayout& layout,
                   const SysConfiguration& configuration,
                   const SysConfiguration& gapConfiguration, int32_t* defects,
                   const ProgressSink& progress, bool automatic,
                   size_t pieceBytes = size_t{256} << 10);

// ProcessRecord on the acquisition object's files: the temporary recording
// "c:\verluntemp.tmp" into the processed display file "c:\verlundfil.tmp",
// which is written over from its start (created when it cannot be opened)
// and in the end reopened for reading and writing. With a DisplayDataAhead
// in force for the object, "C:\compdata.vrn" is made at the same time.
bool ProcessRecord(CAcquisition& acquisition, const RecordingLayout& layout,
                   const SysConfiguration& configuration,
                   const SysConfiguration& gapConfiguration, int32_t* defects,
                   const ProgressSink& progress, bool automatic);

// Threshold events: level-1 and level-2 counts.
struct DefectCounts {
  int32_t level1 = 0;
  int32_t level2 = 0;
  bool operator==(const DefectCounts&) const = default;
};

// Most frames the defect list leaves for the protocol's chart.
constexpr int kDefectListFrames = 768;

// The defect list of a processed recording, fed piece by piece: with
// `totalFrames` below 768 the frames are counted as they come; otherwise
// they are thinned to two frames per main channel extreme per group of 2G
// frames (G = totalFrames / 768 + 1) and the thinned frames are counted.
// Only Y of the main channels decides. Without a configuration (no settings
// sheet) nothing is counted or thinned.
class DefectListBuilder {
 public:
  DefectListBuilder(size_t totalFrames, const RecordingLayout& layout,
                    const SysConfiguration* configuration);
  // The next frames of the recording, in order.
  void Feed(const int16_t* frames, size_t count);
  // Ends the recording: the thinned frames (empty while not thinning) and
  // the counts.
  void Finish();

  bool Thinning() const { return thinning_; }
  const std::vector<int16_t>& Thinned() const { return thinned_; }
  size_t ThinnedFrames() const;
  DefectCounts Counts() const { return counts_; }

 private:
  struct Extreme {
    SampleExtremum ex;
    int16_t x = 0;
    int16_t stamp = 0;
  };
  int Level(const int16_t* frame, size_t stride) const;
  void CountFrame(int level);
  void FlushGroup();

  RecordingLayout layout_;
  bool active_ = false;
  bool counting_ = false;
  bool thinning_ = false;
  double threshold1_ = 0.0;  // in counts; 0 when off
  double threshold2_ = 0.0;
  size_t group_ = 0;         // frames per group (2G)
  size_t seen_ = 0;          // frames fed
  size_t inGroup_ = 0;
  std::vector<Extreme> max_;
  std::vector<Extreme> min_;
  std::vector<int16_t> thinned_;
  DefectCounts counts_;
  int prev_ = 0;
};

// The defect list over a buffer of processed frames: thins the buffer in
// place when it holds 768 frames or more and returns the new frame count;
// `counts` receives the threshold events. Without a configuration the
// counts are 0 and the buffer stays as it is.
size_t BuildDefectList(int16_t* frames, size_t count, const RecordingLayout& layout,
                       const SysConfiguration* configuration, DefectCounts& counts);

// The threshold events over the point frames of one compressed autosave
// part: (X, Y) per main channel. 0 without a configuration or with the
// thresholds off.
DefectCounts CountSeriesDefects(const int16_t* pointFrames, size_t count, int mainChannels,
                                const SysConfiguration* configuration);

}  // namespace vz
