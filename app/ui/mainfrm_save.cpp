// CMainFrame: saving the recording as a data file (*.vrn) or a protocol
// file (*.prt) through the identification window "Подготовка сохранения".
#include <QStatusBar>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "acquisition/binaryfile.h"
#include "acquisition/vxdtest.h"
#include "app/ui/frameacquisitionhost.h"
#include "app/ui/mainfrm.h"
#include "displays/ui/displayhost.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "records/protocoltext.h"
#include "records/ui/dlgidentchildwnd.h"
#include "settings/sysconfiguration.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAutoSaveDir = "d:\\AutoSave\\";
constexpr const char* kBaseTitle = "VERLUN RZ-B  ";
constexpr const char* kVrnFilter = "VERLUN Data Files (*.vrn)|*.vrn||";
constexpr const char* kPrtFilter = "Протокол контроля (*.prt)|*.prt||";

// "d:\AutoSave\" made when missing (one level: the drive's folder is made
// with it, privately); an existing directory is no error.
bool MakeAutoSaveDir() {
  const fs::path dir = vz::MapPath(kAutoSaveDir);
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  return vz::MakePrivateDirs(dir);
}

// A file written beside its target and renamed over it once it is whole,
// so that a failure leaves no partial file and an old file stays whole; it
// takes the old file's mode.
class WholeFile {
 public:
  explicit WholeFile(const fs::path& target) : target_(target) {
    made_ = ok_ = file_.OpenTemporaryBeside(target);
    temp_ = file_.Path();
  }
  ~WholeFile() {
    if (made_ && !committed_) {
      file_.Close();
      std::error_code ec;
      fs::remove(temp_, ec);
    }
  }
  bool ok() const { return ok_; }
  BinaryFile& file() { return file_; }
  bool Write(const void* data, size_t size) { return ok_ = ok_ && file_.Write(data, size); }
  bool Commit() {
    if (!ok_ || !file_.Flush() || !file_.ReplaceTarget(target_)) return false;
    file_.Close();
    committed_ = true;
    return true;
  }

 private:
  fs::path target_, temp_;
  BinaryFile file_;
  bool made_ = false;
  bool ok_ = false;
  bool committed_ = false;
};

// Appends what follows the header in `source` to `out`, piece by piece.
bool CopyFrames(const fs::path& source, WholeFile& out) {
  BinaryFile in;
  if (!in.Open(source, BinaryFile::Mode::OpenRead)) return false;
  const int64_t length = in.Length();
  if (length < 0) return false;
  std::vector<char> buffer(1 << 20);
  int64_t at = static_cast<int64_t>(kVrnHeaderSize);
  while (at < length) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(length - at, static_cast<int64_t>(buffer.size())));
    const size_t got = in.ReadAt(at, buffer.data(), want);
    if (got != want) return false;
    if (!out.Write(buffer.data(), got)) return false;
    at += static_cast<int64_t>(got);
  }
  return true;
}

std::string TitleName(std::string path) {
  if (path.size() >= 4) path.replace(path.size() - 4, 4, ".vrn");
  return path;
}

}  // namespace

void CMainFrame::OnFileSave() {
  // Each save command prepares the identification window anew (or makes it).
  m_bIdentConfirmed = 0;
  m_bPrintAfterSave = 0;
  SaveData(false);
}

void CMainFrame::ReportAutomaticSaveProblem(const std::string& text) {
  if (m_pStatusBar) m_pStatusBar->showMessage(QString::fromStdString(text));
  SetIndicatorColor("Red");
}

void CMainFrame::CloseIdentificationWindow() {
  CDlgIdentChildWnd* window = m_pIdentWnd;
  if (!window) return;
  window->Release();  // forgets itself in this frame and is deleted later
  m_pIdentWnd = nullptr;
  m_bIdentConfirmed = 0;
  m_bPrintAfterSave = 0;
}

