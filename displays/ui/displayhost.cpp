/*
 * Gives the display windows one place to reach the main frame, the acquisition object and the
 * file-name dialogs. The queries look the frame up afresh on each call and return a neutral value
 * such as false, null or -1 when there is none. Several ask the matching function in
 * DisplayHooks() first, and an installed function takes the place of the frame entirely. The
 * file-name calls all end in AskFileName, which asks the installed hook or runs a dialog. The
 * overrides are file-level variables, so they affect all callers until they are set again.
 */
#include "displays/ui/displayhost.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "acquisition/vxdtest.h"
#include "acquisition/binaryfile.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/ui/hostwindow.h"
#include "settings/filefilter.h"

namespace vz {

namespace {

DisplayHost::FileDialogHook g_dialogHook;

// Turns the parsed entries into Qt's form, joined by ";;". An entry "Settings" with patterns
// "*.cfg;*.ini" becomes "Settings (*.cfg *.ini)", since Qt separates patterns by spaces.
QString QtFilter(const std::string& filter) {
  QStringList parts;
  for (const FileFilterEntry& e : ParseFileFilter(filter)) {
    QString patterns = QString::fromStdString(e.patterns);
    patterns.replace(';', ' ');
    QString desc = QString::fromStdString(e.description);
    // Qt reads the patterns from the parentheses of the description.
    if (!desc.contains('(')) desc += " (" + patterns + ")";
    parts << desc;
  }
  return parts.join(";;");
}

// The program's file dialog: a name typed with a drive letter or
// backslashes ("d:\\typed.cfg") is taken as the program's fixed paths are,
// in the drive folders, instead of as a file of that name in the dialog's
// folder. Such a name is checked here as the dialog checks its own: an
// open needs an existing file, a save over an existing file asks first.
class ProgramFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  // The mapped file, when the operator typed a Windows name.
  const std::filesystem::path& Mapped() const { return mapped_; }

  // Handles only names that need drive mapping and hands the rest to QFileDialog. A plain return
  // without calling a base accept() keeps the dialog open, so the operator can correct the name.
  void accept() override {
    // A path left from an earlier attempt would otherwise win over the file chosen now.
    mapped_.clear();
    const QStringList files = selectedFiles();
    const QString folder = directory().absolutePath();
    if (files.isEmpty() || !files.front().startsWith(folder + '/')) return QFileDialog::accept();
    // Qt has put the typed name under the current folder: "/home/u/d:\typed.cfg" with folder
    // "/home/u" gives back "d:\typed.cfg". The extra 1 skips the slash.
    const std::string typed = files.front().mid(folder.size() + 1).toStdString();
    if (!NeedsDriveMapping(typed)) return QFileDialog::accept();
    std::filesystem::path target = MapTypedFileName(typed, folder.toStdString());
    std::error_code ec;
    // A folder is entered, not returned. The overloads taking an error code report failures as
    // false and do not throw.
    if (std::filesystem::is_directory(target, ec)) {
      setDirectory(QString::fromStdString(target.string()));
      selectFile(QString());
      return;
    }
    // The suffix has to be settled before the existence test, so that the overwrite question
    // concerns the file that will really be written.
    if (acceptMode() == AcceptSave) target = WithDefaultExtension(target.string(), defaultSuffix().toStdString());
    if (acceptMode() == AcceptOpen) {
      if (!std::filesystem::is_regular_file(target, ec)) {
        ShowMessage("Файл " + typed + " не найден (" + target.string() + ").", MsgIcon::Exclamation);
        return;
      }
    } else if (std::filesystem::exists(target, ec)) {
      if (ShowMessage("Файл " + typed + " уже существует. Заменить его?", MsgIcon::Question, MsgButtons::YesNo) !=
          MsgAnswer::Yes)
        return;
    } else if (!MakePrivateDirs(target.parent_path())) {
      ShowMessage("Невозможно создать папку " + target.parent_path().string() + ".", MsgIcon::Exclamation);
      return;
    }
    // Set only once every check has passed; AskFileName reads a non-empty value as a mapped
    // result.
    mapped_ = target;
    // Skips QFileDialog::accept(), which would check the literal typed name in the dialog's folder
    // again.
    QDialog::accept();
  }

