/*
 * Offers an in-memory recording file with a limited capacity, and puts an endless recording back
 * into time order. Reads and writes share position_ and move it on, even when they transfer only
 * part of the data.
 */
#include "processing/recordingio.h"

#include <algorithm>
#include <cstring>

namespace vz {

bool MemoryRecordingFile::Write(const void* data, size_t bytes) {
    if (bytes == 0) return true;
    const uint64_t end = position_ + bytes;
    if (end > capacity_) {
        // A full disk: what fits is written, the rest is refused.
        const uint64_t fits = capacity_ > position_ ? capacity_ - position_ : 0;
        // The nested call ends exactly at capacity_, so it recurses no further. At position 90 of
        // 100, a write of 20 bytes stores 10 and returns false.
        if (fits > 0) Write(data, static_cast<size_t>(fits));
        return false;
    }
    if (end > bytes_.size()) bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, data, bytes);
    position_ = end;
    return true;
}

bool MemoryRecordingFile::Read(void* data, size_t bytes) {
    if (position_ + bytes > bytes_.size()) {
        const size_t avail = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
        if (avail) std::memcpy(data, bytes_.data() + position_, avail);
        position_ += avail;
        return false;
    }
    if (bytes) std::memcpy(data, bytes_.data() + position_, bytes);
    position_ += bytes;
    return true;
}

bool MemoryRecordingFile::Seek(uint64_t position) {
    position_ = position;
    return true;
}

bool MemoryRecordingFile::SetLength(uint64_t length) {
    bytes_.resize(length);
    return true;
}

bool ReorderEndlessRecording(RecordingFile& file, uint64_t length, uint64_t position, uint64_t headerBytes) {
    // A write position at the end means nothing was overwritten, so the file is left as it is.
    if (!(length > headerBytes && length > position) || position < headerBytes) return true;
    std::vector<uint8_t> buffer(length - headerBytes);
    // With a header of 100, length 1000 and position 400, the 600 bytes from 400 go first, then
    // the 300 from 100.
    const uint64_t oldest = length - position;
    if (!file.Flush()) return false;
    if (!file.Seek(position) || !file.Read(buffer.data(), oldest)) return false;
    if (!file.Seek(headerBytes) || !file.Read(buffer.data() + oldest, position - headerBytes)) return false;
    if (!file.Seek(headerBytes) || !file.Write(buffer.data(), buffer.size())) return false;
    return file.Flush();
}

}  // namespace vz
