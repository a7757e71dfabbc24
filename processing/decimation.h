#pragma once
// Peak-preserving min/max decimation of processed frames for the time
// sweep's analysis picture, and the decimated display file built from the
// processed display file. Frames hold X, Y and the time stamp of every data
// channel; only Y decides which frames stay.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "acquisition/fileproduction.h"
#include "processing/dataprocessing.h"
#include "processing/recordingio.h"

class BinaryFile;
class CAcquisition;

namespace vz {

// The largest compression factor (raw frames per display point).
constexpr int kMaxCompression = 500;

// The compression that fits `frames` raw frames into a time sweep whose
// client area is `clientWidth` pixels wide: frames / (width - 69) + 1, at
// most 500. A window too narrow for a plot counts as one pixel wide.
int FitCompression(uint64_t frames, int clientWidth);

// Frames the decimation leaves of `frames` at compression c:
// F when c is 1, 2 x (F / 2c) otherwise.
uint64_t DecimatedFrames(uint64_t frames, int compression);

// Decimation fed piece by piece. Every group of 2c frames becomes two
// frames per channel: the frames of the channel's smallest and largest Y in
// time order (the largest first when both are the same frame), the earliest
// of equal extremes winning. An incomplete last group is dropped;
// compression 1 passes the frames through unchanged.
class MinMaxDecimator {
 public:
  MinMaxDecimator(int channels, int compression);
  // Decimates the next `count` frames; the output frames are appended to
  // `out` (values, three per channel).
  void Feed(const int16_t* frames, size_t count, std::vector<int16_t>& out);
  int Compression() const { return compression_; }

  // A channel's extreme so far in its group: the values of its frame.
  struct Extreme {
    int16_t x = 0, y = 0, stamp = 0;
    uint32_t frame = 0;  // within the group
  };

 private:
  void Start(const int16_t* frame);
  // The frames after a group's first, up to its end, the channels from
  // `from` on one by one (the others go through the vector units).
  void Scan(const int16_t* frames, size_t count, int from);
  void Emit(std::vector<int16_t>& out) const;

  int channels_;
  int compression_;
  size_t group_;
  size_t inGroup_ = 0;
  uint64_t seen_ = 0;
  std::vector<Extreme> max_;
  std::vector<Extreme> min_;
  // With AVX2 a frame's values are compared 16 at a time with running
  // extremes of every position, kept here as well; only a channel whose Y
  // has a new extreme goes on to the frame's X and time stamp.
  int vectors_ = 0;        // whole vectors of 16 values in a frame, at most 6
  int covered_ = 0;        // channels whose Y lies in them
  std::vector<int16_t> hiAll_, loAll_;
  uint32_t yBits_[6] = {};  // per vector: the mask bits of the Y positions
};

// Decimates a buffer in place and returns the frame count left; the
// progress position follows the frames taken (frame index + 2).
size_t DecimateMinMax(int16_t* frames, size_t count, int channels, int compression,
                      const ProgressSink& progress = {});

// Builds the decimated display file from the processed display file: the
// header (as much of it as can be read) and the decimated frames, read and
// written in pieces. With `showProgress` the progress window shows
// "Сжатие данных". Returns false when the processed file is shorter than its
// header (the display file then holds the header bytes read and no frames)
// or on a read or write error, which is reported once.
bool CompressDisplayData(RecordingFile& processed, RecordingFile& display, int channels,
                         int compression, bool showProgress, const ProgressSink& progress,
                         size_t pieceBytes = size_t{1} << 20);

// The decimated display file of the time sweep on the acquisition object's
// files: without a processed display file ("c:\verlundfil.tmp") nothing
// happens and the result is false; a closed one is reopened by its name.
// "C:\compdata.vrn" is removed and created anew as the object's display
// file and filled by CompressDisplayData with the channels of kind 1.
bool CompressData(CAcquisition& acquisition, int compression, bool showProgress,
                  const ProgressSink& progress);

// The decimated display file made while the recording is processed. While
// one lives for an acquisition object, ProcessRecord on that object makes
// "C:\compdata.vrn" as well, from the processed frames as it writes them, at
// `compression`; CompressData at that compression then keeps that file
// instead of reading the processed display file back, as long as the
// processed file and the channels are those it was made from. The entry into
// analysis mode holds one from the processing to the fit of the time sweep,
// at the compression the fit will choose. It counts as a file production, so
// drawings wait until the display file is the one of the fit.
// User-interface thread; the last one made is the one in force.
class DisplayDataAhead {
 public:
  DisplayDataAhead(CAcquisition& acquisition, int compression);
  ~DisplayDataAhead();
  DisplayDataAhead(const DisplayDataAhead&) = delete;
  DisplayDataAhead& operator=(const DisplayDataAhead&) = delete;

  // The one in force for `acquisition`, nullptr when there is none.
  static DisplayDataAhead* Of(const CAcquisition& acquisition);
  int Compression() const { return compression_; }

  // The processing's part: Begin() as it starts (from then until Made() it
  // is writing the processed and the display file), the display file
  // created anew in the acquisition object's slot (nullptr, with nothing
  // reported, when it cannot be: the rebuild of CompressData then reports
  // it), and the outcome, recorded with the processed file as it is now.
  void Begin() {
    making_ = true;
    made_ = false;
  }
  BinaryFile* CreateDisplayFile();
  void Made(bool whole, int channels);
  bool Making() const { return making_; }

  // CompressData's part: true when the display file is the processed
  // file's at `compression` over `channels` channels.
  bool Holds(int compression, int channels) const;
  void Drop() { made_ = false; }

 private:
  CAcquisition& acquisition_;
  int compression_;
  FileProduction producing_;
  DisplayDataAhead* previous_;
  bool making_ = false;
  bool made_ = false;
  int channels_ = 0;
  const BinaryFile* processed_ = nullptr;
  int64_t processedLength_ = -1;
  const BinaryFile* display_ = nullptr;
};

}  // namespace vz
