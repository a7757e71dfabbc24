// CMainFrame: opening a recording from disk (*.vrn, the recording of a
// *.prt protocol file, the parts of a compressed autosave series *.cvrn).
// The chosen file is read and checked whole first; only a file that passes
// replaces the recording on screen.
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "acquisition/vxdtest.h"
#include "app/analysismode.h"
#include "app/recordingopen.h"
#include "displays/ui/dlgbar.h"
#include "app/ui/frameacquisitionhost.h"
#include "app/ui/mainfrm.h"
#include "displays/ui/windowplacement.h"
#include "records/ui/cprintprotocolchildwnd.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/cp1251.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/safefile.h"
#include "platform/profile.h"
#include "settings/ui/compressdlg.h"
#include "settings/ui/porogidlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBaseTitle = "VERLUN RZ-B  ";
constexpr const char* kBadHeader = "Ошибка чтения заголовка файла";
constexpr const char* kCannotOpenTemp = "Невозможно открыть временный файл";
constexpr const char* kCannotCreateTemp = "Невозможно создать временный файл";
constexpr const char* kCannotWriteTemp = "Ошибка записи временного файла";
constexpr const char* kSeriesQuestion =
    "Вы пытаетесь открыть часть многоблочного файла.\nЗагрузить все остальные блоки?";

CSystemConfigDlg* SheetOf(CSysPropertyFrame* frame) { return frame ? frame->Sheet() : nullptr; }

// Closes a recording file object, deletes its file and drops the object.
void DropFile(std::unique_ptr<BinaryFile>& slot, const std::string& windowsName) {
  if (!slot) return;
  slot->Close();
  std::error_code ec;
  fs::remove(vz::MapPath(windowsName), ec);
  slot.reset();
}

bool WriteFrames(BinaryFile& file, const void* data, size_t bytes) {
  return bytes == 0 || file.Write(data, bytes);
}

int32_t FlagAt(const std::vector<uint8_t>& bytes, size_t offset) {
  int32_t v = 0;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

}  // namespace

int CMainFrame::ListCvrnFiles(const std::vector<uint8_t>& opened, int mainChannels,
                              std::vector<int16_t>& points, std::string& title) {
  points.clear();
  if (!m_pAcquisition) return -1;
  const fs::path path = vz::MapPath(m_pAcquisition->m_DataFileName);
  vz::CvrnSeries series;
  std::string error;
  if (!vz::GatherCvrnSeries(path, opened.data(), opened.size(), mainChannels, series, error)) {
    vz::ShowMessage(error, vz::MsgIcon::Stop);
    return -1;
  }
  title = kBaseTitle + series.first.string() + " - " + series.last.string() + " - " +
          std::to_string(series.parts) + " блоков";
  points = std::move(series.points);
  return static_cast<int>(series.pointFrames);
}

