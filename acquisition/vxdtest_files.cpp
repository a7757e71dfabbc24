// The acquisition object's data and temporary files.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include "acquisition/vxdtest.h"
#include "platform/clock.h"
#include "platform/cp1251.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

// The buffer holds at most 63 characters; the two formats used below give ten for the date and
// eight for the time.
std::string FormatTime(const char* format, const std::tm& when) {
  char text[64] = {};
  std::strftime(text, sizeof text, format, &when);
  return text;
}

}  // namespace

// Produces two plans: `plan` goes back to the caller with the numbers as gathered, while the copy
// placed in the header may carry the recording's own tube and control numbers. WriteVrnHeader
// keeps the first through KeepHeaderPlan and writes the second to disk. Without a host both
// arguments stay as they came in.
void CAcquisition::ComposeVrnHeader(VrnHeader& header, PlanRecord& plan) {
  if (!m_pHost) return;
  header.SetHardware(m_pHost->GetHardwareRecord());
  plan = m_pHost->GatherPlan();
  // One reading of the clock serves both fields, so the date and the time cannot fall on different
  // sides of midnight.
  const std::tm now = vz::LocalTimeNow();
  SetPlanText(plan.ATip, FormatTime("%d.%m.%Y", now));
  SetPlanText(plan.BTip, FormatTime("%H:%M:%S", now));
  if (m_pHost->IdentificationWindowOpen()) SetPlanText(plan.BZavNum, m_pHost->SavedFileName());
  // A saved file carries the numbers of the recording, not the next tube's;
  // the plan kept has the numbers as they are.
  PlanRecord carried = plan;
  int32_t tube = 0;
  std::string control;
  // Both numbers are replaced together or not at all; otherwise the header gets the plan exactly
  // as it is kept.
  if (m_pHost->SavedFileNumbers(tube, control)) {
    carried.OborNomTrubi = tube;
    SetPlanText(carried.OborNomKontrola, control);
  }
  header.SetPlan(carried);
  header.SetConfig(m_pHost->GetSysConfig());
  header.SetDisplay(m_pHost->GetDisplaySettings());
}

// The profile entries change only while the identification window is open, but the host receives
// the plan either way.
void CAcquisition::KeepHeaderPlan(const PlanRecord& plan) {
  if (!m_pHost) return;
  if (m_pHost->IdentificationWindowOpen()) {
    vz::ProfileFile& profile = vz::AppProfile();
    vz::ProfileBatch batch(profile);
    profile.WriteString("PlanConfiguration", "ATip", PlanText(plan.ATip));
    profile.WriteString("PlanConfiguration", "BTip", PlanText(plan.BTip));
    profile.WriteString("PlanConfiguration", "BZavNum", PlanText(plan.BZavNum));
  }
  m_pHost->StorePlanRecord(plan);
}

// Mode 1 writes a whole new header at the file's current position, so the caller must have placed
// it. Mode 0 refreshes only the settings inside an existing header. A closed or null file, a
// missing host or another mode counts as success with nothing written, so true does not prove that
// bytes reached the disk.
bool CAcquisition::WriteVrnHeader(int mode, BinaryFile* file) {
  if (!file || !file->IsOpen() || !m_pHost) return true;
  if (mode == 1) {
    VrnHeader header;
    PlanRecord plan;
    ComposeVrnHeader(header, plan);
    KeepHeaderPlan(plan);
    return file->Write(header.bytes, sizeof header.bytes);
  }
  if (mode == 0) {
    // The display settings follow the configuration directly, so one seek serves both writes. The
    // hardware record and the plan in front of them stay untouched, and the position is left
    // behind the display settings, not at the samples.
    if (!file->Seek(static_cast<int64_t>(kVrnConfigOffset))) return false;
    const SysConfiguration config = m_pHost->GatherSysConfig();
    if (!file->Write(&config, sizeof config)) return false;
    const UnwDisplayConfig display = m_pHost->GatherDisplaySettings();
    return file->Write(&display, sizeof display);
  }
  return true;
}

// With `apply` false the header is only skipped, unchecked, and the position lands on the first
// sample. With `apply` true it is read from the current position, and settings change only after
// the size and the content have both passed. A refused header puts the position back where it was.
bool CAcquisition::ReadVrnHeader(bool apply) {
  if (!m_DataFile.IsOpen()) return false;
  if (!apply) return m_DataFile.Seek(static_cast<int64_t>(kVrnHeaderSize));
  const int64_t start = m_DataFile.Tell();
  auto header = std::make_unique<VrnHeader>();
  const size_t got = m_DataFile.Read(header->bytes, sizeof header->bytes);
  if (got < sizeof header->bytes) {
    m_DataFile.Seek(start);
    vz::ShowMessage("Файл данных повреждён: заголовок файла неполон (" + std::to_string(got) +
                        " байт из " + std::to_string(kVrnHeaderSize) +
                        "). Настройки не изменены.",
                    vz::MsgIcon::Stop);
    return false;
  }
  // This must come before the first assignment below: the message promises that the settings are
  // unchanged.
  const std::string bad = CheckVrnHeader(*header);
  if (!bad.empty()) {
    m_DataFile.Seek(start);
    vz::ShowMessage("Файл данных повреждён: " + bad + ". Настройки не изменены.",
                    vz::MsgIcon::Stop);
    return false;
  }
  HardwareRecord hardware = header->Hardware();
  // The mark is set whatever the file holds, and before the copies, so the global layout and the
  // host both get a record marked as configured.
  hardware.Configured = 1;
  CurrentChannelLayout = hardware;
  if (m_pHost) {
    m_pHost->TakeHardwareRecord(hardware);
    m_pHost->SetBoardSetUp();
    m_pHost->SetPlanFromFile(header->Plan());
    m_pHost->SetSysConfigFromVrn(header->Config());
    m_pHost->SetDisplaySettingsFromFile(header->Display());
  }
  return true;
}

