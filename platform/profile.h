#pragma once
// The application profile and WIN.INI with the semantics of Windows private
// profiles: section and key names compared without regard to case, values
// trimmed, surrounding quotes dropped on read, integers read like
// GetPrivateProfileInt. The file is code page 1251 with CR LF lines; every
// write reaches disk atomically (temporary file, flush, rename).
// All texts in and out of this module are UTF-8.
#include <atomic>
#include <cstdint>
#include <filesystem>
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

  // WritePrivateProfileString; returns false when the file cannot be written
  // (the old file then stays whole).
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInt(std::string_view section, std::string_view key, int value);
  // Removes a key or (key empty) a whole section.
  bool Remove(std::string_view section, std::string_view key = {});

  // Many writes in a row (a sheet saving its pages): while a batch is open
  // the writes change the file's image in memory only, and closing the
  // outermost batch writes the file once, atomically as always. Returns
  // false when that write failed.
  void BeginBatch();
  bool EndBatch();

  // Lists of "%d," items: every number followed by a comma.
  static std::string FormatIntList(const std::vector<int>& values);
  // Reads a "%d," list: items separated by commas, each read like an integer
  // of the profile; up to `count` items, missing ones take `def`.
  static std::vector<int> ParseIntList(std::string_view text, size_t count, int def);

 private:
  // The file's lines (code page 1251, without line ends), read again
  // whenever the file on disk changed.
  const std::vector<std::string>& LinesLocked() const;
  bool SaveLocked(const std::vector<std::string>& lines);

  // Shows the refusal of an oversized file once the lock is released.
  class RefusalNotice;
  friend class RefusalNotice;

  std::filesystem::path path_;
  mutable std::mutex mutex_;
  // The file on disk is larger than kMaxProfileBytes: it is read as empty
  // and never written over.
  mutable bool oversized_ = false;
  mutable uintmax_t oversizedBytes_ = 0;
  mutable std::string refusedStamp_;
  mutable std::atomic<bool> refusalPending_{false};
  mutable std::vector<std::string> lines_;
  mutable std::string stamp_;
  int batchDepth_ = 0;
  bool batchDirty_ = false;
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
