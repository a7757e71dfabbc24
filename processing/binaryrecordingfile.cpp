/*
 * Each operation first checks that a file is bound and open; if not, it returns false, or 0 from
 * Length and Position. These two also turn a negative result into 0, so 0 may mean an error as
 * well as an empty file or its start.
 */
#include "processing/binaryrecordingfile.h"

#include <filesystem>
#include <system_error>

namespace vz {

bool BinaryRecordingFile::Write(const void* data, size_t bytes) {
    if (!Usable()) return false;
    return bytes == 0 || file_->Write(data, bytes);
}

bool BinaryRecordingFile::Read(void* data, size_t bytes) {
    if (!Usable()) return false;
    // A short read is a failure: 6 bytes out of 10 gives false.
    return bytes == 0 || file_->Read(data, bytes) == bytes;
}

bool BinaryRecordingFile::Seek(uint64_t position) {
    return Usable() && file_->Seek(static_cast<int64_t>(position));
}

bool BinaryRecordingFile::SetLength(uint64_t length) {
    if (!Usable()) return false;  // writes go straight to the system: nothing to flush first
    return file_->Resize(static_cast<int64_t>(length));
}

uint64_t BinaryRecordingFile::Length() {
    if (!Usable()) return 0;
    const int64_t n = file_->Length();
    return n < 0 ? 0 : static_cast<uint64_t>(n);
}

uint64_t BinaryRecordingFile::Position() {
    if (!Usable()) return 0;
    const int64_t n = file_->Tell();
    return n < 0 ? 0 : static_cast<uint64_t>(n);
}

bool BinaryRecordingFile::Flush() { return Usable() && file_->Flush(); }

}  // namespace vz