// The old object is dropped before the name is created again, so on failure the slot is empty
// rather than holding the former file. Callers must not keep a raw pointer to the slot's object
// across this call.
bool CAcquisition::CreateSlotFile(std::unique_ptr<BinaryFile>& slot, const std::string& name) {
  slot.reset();
  auto file = std::make_unique<BinaryFile>();
  if (!file->Open(vz::MapPathForWriting(name), BinaryFile::Mode::CreateFresh)) return false;
  slot = std::move(file);
  return true;
}

bool CAcquisition::OpenTempFile() { return CreateSlotFile(m_pTempFile, m_TempFileName); }
bool CAcquisition::OpenDataVrnFile() { return CreateSlotFile(m_pDataVrnFile, kDataVrnName); }
bool CAcquisition::OpenAutoDataFile() { return CreateSlotFile(m_pAutoDataFile, kAutoDataName); }

bool CAcquisition::CreateSecondTempFile() {
  if (CreateSlotFile(m_pSecondTempFile, m_SecondTempFileName)) return true;
  vz::ShowMessage("Невозможно создать временный файл", vz::MsgIcon::Stop);
  return false;
}

// With `deleteObject` false the closed object stays in its slot and can be opened again; code that
// tests only the pointer will still find it, hence the IsOpen checks elsewhere.
void CAcquisition::CloseTempFile(bool deleteObject) {
  if (!m_pTempFile) return;
  m_pTempFile->Close();
  if (deleteObject) m_pTempFile.reset();
}

void CAcquisition::CloseSecondTempFile(bool deleteObject) {
  if (!m_pSecondTempFile) return;
  m_pSecondTempFile->Close();
  if (deleteObject) m_pSecondTempFile.reset();
}

bool CAcquisition::ChooseDataFile() {
  if (!m_pHost) return false;
  FileDialogRequest request;
  if (m_pHost->FileMode() == 2) {
    request.filter = "Протокол контроля (*.prt)|*.prt||";
    request.defaultExtension = "prt";
  } else {
    request.filter =
        "Compressed VERLUN Data Files (*.cvrn)|*.cvrn|VERLUN Data Files (*.vrn)|*.vrn||";
    request.defaultExtension = "cvrn";
    request.showHidden = true;
    request.initialDir = m_pHost->GetAutoSaveDir();
  }
  request.hideReadOnly = true;
  // The current name is offered as the start value and is replaced only after a choice, so
  // cancelling keeps it.
  request.initialName = m_DataFileName;
  const std::optional<std::string> chosen = m_pHost->ChooseOpenFile(request);
  if (!chosen) return false;
  m_DataFileName = *chosen;
  return true;
}

// Needs a name from ChooseDataFile. CloseDataFile clears that name, so a second open without a new
// choice returns false.
bool CAcquisition::OpenDataFile() {
  if (m_DataFileName.empty()) return false;
  if (!m_DataFile.Open(vz::MapPath(m_DataFileName), BinaryFile::Mode::OpenChosenReadWrite)) return false;
  return m_DataFile.Seek(0);
}

void CAcquisition::CloseDataFile() {
  m_DataFile.Close();
  m_DataFileName.clear();
}

// Copies raw bytes from behind the header and returns the number of whole frames. Here 0 means the
// decimated display file, unlike TempSource, where 0 means the temporary file. `byteOffset` counts
// from the end of the header, not from the start of the file.
int CAcquisition::ReadTempFrames(void* dest, int byteOffset, int maxBytes, int which) {
  if (which != 0 && which != 1) return 0;
  BinaryFile* file = which == 0 ? m_pCompDataFile.get() : m_pSecondTempFile.get();
  if (!file) return 0;
  const int64_t length = file->Length();
  if (length < 0) {
    if (which == 0) vz::ShowMessage("Невозможно открыть временный файл", vz::MsgIcon::None);
    return 0;
  }
  if (!dest || byteOffset < 0 || maxBytes <= 0) return 0;
  const int64_t available = length - static_cast<int64_t>(kVrnHeaderSize);
  if (available <= 0) return 0;
  // A positioned read: the displays never move the position of a file that
  // a long operation is reading or writing.
  const size_t want = static_cast<size_t>(std::min<int64_t>(maxBytes, available));
  const size_t got = file->ReadAt(static_cast<int64_t>(kVrnHeaderSize) + byteOffset, dest, want);
  const int channels = GetChannelCount(1);
  if (channels <= 0) return 0;
  // A frame takes six bytes per channel: with 4 channels it has 24 bytes, so 100 bytes read give 4
  // frames. The 4 bytes left over are in `dest` but not counted.
  return static_cast<int>(got / (6u * static_cast<unsigned>(channels)));
}

BinaryFile* CAcquisition::TempSource(int which) {
  return which == 0 ? m_pTempFile.get() : m_pSecondTempFile.get();
}

// `index` counts 16-bit samples, not pairs: index 3 reads the two samples that start 6 bytes
// behind the header. Any failure gives a default pair, which the caller cannot tell from a stored
// pair of equal value.
SamplePair CAcquisition::ReadTempSamples(int index, int which) {
  BinaryFile* file = TempSource(which);
  if (!file || !file->IsOpen() || index < 0) return {};
  const int64_t at = static_cast<int64_t>(kVrnHeaderSize) + 2 * static_cast<int64_t>(index);
  const int64_t length = file->Length();
  if (length <= at) return {};
  int16_t values[2] = {};
  // Both samples must be present, so an index on the very last sample gives the default pair too.
  if (file->ReadAt(at, values, sizeof values) < sizeof values) return {};
  return {values[0], values[1]};
}
