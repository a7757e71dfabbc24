/*
 * Does the file and number work around entering and leaving analysis mode. The files belong to the
 * acquisition object, and these functions reopen, recreate or refill them in its slots. Closed
 * objects may stay in a slot, so a non-null pointer does not mean an open file.
 */
#include "app/analysismode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "acquisition/binaryfile.h"
#include "acquisition/fileproduction.h"
#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/syserror.h"

namespace vz {
namespace {

constexpr const char* kCannotOpenTempFile = "Невозможно открыть временный файл";
constexpr const char* kCopyFailed = "Ошибка копирования файла автоматического режима";
constexpr int kMaxControlCompression = 1000;

}  // namespace

int ControlCompressionFloor(int speedIndexKhz, int compressV) {
  const int averaging = std::max(compressV, 1);
  // For example 2000 kHz with averaging 4 gives 2000 / 4 / 10 = 50; 30 kHz with averaging 4 gives
  // 0, raised to 1.
  return std::max(speedIndexKhz / averaging / 10, 1);
}

int ControlModeCompression(int keptCompression, int speedIndexKhz, int compressV) {
  const int floor = ControlCompressionFloor(speedIndexKhz, compressV);
  // The upper limit is applied first so that the floor has the last word: with a floor of 1200, a
  // kept value of 5000 becomes 1000 and then 1200.
  int c = std::min(keptCompression, kMaxControlCompression);
  if (c < floor) c = floor;
  return c;
}

bool ReopenReadWrite(BinaryFile& file, const std::string& windowsName) {
  file.Close();
  return file.Open(MapPath(windowsName), BinaryFile::Mode::OpenReadWrite);
}

bool PrepareDisplayFile(CAcquisition& acquisition, std::string& error) {
  error.clear();
  std::unique_ptr<BinaryFile>& slot = acquisition.m_pCompDataFile;
  if (slot && !slot->IsOpen() && !ReopenReadWrite(*slot, CAcquisition::kCompDataName)) {
    // Gone from disk since it was made: made anew like a missing one.
    slot.reset();
  }
  if (!slot) {
    auto file = std::make_unique<BinaryFile>();
    if (!file->Open(MapPathForWriting(CAcquisition::kCompDataName), BinaryFile::Mode::CreateFresh)) {
      error = std::string("Невозможно создать файл ") + CAcquisition::kCompDataName + ": " +
              SystemErrorText(file->LastOpenError());
      return false;
    }
    slot = std::move(file);
  }
  slot->Seek(0);
  return true;
}

// An odd last byte is left out: 7 bytes behind the header copy as 6. A missing source counts as
// too short, and that check precedes any change to the old processed file.
AutoDataCopy CopyAutoDataToProcessed(CAcquisition& acquisition, size_t pieceBytes) {
  const FileProduction producing;
  BinaryFile* source = acquisition.m_pAutoDataFile.get();
  const int64_t header = CAcquisition::GetVrnHeaderSize();
  const int64_t length = source ? source->Length() : -1;
  if (!source || length < header) return AutoDataCopy::TooShort;
  // The header and the whole 16-bit samples behind it.
  const int64_t total = header + (length - header) / 2 * 2;

  if (acquisition.m_pSecondTempFile) {
    acquisition.CloseSecondTempFile(true);
    std::error_code ec;
    std::filesystem::remove(MapPath(acquisition.m_SecondTempFileName), ec);
  }
  if (!acquisition.CreateSecondTempFile()) return AutoDataCopy::CreateFailed;
  BinaryFile& target = *acquisition.m_pSecondTempFile;

  bool ok = source->Seek(0);
  // At least two bytes, since an empty piece would never advance the loop.
  std::vector<char> piece(std::max<size_t>(pieceBytes, 2));
  int64_t done = 0;
  while (ok && done < total) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(piece.size()), total - done));
    const size_t got = source->Read(piece.data(), want);
    // `total` was measured beforehand, so a short read is a failure, not the normal end.
    ok = got == want && target.Write(piece.data(), got);
    done += static_cast<int64_t>(got);
  }
  ok = ok && target.Flush();
  if (!ok) ShowMessage(kCopyFailed, MsgIcon::Stop);

  // The object must survive this close, because `target` refers to it and is opened again just
  // below.
  acquisition.CloseSecondTempFile(false);
  if (!target.Open(MapPath(acquisition.m_SecondTempFileName), BinaryFile::Mode::OpenReadWrite)) {
    ShowMessage(kCannotOpenTempFile);
    return AutoDataCopy::ReopenFailed;
  }
  // After a failed copy the file is still reopened, holding whatever was written.
  return ok ? AutoDataCopy::Copied : AutoDataCopy::CopyFailed;
}

}  // namespace vz
