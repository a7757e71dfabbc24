// Filtering a recording again with the current filter design, and thinning
// a recording for the analysis displays. The frames of a recording are, for
// each data channel in order, X, Y and the time stamp (int16 each).
#pragma once

#include <cstdint>
#include <functional>

#include "processing/filterstate.h"
#include "processing/recordingio.h"
#include "settings/sysconfiguration.h"

namespace vz {

// The filter switches as the filtering page holds them at this moment.
struct RefilterSwitches {
    bool highPass = false;
    bool lowPass = false;
    bool zazorPass = false;
    bool Any() const { return highPass || lowPass || zazorPass; }
};

// Filters `count` frames of `channels` data channels in place. Frame f (its
// index in the whole recording is firstFrame + f) of channel c goes through
// line (index mod D) of its ring: channels other than 15 through the main
// filter when a main switch is on, channel 15 through the additional filter
// when its switch is on. The time stamps stay. The delay lines are used as
// they stand, so a recording filtered in pieces gives what it gives whole.
void RefilterFrames(int16_t* frames, uint32_t count, int channels, const FilterDesign& design,
                    const RefilterSwitches& switches, FilterState& filters, uint64_t firstFrame = 0);

// Thins frames in place and returns how many are left (the time sweep's
// min/max thinning by a factor); called on whole groups of 2 x factor frames
// and once more on the tail.
using ThinFrames = std::function<uint32_t(int16_t* frames, uint32_t count)>;

struct RecordingJob {
    int channels = 16;     // data channels of a frame
    int decimateV = 1;     // "DecimateV"
    bool decimVkl = false; // "DecimVkl"
    ThinFrames thin;       // empty: no time sweep, no thinning
    // Progress of the current pass (frames done); may be empty.
    std::function<void(uint64_t)> progress;
};

// True when a recording of `frames` frames is thinned: decimation on, more
// than 1000 frames per factor, a factor and a time sweep.
bool ThinningApplies(const RecordingJob& job, uint64_t frames);

// Frames of whole frames after the header of a recording file of `length` bytes.
uint64_t RecordingFrames(uint64_t length, int channels);

// Filtering and thinning: copies the header of `source` to `target` (a new,
// empty file), filters the frames of `source` when a switch is on and appends
// them, thinned when thinning applies. Worked through in pieces; a partial
// frame at the end is ignored. False on a file error.
bool RefilterRecording(RecordingFile& source, RecordingFile& target, const FilterDesign& design,
                       const RefilterSwitches& switches, FilterState& filters, const RecordingJob& job);

// Thinning only: copies `source` (header and frames) to `target`, thinned when
// thinning applies. False on a file error.
bool ThinRecording(RecordingFile& source, RecordingFile& target, const RecordingJob& job);

}  // namespace vz
