// Real-time block processing: turns the board frames read since the last
// block into one ProcessedBlock for the displays, and on the way averages
// them (across calls), runs the FIR filters on their delay lines, centres,
// rotates and scales each channel, measures the gap and detects the tube on
// the additional channel, starts and ends an automatic recording, keeps the
// compressed autosave records and writes the three recording files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "processing/filterstate.h"
#include "processing/processedblock.h"
#include "processing/recordingio.h"
#include "settings/hardwarerecord.h"
#include "settings/sysconfiguration.h"

namespace vz {

// Channel counts of the current layout.
struct ChannelLayout {
    int boardSamples = 32;  // samples in one board frame
    int channels = 16;      // positions of a processed frame (main, spare, additional)
    int mainChannels = 2;   // main channels; the additional channel is board pair mainChannels
    bool additional = true; // the last position is the additional channel (vz::FrameLayout)
};

// Size limits of a recording (injectable for tests).
struct RecordingLimits {
    uint64_t stopLength = 100ull << 20;   // a recording ends when the temporary file is this long
    uint64_t wrapPosition = 10ull << 20;  // an endless recording wraps at this position
    uint64_t markUnit = 1ull << 20;       // complex plane 1 is cleared every 2 units of an endless pass
};

// The acquisition flags of the main frame.
struct AcquisitionState {
    bool running = false;    // acquisition runs, the timer is active
    bool automatic = false;  // recording started and ended by tube detection
    bool recording = false;  // processed frames are written and shown everywhere
    bool tubeEnd = false;    // automatic: the tube end was seen, the stop delay runs
    bool endless = false;    // the recording files wrap instead of stopping
};

// Where one call writes. A missing recording file makes the call return an
// empty block; a missing autosave sink means no autosave.
struct BlockTargets {
    RecordingFile* tempFile = nullptr;
    RecordingFile* rawFile = nullptr;
    RecordingFile* autoFile = nullptr;
    AutoSaveSink* autoSave = nullptr;
    // Names for the messages.
    std::string tempName = "c:\\verluntemp.tmp";
    std::string rawName = "C:\\datavrn.vrn";
    std::string autoName = "C:\\autodata.vrn";
};

// What a call asks of its caller.
struct BlockOutcome {
    bool stopRequested = false;   // run Stop (the recording flags are already cleared)
    bool automaticStart = false;  // tube detection set the recording flag: start time := now
    bool clearPlane1 = false;     // complex plane 1 is to clear its trace
    bool gapMeasured = false;     // at least one averaged frame: `gap` holds the last gap
    double gap = 0;
    bool writeFailed = false;
    std::vector<std::string> messages;  // to show once per recording, outside the tick
};

// The frames read since the last block; handed to block processing together
// once there are more than 2 x N of them, so that no frame is dropped.
class FrameAccumulator {
 public:
    void Clear() { frames_ = 0; samples_.clear(); }
    void Append(const int16_t* samples, uint32_t frames, int samplesPerFrame);
    // Room for `frames` more frames at the end, to be written by the caller.
    int16_t* Extend(uint32_t frames, int samplesPerFrame);
    uint32_t Frames() const { return frames_; }
    const int16_t* Samples() const { return samples_.data(); }
    bool Ready(int compressV) const;

 private:
    uint32_t frames_ = 0;
    std::vector<int16_t> samples_;
};

class BlockProcessor {
 public:
    struct Extremes {
        int16_t x = 0;
        int16_t y = 0;
    };

    AcquisitionState state;
    uint64_t valuesWritten = 0;        // 16-bit values written to the temporary file since Start
    uint32_t recordingStartTick = 0;   // refreshed while automatic operation waits for a tube
    int recordsPerPart = 2;            // from ComputeAutoSavePortion

    void SetLimits(const RecordingLimits& limits) { limits_ = limits; }
    const RecordingLimits& Limits() const { return limits_; }

    // Start: the sums, the averaging counter (1), the autosave record and its
    // frame count, the values written and the averaged-frame count are reset,
    // and the recording start tick is taken. The plane-clearing mark is
    // program-wide and is not reset.
    void ResetForStart(uint32_t tick);

    // Opens the first part of a series or the next one and counts it;
    // false (the sink has shown its message) when it cannot be created.
    bool OpenAutoSavePart(AutoSaveSink& sink, bool automatic, bool firstPart);
    // This recording goes on without autosave (after ResetForStart).
    void TurnAutoSaveOff() { autoSaveDisabled_ = true; }
    // Stop: writes the record being gathered when it holds a frame.
    bool FlushAutoSaveRecord(AutoSaveSink& sink, int mainChannels);