 private:
  std::filesystem::path mapped_;
};

// Shared by the open and save calls; an empty result means that the dialog was cancelled. An
// installed hook answers without any dialog being created, and its save names get the default
// extension too.
std::string AskFileName(bool save, const std::string& filter, const std::string& initialName = {}) {
  if (g_dialogHook) {
    std::string name = g_dialogHook(save, filter);
    if (save) name = WithDefaultExtension(name, DefaultExtensionOfFilter(filter));
    return name;
  }
  ProgramFileDialog dialog(nullptr);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);  // the typed names are read here
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(QtFilter(filter));
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  const std::string ext = DefaultExtensionOfFilter(filter);
  if (!ext.empty()) dialog.setDefaultSuffix(QString::fromStdString(ext));
  if (!initialName.empty()) dialog.selectFile(QString::fromStdString(initialName));
  if (dialog.exec() != QDialog::Accepted) return {};
  if (dialog.Mapped().empty() && dialog.selectedFiles().isEmpty()) return {};
  // The mapped path comes first because selectedFiles() still holds the typed name under the
  // dialog's folder.
  std::string name = dialog.Mapped().empty() ? dialog.selectedFiles().front().toStdString() : dialog.Mapped().string();
  if (save) name = WithDefaultExtension(name, ext);
  return name;
}

}  // namespace

DisplayFrame* DisplayHost::Frame() { return FindHost<DisplayFrame>(); }

void DisplayHost::SetFrame(QWidget* frame) { SetHostWindow(frame); }

namespace {
// Becomes null by itself when the sheet is destroyed. g_sheetSet stays true then, so
// DisplaySheet() returns null and does not turn to the frame's sheet.
QPointer<CUnwConfigDlg> g_sheet;
bool g_sheetSet = false;
bool g_hostPresent = false;
}  // namespace

CUnwConfigDlg* DisplayHost::DisplaySheet() {
  if (g_sheetSet) return g_sheet.data();
  DisplayFrame* f = Frame();
  return f ? f->DisplaySettingsSheet() : nullptr;
}

// Passing null drops the override and makes the frame's own sheet visible again.
void DisplayHost::SetDisplaySheet(CUnwConfigDlg* sheet) {
  g_sheet = sheet;
  g_sheetSet = sheet != nullptr;
}

// The flag can only add a host: setting it to false does not hide a frame that exists.
bool DisplayHost::HostPresent() { return g_hostPresent || Frame() != nullptr; }
void DisplayHost::SetHostPresent(bool present) { g_hostPresent = present; }

// Created on first use and returned by reference, so a function installed here is seen by the next
// query.
DisplayServices& DisplayHooks() {
  static DisplayServices services;
  return services;
}

bool DisplayHost::AnalysisMode() {
  DisplayFrame* f = Frame();
  return f && f->InAnalysisMode();
}

bool DisplayHost::Acquiring() {
  DisplayFrame* f = Frame();
  return f && f->IsAcquiring();
}

int DisplayHost::RangeSelection() {
  DisplayFrame* f = Frame();
  return f ? f->RangeComboSelection() : -1;
}

QRect DisplayHost::WindowArea(bool* provisional) {
  if (provisional) *provisional = false;
  DisplayFrame* f = Frame();
  const QWidget* client = f ? f->WindowAreaWidget() : nullptr;
  // Before the main window is shown its client size does not yet reflect the final layout, so both
  // visibility and a non-empty size are required.
  if (client && client->window()->isVisible() && !client->size().isEmpty())
    return QRect(QPoint(0, 0), client->size());
  if (provisional) *provisional = true;
  const QScreen* screen = client && client->screen() ? client->screen() : QGuiApplication::primaryScreen();
  return screen ? QRect(QPoint(0, 0), screen->availableGeometry().size()) : QRect();
}

bool DisplayHost::RangeDroppedDown() {
  DisplayFrame* f = Frame();
  return f && f->RangeComboDroppedDown();
}

CexSettingsAccess* DisplayHost::CexSettings() {
  auto& h = DisplayHooks();
  if (h.cexSettings) return h.cexSettings();
  DisplayFrame* f = Frame();
  return f ? f->ComplexPlaneSettings() : nullptr;
}

bool DisplayHost::GetSysConfig(SysConfiguration& out) {
  auto& h = DisplayHooks();
  if (h.getSysConfig) return h.getSysConfig(out);
  DisplayFrame* f = Frame();
  return f && f->CopySysConfig(out);
}

