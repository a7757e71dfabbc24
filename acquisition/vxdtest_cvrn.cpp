// The acquisition object's compressed autosave parts (*.cvrn).
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "acquisition/vxdtest.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "settings/sysconfigsheet.h"

namespace {

constexpr const char* kCannotCreatePart = "Невозможно создать файл для записи результатов контроля";

bool IsDrivePath(const std::string& path) {
  return path.size() >= 2 && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
         path[1] == ':';
}

// "name.cvrn" -> "name_NN.cvrn": sorts after the base name and before the
// next second's part.
std::string WithSuffix(const std::string& name, int n) {
  const size_t dot = name.rfind('.');
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "_%02d", n);
  return name.substr(0, dot) + suffix + name.substr(dot);
}

}  // namespace

std::string CAcquisition::MakePartName(const std::string& dir, bool automatic, const std::tm& when) {
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%y%m%d_%H%M%S", &when);
  // A directory given with a drive letter keeps the program's "\" form;
  // a native one is joined with "/".
  std::string base = dir;
  const char separator = IsDrivePath(dir) || dir.find('\\') != std::string::npos ? '\\' : '/';
  if (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  return base + separator + (automatic ? "A" : "C") + stamp + ".cvrn";
}

bool CAcquisition::CreateResultsFile(bool automatic, bool firstPart) {
  // A new series closes what is open without touching it. A part that
  // continues the series is made first: the previous part is closed as not
  // the last only once the next one exists with its header; otherwise the
  // previous part is closed as the series' last.
  if (firstPart) CloseResultsFile(false, 0);
  if (!m_pHost) {
    CloseResultsFile(true, 1);
    return false;
  }
  std::unique_ptr<BinaryFile> previous = std::move(m_pResultsFile);
  auto endSeriesAtPrevious = [&] {
    m_pResultsFile = std::move(previous);
    CloseResultsFile(true, 1);
  };
  const std::string dir = m_pHost->GetAutoSaveDir();
  if (dir.find_first_not_of(" \t") == std::string::npos) {
    // No folder: a part is never put at the root of a drive.
    endSeriesAtPrevious();
    vz::ShowMessage(kCannotCreatePart, vz::MsgIcon::Stop);
    return false;
  }
  if (!vz::MapPathInsideDrives(dir)) {
    // The parts are never written outside the drive folders.
    endSeriesAtPrevious();
    vz::ShowMessage(vz::OutsideDrivesText("AutoSaveDir", dir) + " " + kCannotCreatePart, vz::MsgIcon::Stop);
    return false;
  }
  const std::string base = MakePartName(dir, automatic, vz::LocalTimeNow());
  // Exclusive creation: a part of the same name (two parts within one
  // second) is never truncated; the new part takes a suffix.
  auto file = std::make_unique<BinaryFile>();
  std::string name = base;
  bool created = false;
  for (int n = 0; n < 100 && !created; ++n) {
    name = n == 0 ? base : WithSuffix(base, n);
    created = file->Open(vz::MapPathForWriting(name), BinaryFile::Mode::CreateExclusive);
    if (!created && file->LastOpenError() != EEXIST) break;
  }
  if (!created) {
    endSeriesAtPrevious();
    vz::ShowMessage(kCannotCreatePart, vz::MsgIcon::Stop);
    return false;
  }
  m_pResultsFile = std::move(file);
  if (!WriteCvrnHeader(firstPart ? 1 : 0, 1)) {
    // A part without its header is no part of the series.
    m_pResultsFile.reset();
    std::error_code ec;
    std::filesystem::remove(vz::MapPath(name), ec);
    endSeriesAtPrevious();
    vz::ShowMessage(kCannotCreatePart, vz::MsgIcon::Stop);
    return false;
  }
  if (previous) {
    std::swap(previous, m_pResultsFile);
    CloseResultsFile(true, 0);
    m_pResultsFile = std::move(previous);
  }
  m_PartName = name;
  if (firstPart) m_SeriesName = name;
  m_pHost->SetPartRecordCount(1);
  return true;
}

bool CAcquisition::CloseResultsFile(bool updateHeader, int lastPart) {
  if (!m_pResultsFile) return true;
  bool ok = true;
  if (updateHeader && m_pResultsFile->IsOpen()) {
    int32_t first = 0;
    ok = m_pResultsFile->Seek(offsetof(CvrnHeader, FirstPart)) &&
         m_pResultsFile->Read(&first, sizeof first) == sizeof first &&
         WriteCvrnHeader(first, lastPart);
  }
  m_pResultsFile->Close();
  m_pResultsFile.reset();
  return ok;
}

bool CAcquisition::WriteCvrnHeader(int firstPart, int lastPart) {
  if (!m_pResultsFile || !m_pResultsFile->IsOpen() || !m_pHost) return false;
  if (!m_pResultsFile->Seek(0)) return false;
  const HardwareRecord hardware = m_pHost->GetHardwareRecord();
  const SysConfiguration config = m_pHost->GatherSysConfig();
  const PlanRecord plan = m_pHost->GatherPlan();
  const CvrnHeader header = MakeCvrnHeader(hardware, config, plan,
                                           m_pHost->GetAutoSaveCompression(), firstPart, lastPart);
  return m_pResultsFile->Write(&header, sizeof header);
}

bool CAcquisition::ReadCvrnHeader(BinaryFile& file) {
  if (!file.IsOpen() || !file.Seek(0)) return false;
  CvrnHeader header;
  const size_t got = file.Read(&header, sizeof header);
  // The magic, and the version once it has been read: only version 1 parts
  // are written, and a part of another version is not misread.
  if (got < 4 || !CvrnMagicOk(header) || (got > 4 && header.Version != 1)) {
    vz::ShowMessage("Сжатый файл данных имеет неизвестный формат", vz::MsgIcon::Stop);
    return false;
  }
  if (got < sizeof header) {
    vz::ShowMessage("Сжатый файл данных повреждён: заголовок файла неполон (" +
                        std::to_string(got) + " байт из " + std::to_string(sizeof header) +
                        "). Настройки не изменены.",
                    vz::MsgIcon::Stop);
    return false;
  }
  HardwareRecord hardware = CvrnHardware(header);
  std::string bad = CheckHeaderHardware(hardware);
  if (!bad.empty()) {
    vz::ShowMessage("Сжатый файл данных повреждён: недопустимые аппаратные параметры (" + bad +
                        "). Настройки не изменены.",
                    vz::MsgIcon::Stop);
    return false;
  }
  SysConfiguration config = m_pHost ? m_pHost->GetSysConfig() : SysConfiguration{};
  CvrnConfigInto(header, config);
  bad = CheckSysConfiguration(config);
  if (!bad.empty()) {
    vz::ShowMessage("Сжатый файл данных повреждён: недопустимые значения настроек (" + bad +
                        "). Настройки не изменены.",
                    vz::MsgIcon::Stop);
    return false;
  }
  hardware.Configured = 1;
  CurrentChannelLayout = hardware;
  if (m_pHost) {
    m_pHost->TakeHardwareRecord(hardware);
    m_pHost->SetBoardSetUp();
    m_pHost->SetSysConfigFromCvrn(config);
    PlanRecord plan = m_pHost->GetPlanRecord();
    CvrnPlanInto(header, plan);
    m_pHost->SetPlanFromFile(plan);
  }
  return true;
}