bool CMainFrame::SaveData(bool raw) {
  m_bSaveFailed = false;
  const int fileMode = m_nFileMode;
  m_nFileMode = 0;  // on every return, failures included
  CDlgIdentPage* page = m_pIdentWnd ? &m_pIdentWnd->Page() : nullptr;
  vz::ProtocolFormServices& protocol = vz::ProtocolFormHooks();

  // 1. The file's name.
  std::string path;
  if (fileMode == 1) {
    if (!protocol.isOpen || !protocol.isOpen()) return false;
    // The form's texts are stored in code page 1251: a text it lacks a
    // character of is refused before anything is written or kept.
    const std::string unstorable =
        protocol.controlTexts ? vz::UnstorableProtocolText(protocol.controlTexts()) : std::string();
    if (!unstorable.empty()) {
      vz::ShowMessage(unstorable, vz::MsgIcon::Stop);
      return false;
    }
    if (!page) {
      path = AskSaveFileName(kPrtFilter);
    } else if (page->AutomaticSelected()) {
      if (!MakeAutoSaveDir()) {
        m_bSaveFailed = true;
        return false;
      }
      path = std::string(kAutoSaveDir) + m_strSaveName + ".prt";
    }
  } else if (m_bIdentConfirmed && page) {
    m_strSaveName = page->ComposedName();
    if (page->AutomaticSelected()) {
      if (!MakeAutoSaveDir()) {
        m_bSaveFailed = true;
        return false;
      }
      path = std::string(kAutoSaveDir) + m_strSaveName + ".vrn";
    } else {
      path = vz::DisplayHost::AskSaveFileName(kVrnFilter, m_strSaveName + ".vrn");
    }
    // The recording is saved as the tube the window names; the name is
    // registered before the file is written.
    if (!path.empty()) {
      page->SavedNumbers(m_nRecordTubeNumber, m_strRecordControlNumber);
      page->AppendToFileRegistry();
    }
  } else {
    m_bIdentConfirmed = 0;
    m_bPrintAfterSave = 0;
    if (!m_pIdentWnd) {
      m_pIdentWnd = new CDlgIdentChildWnd(this);
      page = &m_pIdentWnd->Page();
    }
    m_pIdentWnd->show();
    m_pIdentWnd->raise();
    page->SetAutoMode(m_bAutomatic ? 0 : 1);
    page->PrepareSave();
    RequestCommandUpdate();
    return false;
  }
  if (path.empty() || !m_pAcquisition) return false;

  // 2. The file, written whole or not at all.
  CAcquisition& acq = *m_pAcquisition;
  if (!raw && !acq.m_pTempFile) {
    m_bSaveFailed = true;
    return false;
  }
  const fs::path target = vz::MapPath(path);
  WholeFile out(target);
  // The plan takes the save's date, time and name only once the file is
  // whole: a save that fails changes no plan value.
  AcquisitionHost* host = acq.Host();
  const PlanRecord planBefore = host ? host->GetPlanRecord() : EmptyPlanRecord();
  auto header = std::make_unique<VrnHeader>();
  PlanRecord plan = planBefore;
  m_bWritingSave = true;
  acq.ComposeVrnHeader(*header, plan);
  m_bWritingSave = false;
  bool ok = out.ok() && out.Write(header->bytes, sizeof header->bytes);
  if (ok && raw) {
    // The header says that the frames are unfiltered; the live filters stay
    // as they are, so the copy of the configuration is changed, not it.
    SysConfiguration config{};
    if (host) config = host->GetSysConfig();
    config.Filter.DecimVkl = config.Filter.HighPassVkl = config.Filter.LowPassVkl =
        config.Filter.ZazorPassVkl = 0;
    ok = out.file().Seek(static_cast<int64_t>(kVrnConfigOffset)) &&
         out.Write(&config, sizeof config) && out.file().Seek(static_cast<int64_t>(kVrnHeaderSize));
  }
  if (ok) {
    const fs::path source = raw ? vz::MapPath(CAcquisition::kDataVrnName) : vz::MapPath(acq.m_TempFileName);
    ok = CopyFrames(source, out);
  }
  if (ok && fileMode == 1) {
    const vz::ProtocolFields fields = protocol.readFields ? protocol.readFields() : vz::ProtocolFields{};
    const auto text = vz::BuildProtocolText(fields);
    ok = out.Write(text.data(), text.size());
  }
  if (!ok || !out.Commit()) {
    if (host) host->StorePlanRecord(planBefore);
    m_bSaveFailed = true;
    return false;
  }
  acq.KeepHeaderPlan(plan);
  m_strSavedPath = target.string();
  // 3. The title names the saved file, ending in ".vrn".
  const std::string shown = TitleName(target.string());
  acq.m_RecordingName = shown;
  setWindowTitle(QString::fromStdString(kBaseTitle + shown));
  setWindowFilePath(QString::fromStdString(shown));
  return true;
}
