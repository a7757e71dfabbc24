/*
 * Filters a stored recording again, thins it, or does both, streaming from one file to another.
 * RefilterRecording and ThinRecording copy the header, derive the number of whole frames from the
 * length and pass a callback to ThroughPieces, which reads a piece, lets the callback change it in
 * place and appends what was kept. FilterState carries the delay lines from one piece to the next,
 * so pieces must be filtered in order.
 */
#include "processing/recordingfilter.h"

#include <algorithm>
#include <vector>

namespace vz {

namespace {

// Frames worked on at once (about 6 MB with 16 channels).
constexpr uint64_t kPieceFrames = 65536;

// Copies the header; frames are read from the file position after it.
bool CopyHeader(RecordingFile& source, RecordingFile& target) {
    std::vector<uint8_t> header(kRecordingHeaderBytes);
    // Only the source is rewound; the target is written where it stands, so it must be at its
    // start.
    return source.Seek(0) && source.Read(header.data(), header.size()) && target.Write(header.data(), header.size());
}

// Works through the frames of `source` in pieces; `work` changes a piece in
// place and returns the frames to write.
bool ThroughPieces(RecordingFile& source, RecordingFile& target, uint64_t frames, int channels, uint64_t piece,
                   const std::function<uint32_t(int16_t*, uint32_t, uint64_t)>& work) {
    // A frame of 16 channels has 48 values or 96 bytes, so a full piece of 65536 frames takes
    // 6291456 bytes.
    const size_t frameValues = static_cast<size_t>(channels) * 3;
    std::vector<int16_t> buffer(static_cast<size_t>(std::min(frames, piece)) * frameValues);
    for (uint64_t done = 0; done < frames;) {
        const uint32_t n = static_cast<uint32_t>(std::min(piece, frames - done));
        if (!source.Read(buffer.data(), n * frameValues * 2)) return false;
        const uint32_t keep = work(buffer.data(), n, done);
        if (!target.Write(buffer.data(), keep * frameValues * 2)) return false;
        // Advances by the frames read, not by those kept: `done` is the index in the source, which
        // the filters need even when thinning shortens the output.
        done += n;
    }
    return true;
}

// Pieces for thinning hold whole groups of 2 x factor frames.
uint64_t ThinningPiece(int decimateV) {
    const uint64_t group = 2 * static_cast<uint64_t>(std::max(decimateV, 1));
    // With a factor of 3 a group is 6 frames and a piece 65536 / 6 * 6 = 65532. With 40000 the
    // division gives 0, and max makes the piece one whole group of 80000.
    return std::max<uint64_t>(group, kPieceFrames / group * group);
}

}  // namespace

void RefilterFrames(int16_t* frames, uint32_t count, int channels, const FilterDesign& design,
                    const RefilterSwitches& switches, FilterState& filters, uint64_t firstFrame) {
    if (!switches.Any() || count == 0) return;
    // The clamp limits which channels are filtered. The frame stride below keeps the full channel
    // count, so later frames are still found at their places.
    const int ch = std::clamp(channels, 0, 16);
    const size_t frameValues = static_cast<size_t>(channels) * 3;
    const bool mainOn = switches.highPass || switches.lowPass;
    // Allocated only when the design differs; doing it for each piece would lose the history
    // carried over from the piece before.
    if (!filters.Matches(design)) filters.Alloc(design);
    std::vector<int16_t> out;
    // The rings of a filter side by side over all frames of the piece: X and
    // Y of channels first.. first+rings/2-1.
    auto run = [&](FilterBank& bank, const FirKernel& kernel, int first, int rings) {
        out.resize(static_cast<size_t>(count) * rings);
        double* in = bank.Input(rings, static_cast<int>(count));
        for (uint32_t f = 0; f < count; ++f) {
            const int16_t* v = frames + f * frameValues + first * 3;
            // Maps rings to values and steps over the time stamps: rings 0, 1, 2, 3 read values 0,
            // 1, 3, 4, while 2 and 5 are time stamps.
            for (int r = 0; r < rings; ++r) in[static_cast<size_t>(f) * rings + r] = v[r / 2 * 3 + r % 2];
        }
        // firstFrame ties the run to the position in the whole recording, so the delay line index
        // goes on across pieces.
        bank.Run(kernel, firstFrame, rings, static_cast<int>(count), out.data());
        for (uint32_t f = 0; f < count; ++f) {
            int16_t* v = frames + f * frameValues + first * 3;
            for (int r = 0; r < rings; ++r) v[r / 2 * 3 + r % 2] = out[static_cast<size_t>(f) * rings + r];
        }
    };
    // Channels other than 15 through the main filter, channel 15 through the additional one.
    const int mainChannels = std::min(ch, 15);
    if (mainOn && mainChannels > 0) run(filters.MainBank(), filters.MainKernel(design), 0, 2 * mainChannels);
    // Channel 15 exists only in frames of 16 or more channels; its X and Y make the two rings.
    if (ch == 16 && switches.zazorPass) run(filters.AdditionalBank(), filters.AdditionalKernel(design), 15, 2);
}

// The division drops the remainder: at a factor of 10, 10009 frames give 1000 and are not thinned,
// 10010 give 1001 and are. Testing job.thin here lets the callers invoke it without a check of
// their own.
bool ThinningApplies(const RecordingJob& job, uint64_t frames) {
    return job.decimVkl && job.decimateV != 0 && job.thin &&
           frames / static_cast<uint64_t>(std::max(job.decimateV, 1)) > 1000;
}

uint64_t RecordingFrames(uint64_t length, int channels) {
    // Tested before the subtraction, which would wrap around for a file shorter than the header.
    if (length <= kRecordingHeaderBytes || channels <= 0) return 0;
    return (length - kRecordingHeaderBytes) / (6ull * channels);
}

bool RefilterRecording(RecordingFile& source, RecordingFile& target, const FilterDesign& design,
                       const RefilterSwitches& switches, FilterState& filters, const RecordingJob& job) {
    const uint64_t length = source.Length();
    if (length < kRecordingHeaderBytes) return true;  // nothing to filter; target stays empty
    if (!CopyHeader(source, target)) return false;
    const uint64_t frames = RecordingFrames(length, job.channels);
    const bool thin = ThinningApplies(job, frames);
    if (!thin) {
        return ThroughPieces(source, target, frames, job.channels, kPieceFrames,
                             [&](int16_t* buf, uint32_t n, uint64_t done) {
                                 RefilterFrames(buf, n, job.channels, design, switches, filters, done);
                                 if (job.progress) job.progress(done + n);
                                 return n;
                             });
    }
    // Pieces of whole thinning groups: each piece is filtered, then thinned.
    return ThroughPieces(source, target, frames, job.channels, ThinningPiece(job.decimateV),
                         [&](int16_t* buf, uint32_t n, uint64_t done) {
                             RefilterFrames(buf, n, job.channels, design, switches, filters, done);
                             // Thinning follows the filter because the delay lines need
                             // consecutive frames at the full rate.
                             const uint32_t kept = job.thin(buf, n);
                             if (job.progress) job.progress(done + n);
                             return kept;
                         });
}

bool ThinRecording(RecordingFile& source, RecordingFile& target, const RecordingJob& job) {
    const uint64_t length = source.Length();
    if (length < kRecordingHeaderBytes) return true;
    if (!CopyHeader(source, target)) return false;
    const uint64_t frames = RecordingFrames(length, job.channels);
    const bool thin = ThinningApplies(job, frames);
    return ThroughPieces(source, target, frames, job.channels, thin ? ThinningPiece(job.decimateV) : kPieceFrames,
                         [&](int16_t* buf, uint32_t n, uint64_t done) {
                             // Without thinning every frame read is kept, so the result is a copy
                             // less any partial frame at the end.
                             const uint32_t kept = thin ? job.thin(buf, n) : n;
                             if (job.progress) job.progress(done + n);
                             return kept;
                         });
}

}  // namespace vz
