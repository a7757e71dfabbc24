#pragma once
// The application profile and WIN.INI with the semantics of Windows private
// profiles: section and key names compared without regard to case, values
// trimmed, surrounding quotes dropped on read, integers read like
// GetPrivateProfileInt. The file is code page 1251; its lines keep the ends
// they were read with (CR LF in a new file). The file is held in memory,
// indexed by section and key, and every write reaches disk atomically
// (temporary file "<name>.XXXXXX" beside it, flush, rename); a batch of
// changes is written once.
// All texts in and out of this module are UTF-8.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // Held at the ends of the 32-bit range: a stored rectangle may have any corners.
  int32_t Width() const { return Span(left, right); }
  int32_t Height() const { return Span(top, bottom); }
  bool operator==(const Rect&) const = default;

 private:
  static int32_t Span(int32_t from, int32_t to) {
    const int64_t d = int64_t{to} - from;
    return d > INT32_MAX ? INT32_MAX : (d < INT32_MIN ? INT32_MIN : static_cast<int32_t>(d));
  }
};

// A profile or win.ini larger than this is refused: the program works with
// the defaults and leaves the file as it is.
inline constexpr uintmax_t kMaxProfileBytes = 16u * 1024 * 1024;

class ProfileFile {
 public:
  explicit ProfileFile(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }

  // GetPrivateProfileString: the trimmed value without surrounding quotes,
  // or the default when the section or key is absent.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view def = {}) const;
  // GetPrivateProfileInt: optional sign, leading digits; default when absent
  // (a present value without digits gives 0).
  int GetInt(std::string_view section, std::string_view key, int def) const;
  bool HasKey(std::string_view section, std::string_view key) const;

  // WritePrivateProfileString; returns false when the file cannot be
  // written. The change is kept in memory all the same (the program goes on
  // with it and a later write takes it along) and the old file stays whole;
  // the first failure of a run is reported with the file and the reason.
  // A read-only file is never replaced.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInt(std::string_view section, std::string_view key, int value);
  // Removes a key or (key empty) a whole section.
  bool Remove(std::string_view section, std::string_view key = {});

  // Many writes in a row (a page's OK, "Старт", the exit): while a batch is
  // open the writes change the file's image in memory only, and closing the
  // outermost batch writes the file once, atomically as always. Returns
  // false when that write failed. A write that would grow the file past
  // kMaxProfileBytes leaves out the lines the program has neither read nor
  // written since it loaded the file, and says so once.
  void BeginBatch();
  bool EndBatch();

  // Lists of "%d," items: every number followed by a comma.
  static std::string FormatIntList(const std::vector<int>& values);
  // Reads a "%d," list: items separated by commas, each read like an integer
  // of the profile; up to `count` items, missing ones take `def`.
  static std::vector<int> ParseIntList(std::string_view text, size_t count, int def);

  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;
  ~ProfileFile();

 private:
  class Image;
  class Notices;
  struct Stamp {
    bool present = false;
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp StampOf(const std::filesystem::path& path);
  static Stamp StampOfFd(int fd);

  // Reads the file again when it changed on disk, unless the image holds
  // changes the file does not have.
  void SyncLocked(Notices& notices) const;
  // The stored value of a key, without its surrounding quotes (cp1251).
  std::optional<std::string> Lookup(std::string_view section, std::string_view key) const;
  void LoadLocked(Notices& notices) const;
  // A change made: written at once outside a batch.
  bool ChangedLocked(Notices& notices);
  bool SaveLocked(Notices& notices);

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  std::unique_ptr<Image> image_;
  mutable bool loaded_ = false;
  mutable Stamp stamp_;
  // The file on disk is larger than kMaxProfileBytes: it is read as empty
  // and never written over.
  mutable bool oversized_ = false;
  mutable Stamp refusedStamp_;
  // The image holds changes the file does not have (a batch open, or a
  // write that failed).
  bool dirty_ = false;
  bool failureReported_ = false;
  int batchDepth_ = 0;
};

// Opens a batch of writes for its lifetime.
class ProfileBatch {
 public:
  explicit ProfileBatch(ProfileFile& file) : file_(file) { file_.BeginBatch(); }
  ~ProfileBatch() { file_.EndBatch(); }
  ProfileBatch(const ProfileBatch&) = delete;
  ProfileBatch& operator=(const ProfileBatch&) = delete;

 private:
  ProfileFile& file_;
};

// The program's profile (VerlunRZ.ini) and WIN.INI, at the places the file
// locations give (VERLUNRZ_HOME, else the XDG folders). The objects are made
// on first use; ResetProfilesForTests drops them so that a test can change
// VERLUNRZ_HOME.
ProfileFile& AppProfile();
ProfileFile& WinIni();
void ResetProfilesForTests();

// Window rectangles as one string of four "%d," numbers under the caller's
// section and key; reading falls back to the default unless exactly four
// numbers are found.
void WriteProfileRect(const Rect& rect, std::string_view section, std::string_view key);
void GetProfileRect(Rect& out, std::string_view section, std::string_view key, const Rect& def);
std::string FormatProfileRect(const Rect& rect);
std::optional<Rect> ParseProfileRect(std::string_view text);

}  // namespace vz