bool DisplayHost::GetHardwareRecord(HardwareRecord& out) {
  auto& h = DisplayHooks();
  if (h.getHardwareRecord) return h.getHardwareRecord(out);
  DisplayFrame* f = Frame();
  return f && f->CopyHardwareRecord(out);
}

void DisplayHost::RaiseIndication(int level) {
  auto& h = DisplayHooks();
  if (h.waitIndicator) return h.waitIndicator(level);
  // The false argument lets the frame resume the worker even if it has not started yet.
  if (DisplayFrame* f = Frame()) f->RaiseIndicator(level, false);
}

bool DisplayHost::AnalysisFileReadable() {
  auto& h = DisplayHooks();
  if (h.analysisFileReadable) return h.analysisFileReadable();
  DisplayFrame* f = Frame();
  CAcquisition* a = f ? f->AcquisitionObject() : nullptr;
  if (!a || !a->m_pSecondTempFile) return false;
  return a->m_pSecondTempFile->IsOpen() && a->m_pSecondTempFile->Length() >= 0;
}

int DisplayHost::ReadAnalysisData(void* dest, int64_t offset, int64_t bytes) {
  auto& h = DisplayHooks();
  if (h.openTempFileForReading) return h.openTempFileForReading(dest, offset, bytes, 1);
  DisplayFrame* f = Frame();
  CAcquisition* a = f ? f->AcquisitionObject() : nullptr;
  // The acquisition call takes int, so offsets and sizes beyond INT32_MAX are refused with 0
  // frames instead of being cut off. An installed hook receives the 64-bit values before these
  // checks.
  if (!a || offset < 0 || bytes <= 0 || offset > INT32_MAX || bytes > INT32_MAX) return 0;
  return a->OpenTempFileForReading(dest, static_cast<int>(offset), static_cast<int>(bytes), 1);
}

int64_t DisplayHost::ProcessedFileFrames() {
  auto& h = DisplayHooks();
  if (h.processedFileFrames) return h.processedFileFrames();
  DisplayFrame* f = Frame();
  CAcquisition* a = f ? f->AcquisitionObject() : nullptr;
  if (!a || !a->m_pSecondTempFile) return -1;
  const int64_t length = a->m_pSecondTempFile->Length();
  const int d = ChannelCount(1);
  if (length < 0 || d <= 0) return -1;
  // One frame takes 6 bytes per data channel: with 16 channels that is 96 bytes, so 9600 bytes
  // after the header are 100 frames. An incomplete last frame is dropped, and a file shorter than
  // its header counts as 0 frames, not as absent (-1).
  return std::max<int64_t>(0, (length - CAcquisition::GetVrnHeaderSize()) / (6 * d));
}

int DisplayHost::AnalysisSourceCompression() {
  auto& h = DisplayHooks();
  if (h.analysisSourceCompression) return h.analysisSourceCompression();
  DisplayFrame* f = Frame();
  if (f && f->Fragment()) return f->Fragment()->Compression();
  return f && f->TimeSweep() ? f->TimeSweep()->Compression() : 0;
}

void DisplayHost::StartOutputs() {
  auto& h = DisplayHooks();
  if (h.startOutputs) return h.startOutputs();
  if (DisplayFrame* f = Frame()) f->PulseOutputs(false);
}

int DisplayHost::ChannelCount(int kind) {
  // The frame serves only as a sign that the program is running; the count itself comes from a
  // static call.
  if (auto& h = DisplayHooks(); h.channelCount) return h.channelCount(kind);
  if (Frame()) return CAcquisition::GetChannelCount(kind);
  // Outside the program (tools, tests without a frame): the counts of a
  // layout while no board is set up.
  switch (kind) {
    case 0: return 31;
    case 1: return 16;
    case 2: return 15;
    default: return 0;
  }
}

std::string DisplayHost::AskOpenFileName(const std::string& filter) { return AskFileName(false, filter); }
std::string DisplayHost::AskOpenFileName(const std::string& filter, const std::string& initialName) {
  return AskFileName(false, filter, initialName);
}
std::string DisplayHost::AskSaveFileName(const std::string& filter) { return AskFileName(true, filter); }
std::string DisplayHost::AskSaveFileName(const std::string& filter, const std::string& initialName) {
  return AskFileName(true, filter, initialName);
}
// An empty hook brings the real dialogs back.
void DisplayHost::SetFileDialogHook(FileDialogHook hook) { g_dialogHook = std::move(hook); }

}  // namespace vz