void CMainFrame::OnFileOpen() {
  // 1. Only in analysis mode.
  if (!m_bAnalysisMode || !m_pAcquisition) return;
  CAcquisition& acq = *m_pAcquisition;
  const bool protocol = m_nFileMode == 2;
  // 2. The file dialog of the file mode; open and cancel both end the mode.
  const bool chosen = acq.ChooseDataFile();
  m_nFileMode = 0;
  if (!chosen) return;
  const std::string name = acq.m_DataFileName;

  // The file is checked before anything of it is taken: a file that fails
  // leaves the recording on screen, its files and the title as they are.
  // A data file is judged by its length and header, a compressed part
  // (read whole) by its header.
  const fs::path path = vz::MapPath(name);
  const size_t headerBytes = static_cast<size_t>(CAcquisition::GetVrnHeaderSize());
  uint64_t length = 0;
  std::vector<uint8_t> bytes;
  if (!vz::ReadFilePart(path, 0, headerBytes, bytes, length)) return;  // cannot be opened: ends quietly
  const bool compressed = vz::HasCvrnMagic(bytes.data(), bytes.size());
  std::string bad;
  if (compressed) {
    if (!vz::ReadWholeFile(path, bytes)) {
      if (errno == ENOMEM) vz::ShowMessage("Невозможно выделить память", vz::MsgIcon::Stop);
      return;
    }
    auto current = std::make_unique<SysConfiguration>();
    if (CSystemConfigDlg* sheet = SheetOf(m_pSysPropertyFrame)) sheet->GetSysConfig(*current);
    bad = protocol ? "протокол не может быть сжатым файлом"
                   : vz::CheckCvrnPartBytes(bytes.data(), bytes.size(), *current);
  } else {
    bad = vz::CheckDataFileHeader(bytes.data(), bytes.size(), length, protocol);
  }
  if (!bad.empty()) {
    vz::ShowMessage(kBadHeader, vz::MsgIcon::Stop);
    return;
  }

  // What the opening writes to the profile reaches the disk once, at its end.
  vz::ProfileBatch profileWrites(vz::AppProfile());

  // A data file: its recording (without a protocol file's texts) copied
  // beside the temporary and raw data files first, so that a failing copy
  // changes nothing either. The two copies run at once.
  const uint64_t recordingBytes = length - (protocol && !compressed ? vz::kProtocolTextsSize : 0);
  std::vector<uint8_t> texts;
  const fs::path tempPath = vz::MapPathForWriting(acq.m_TempFileName);
  const fs::path rawPath = vz::MapPathForWriting(CAcquisition::kDataVrnName);
  // The copies lie beside their files under names of their own until they
  // take their places; whatever returns before drops them.
  std::optional<vz::ReplacementFile> tempNew, rawNew;
  auto dropCopies = [&] {
    tempNew.reset();
    rawNew.reset();
  };
  if (!compressed) {
    tempNew.emplace(tempPath);
    rawNew.emplace(rawPath);
    uint64_t again = 0;
    bool rawCopied = false;
    std::thread rawCopy([&] { rawCopied = rawNew->IsOpen() && vz::CopyFileHead(path, rawNew->Fd(), recordingBytes); });
    const bool tempCopied = tempNew->IsOpen() && vz::CopyFileHead(path, tempNew->Fd(), recordingBytes);
    rawCopy.join();
    if ((protocol && !vz::ReadFilePart(path, recordingBytes, vz::kProtocolTextsSize, texts, again)) ||
        !tempCopied || !rawCopied) {
      dropCopies();
      vz::ShowMessage(kCannotWriteTemp, vz::MsgIcon::Stop);
      return;
    }
  }

  // A compressed part: the rest of its series when the operator wants it.
  const size_t H = static_cast<size_t>(CAcquisition::GetCvrnHeaderSize());
  std::vector<int16_t> points;
  size_t pointFrames = 0;
  std::string title = kBaseTitle + name;
  if (compressed) {
    const int main = vz::CvrnPartMainChannels(bytes.data(), bytes.size());
    const bool first = FlagAt(bytes, H - 8) != 0;
    const bool last = FlagAt(bytes, H - 4) != 0;
    bool all = false;
    if (!(first && last))
      all = vz::ShowMessage(kSeriesQuestion, vz::MsgIcon::Question, vz::MsgButtons::YesNo) == vz::MsgAnswer::Yes;
    if (all) {
      const int n = ListCvrnFiles(bytes, main, points, title);
      if (n < 0) return;  // it said why; nothing has changed
      pointFrames = static_cast<size_t>(n);
    } else {
      points = vz::CvrnPartPoints(bytes.data(), bytes.size(), main);
      pointFrames = points.size() / (2 * static_cast<size_t>(main));
    }
  }

  // 3. The time sweep shows the recording.
  if (!m_pTimeUnwrapper) {
    auto* sweep = new CTimeUnwrapper;
    if (m_pMdiArea && !sweep->mdiArea()) m_pMdiArea->addSubWindow(sweep);
    m_pTimeUnwrapper = sweep;
    sweep->RestoreState();
    const int state = vz::StoredShowState("TimeUnwrapper", 1);
    if (state == 3) sweep->showMaximized();
    else if (state == 2) sweep->showMinimized();
    else sweep->showNormal();
  }

  // The recording's set-up into force (the header readers also write the profile).
  bool inForce = acq.m_DataFile.Open(path, BinaryFile::Mode::OpenChosenRead);
  inForce = inForce && (compressed ? acq.ReadCvrnHeader(acq.m_DataFile) : acq.ReadVrnHeader(true));
  acq.m_DataFile.Close();
  if (!inForce) {  // the reader said why
    dropCopies();
    return;
  }
  // The plan's numbers, so that the headers written below carry them.
  const PlanRecord plan = m_pAcquisitionHost->GetPlanRecord();
  m_nTubeNumber = plan.OborNomTrubi;
  m_strControlNumber = vz::FieldToUtf8(plan.OborNomKontrola);
  TakeRecordNumbersFromPlan();

  // 5. The temporary file and the raw data file afresh.
  DropFile(acq.m_pTempFile, acq.m_TempFileName);
  DropFile(acq.m_pDataVrnFile, CAcquisition::kDataVrnName);
  if (compressed) {
    if (!acq.OpenTempFile() || !acq.OpenDataVrnFile()) {
      vz::ShowMessage(kCannotCreateTemp, vz::MsgIcon::Stop);
      return;
    }
  } else {
    // Working copies, removed at exit: they need not wait for the disk.
    if (!tempNew->Commit(false) || !rawNew->Commit(false)) {
      dropCopies();
      vz::ShowMessage(kCannotCreateTemp, vz::MsgIcon::Stop);
      return;
    }
    acq.m_pTempFile = std::make_unique<BinaryFile>();
    acq.m_pDataVrnFile = std::make_unique<BinaryFile>();
  }
  // 6. The title names the file.
  acq.m_RecordingName = name;
  setWindowTitle(QString::fromStdString(title));
  setWindowFilePath(QString::fromStdString(name));

  CSystemConfigDlg* sheet = SheetOf(m_pSysPropertyFrame);
  if (compressed) {
    // 8. Frames of the data channels from the point frames of the main
    // channels; time stamps and the other channels 0.
    const int C = CAcquisition::GetChannelCount(1);
    const int M = CAcquisition::GetChannelCount(2);
    const std::vector<int16_t> frames = vz::PointFramesToFrames(points.data(), pointFrames, M, C);
    points = {};
    const size_t frameBytes = frames.size() * sizeof(int16_t);
    m_nSamples = static_cast<int32_t>(frames.size());
    bool written = acq.WriteVrnHeader(1, acq.m_pTempFile.get()) && WriteFrames(*acq.m_pTempFile, frames.data(), frameBytes);
    acq.CloseTempFile(false);
    if (!vz::ReopenReadWrite(*acq.m_pTempFile, acq.m_TempFileName)) {
      vz::ShowMessage(kCannotOpenTemp, vz::MsgIcon::Stop);
      return;
    }
    written = written && acq.WriteVrnHeader(1, acq.m_pDataVrnFile.get()) &&
              WriteFrames(*acq.m_pDataVrnFile, frames.data(), frameBytes);
    acq.m_pDataVrnFile->Close();
    if (acq.m_pSecondTempFile) DropFile(acq.m_pSecondTempFile, acq.m_SecondTempFileName);
    if (!acq.CreateSecondTempFile()) return;  // it said why
    written = written && acq.WriteVrnHeader(1, acq.m_pSecondTempFile.get()) &&
              WriteFrames(*acq.m_pSecondTempFile, frames.data(), frameBytes);
    acq.CloseSecondTempFile(false);
    if (!vz::ReopenReadWrite(*acq.m_pSecondTempFile, acq.m_SecondTempFileName)) {
      vz::ShowMessage(kCannotOpenTemp, vz::MsgIcon::Stop);
      return;
    }
    if (!written) vz::ShowMessage(kCannotWriteTemp, vz::MsgIcon::Stop);
    // No filtering and no processing for a compressed recording.
  } else {
    // 9. The file's bytes as they are (a protocol file without its texts),
    // copied above; the raw data file is closed, the temporary file open
    // for reading and writing.
    if (acq.m_pDataVrnFile->Open(rawPath, BinaryFile::Mode::OpenReadWrite)) acq.m_pDataVrnFile->Close();
    m_nSamples = static_cast<int32_t>((recordingBytes - headerBytes) / 2);
    if (protocol) {
      // The protocol form's fields, shown by an open protocol window.
      m_ProtocolTexts = vz::ProtocolTexts(texts.data());
      if (m_pProtocolWnd) m_pProtocolWnd->Page().TakeFields(m_ProtocolTexts);
    }
    if (!vz::ReopenReadWrite(*acq.m_pTempFile, acq.m_TempFileName))
      vz::ShowMessage(kCannotOpenTemp, vz::MsgIcon::Stop);
    // Filters of the recording's configuration; a filtered recording keeps
    // its filtering page locked until the next change of mode.
    if (sheet) {
      CCompressDlg& filtering = sheet->m_CompressDlg;
      FilterDesign& filter = filtering.filter;
      const bool filtered = filter.HighPassVkl || filter.LowPassVkl || filter.ZazorPassVkl;
      if (filtered) {
        DesignFilters(filter);
        if (filter.MainTaps > 0 || filter.DopTaps > 0) AllocFilterState();
      }
      if ((filtered || filter.DecimVkl) && filtering.Initialised()) filtering.setEnabled(false);
    }
    ProcessRecord(nullptr, nullptr);
  }

  // 10. The common tail: the sweep's display data and the redraw.
  if (m_pTimeUnwrapper) m_pTimeUnwrapper->CompressData(true);
  if (m_bFitMode) RefitTimeSweep();
  else RedrawUnwrappers(0, 1);
  // The plan's numbers in the toolbar.
  if (m_pTubeNumberEdit) m_pTubeNumberEdit->setText(QString::number(m_nTubeNumber));
  if (m_pControlNumberEdit) m_pControlNumberEdit->setText(QString::fromStdString(m_strControlNumber));
  // The colour scheme of the thresholds just loaded.
  if (sheet) {
    sheet->m_PorogiDlg.WriteColourScheme();
    sheet->m_PorogiDlg.RequestRedraw(1);
    sheet->m_PorogiDlg.RequestRedraw(0);
  }
  // Complex plane 1 shows the display record's main channel.
  if (CCexUnwrapper* plane = m_pCexUnwrapper[1]; plane && m_pUnwConfigDlg && plane->m_pDlgBar) {
    UnwDisplayConfig display{};
    m_pUnwConfigDlg->GetDisplaySettings(display);
    QComboBox* combo = plane->m_pDlgBar->m_ChannelCombo;
    const int channel = display.CexWindows[0].MainChannel;
    if (combo && channel >= 0 && channel < combo->count()) combo->setCurrentIndex(channel);
  }
  m_bOpenedFile = 1;
  RequestCommandUpdate();
}
