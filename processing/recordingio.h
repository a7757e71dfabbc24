// What the processing needs of the recording files and of the compressed
// autosave part. The acquisition object's files are bound to these by the
// main frame; tests use files in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vz {

// Size of the header of every recording file (hardware, plan, configuration
// and display records).
constexpr uint64_t kRecordingHeaderBytes = 53584;

// One open recording file. Every operation reports whether it succeeded.
class RecordingFile {
 public:
    virtual ~RecordingFile() = default;
    virtual bool Write(const void* data, size_t bytes) = 0;
    // Reads exactly `bytes`; false when fewer could be read.
    virtual bool Read(void* data, size_t bytes) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Length() = 0;
    virtual uint64_t Position() = 0;
    virtual bool Flush() = 0;
};

// The compressed autosave series of the current recording.
class AutoSaveSink {
 public:
    virtual ~AutoSaveSink() = default;
    virtual bool PartOpen() = 0;
    // Closes the open part (a continued series rewrites its header) and opens
    // the next one; shows its own message and returns false on failure.
    virtual bool CreatePart(bool automatic, bool firstPart) = 0;
    virtual bool WriteRecord(const void* data, size_t bytes) = 0;
};

// A recording file held in memory (tests, tools and benchmarks).
class MemoryRecordingFile : public RecordingFile {
 public:
    bool Write(const void* data, size_t bytes) override;
    bool Read(void* data, size_t bytes) override;
    bool Seek(uint64_t position) override;
    bool SetLength(uint64_t length) override;
    uint64_t Length() override { return bytes_.size(); }
    uint64_t Position() override { return position_; }
    bool Flush() override { return true; }

    std::vector<uint8_t>& Bytes() { return bytes_; }
    // Writes fail once the file would grow beyond this length (a full disk).
    void SetCapacity(uint64_t capacity) { capacity_ = capacity; }

 private:
    std::vector<uint8_t> bytes_;
    uint64_t position_ = 0;
    uint64_t capacity_ = UINT64_MAX;
};

// Puts an endless recording back into time order: the frames from `position`
// to the end are the oldest and move to just after the header, followed by
// the frames from the header to `position`. Nothing happens unless the file
// is longer than its header and than `position`. False on a file error.
bool ReorderEndlessRecording(RecordingFile& file, uint64_t length, uint64_t position,
                             uint64_t headerBytes = kRecordingHeaderBytes);

}  // namespace vz