    // Processes `frames` board frames. The result replaces `block`.
    void Process(const SysConfiguration& cfg, const AutoSaveSettings& autoSave, const ChannelLayout& layout,
                 const int16_t* samples, uint32_t frames, FilterState& filters, BlockTargets& targets,
                 ProcessedBlock& block, BlockOutcome& outcome);

    // Inspection.
    bool TubePresent() const { return tubePresent_; }
    int AveragingCounter() const { return averagingCounter_; }
    int FramesInRecord() const { return framesInRecord_; }
    int RecordsInPart() const { return recordsInPart_; }
    bool AutoSaveDisabled() const { return autoSaveDisabled_; }
    bool AutoSavePartStarted() const { return autoSavePartStarted_; }
    uint64_t AveragedFrames() const { return averagedFrames_; }
    int ClearingMark() const { return clearingMark_; }
    const Extremes& RecordA(int c) const { return recordA_[c]; }
    const Extremes& RecordB(int c) const { return recordB_[c]; }
    uint32_t TubeEndTick() const { return tubeEndTick_; }

 private:
    void GatherAutoSave(const int16_t* frame, int mainChannels, const AutoSaveSettings& autoSave,
                        BlockTargets& targets, BlockOutcome& outcome);
    void DisableAutoSave(BlockOutcome& outcome, const std::string& message);
    void ClearBlockTail(ProcessedBlock& block, int end);

    // The steps of Process, in order.
    // Whether this call's frames are recorded (automatic operation waits
    // for the start delay), and the first autosave part of an automatic recording.
    bool Recorded(const SysConfiguration& cfg, const AutoSaveSettings& autoSave, uint32_t tick,
                  BlockTargets& targets, BlockOutcome& outcome);
    // The rotation constants, worked out again only when the calibration changes.
    void UpdateCalibration(const SysConfiguration& cfg, int mainChannels);
    // Sums board frames (across calls) into averaged frames; returns their count.
    int Average(const int16_t* samples, uint32_t frames, int boardSamples, int pairs, int averaging,
                int mainChannels, bool additional);
    void Filter(const FilterDesign& fd, FilterState& filters, int count, int mainChannels, bool mainOn, bool dopOn);
    void Calibrate(const SysConfiguration& cfg, int count, int channels, int mainChannels, bool additional,
                   int16_t ts, bool recorded);
    // Gap, tube presence, automatic start and end, autosave; true when a stop is due.
    bool DetectAndTest(const SysConfiguration& cfg, const AutoSaveSettings& autoSave, int count, int channels,
                       int mainChannels, bool additional, bool recorded, BlockTargets& targets,
                       BlockOutcome& outcome);
    int FillBlock(int count, int channels, bool recorded, ProcessedBlock& block);
    // The three recording files and their size limits; true when a stop is due.
    bool WriteAndLimit(int count, int channels, bool recorded, BlockTargets& targets, const ProcessedBlock& block,
                       BlockOutcome& outcome);

    struct Rotation {
        double cx, cy, sx, sy, gain, cosPhi, sinPhi;
    };

    RecordingLimits limits_;
    static constexpr int kSums = 32;
    int32_t sums_[kSums] = {};  // X and Y of each board pair, summed for averaging
    int averagingCounter_ = 1;
    uint64_t averagedFrames_ = 0;
    Extremes recordA_[16] = {};
    Extremes recordB_[16] = {};
    int framesInRecord_ = 0;
    int recordsInPart_ = 0;
    bool autoSavePartStarted_ = false;
    bool autoSaveDisabled_ = false;
    bool tubePresent_ = true;
    uint32_t tubeEndTick_ = 0;
    int clearingMark_ = 2;
    int lastBlockEnd_ = kBlockValues;  // values behind the frames that may be non-zero
    // Buffers of a call, grown to the largest call and then kept.
    std::vector<int32_t> averaged_;    // per averaged frame: X, Y of the main channels, then the additional
    std::vector<int32_t> filtered32_;  // the same, filtered
    std::vector<int16_t> ringOut_;
    std::vector<int16_t> calibrated_;  // processed frames as the block holds them
    std::vector<int> gapY_;            // calibrated Y of the additional channel
    std::vector<int16_t> raw_;
    std::vector<int16_t> filtered_;
    Rotation main_[16] = {};
    Rotation additional_ = {};
    std::vector<int32_t> calibrationKey_, calibrationScratch_;
};

// The averaging of frames of 32 samples, the copies to and from the
// filters and the calibration of a recorded call four values at a time
// (AVX2, the default where the processor has it), or one at a time: the
// same numbers either way. SetVectorProcessing returns the choice before.
bool VectorProcessingAvailable();
bool SetVectorProcessing(bool on);

// The time stamp of a block: ((t - start) mod 65534) - 32768, the difference
// taken as an unsigned 32-bit number.
int16_t BlockTimeStamp(uint32_t tick, uint32_t startTick);

}  // namespace vz
