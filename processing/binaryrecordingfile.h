// The recording files of the acquisition object seen as RecordingFile.
#pragma once

#include "acquisition/binaryfile.h"
#include "processing/recordingio.h"

namespace vz {

// Holds a plain pointer and never deletes the file, so the owner must keep it alive while it is
// bound, or bind null first. Usable is asked anew before each operation, so a file may be opened
// after binding.
class BinaryRecordingFile : public RecordingFile {
 public:
    explicit BinaryRecordingFile(BinaryFile* file = nullptr) : file_(file) {}
    void Bind(BinaryFile* file) { file_ = file; }
    BinaryFile* File() const { return file_; }
    bool Usable() const { return file_ && file_->IsOpen(); }

    bool Write(const void* data, size_t bytes) override;
    bool Read(void* data, size_t bytes) override;
    bool Seek(uint64_t position) override;
    bool SetLength(uint64_t length) override;
    uint64_t Length() override;
    uint64_t Position() override;
    bool Flush() override;

 private:
    BinaryFile* file_;
};

}  // namespace vz
