#pragma once
// A binary file for the recordings: read and write at a position, every
// write checked (a short write, a full disk, a failing device give false).
#include <cstddef>
#include <cstdint>
#include <filesystem>

class BinaryFile {
 public:
  // The program's own files are never opened through a link: a link at
  // their name fails to open (ELOOP), or is removed by CreateFresh. Files
  // the operator chose are opened as the system finds them.
  enum class Mode {
    CreateFresh,          // made anew, read and write, mode 0600: whatever has the name goes first
    CreateExclusive,      // create, mode 0600; fails when the name exists
    OpenReadWrite,        // existing file of the program's own, read and write
    OpenRead,             // existing file of the program's own, read only
    OpenChosenReadWrite,  // existing file the operator chose, read and write
    OpenChosenRead,       // existing file the operator chose, read only
  };

  BinaryFile() = default;
  ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  // Opens (closing what was open). False on failure; errno then tells why.
  bool Open(const std::filesystem::path& path, Mode mode);
  // Opens a new private file beside `target` under an unpredictable name,
  // to be written whole and then put in the target's place by ReplaceTarget.
  bool OpenTemporaryBeside(const std::filesystem::path& target);
  // Gives the open file the mode of the file it replaces (0600 for a new
  // one) and renames it over `target`; it stays open, under its new name.
  // A file that must reach the disk first is flushed by its writer. False
  // (and nothing renamed) on failure.
  bool ReplaceTarget(const std::filesystem::path& target);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::filesystem::path& Path() const { return path_; }
  // Errno of the last failed open (EEXIST for CreateExclusive on an existing file).
  int LastOpenError() const { return openError_; }

  // The whole buffer or false.
  bool Write(const void* data, size_t size);
  // Bytes read (fewer at the end of the file; 0 on error).
  size_t Read(void* data, size_t size);
  // Bytes read at `offset`, the file position left where it was (fewer at
  // the end of the file; 0 on error). Readers that share the file with a
  // long operation use it, so they never move the operation's position.
  size_t ReadAt(int64_t offset, void* data, size_t size) const;
  bool Seek(int64_t offset);
  // Sets the file's length (of the open file, whatever its name is now).
  bool Resize(int64_t length);
  int64_t Tell() const;     // -1 when not open
  int64_t Length() const;   // -1 when not open or when the status cannot be read
  bool Flush();

 private:
  int fd_ = -1;
  int openError_ = 0;
  std::filesystem::path path_;
};
