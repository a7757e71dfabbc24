// CMainFrame: the settings files (*.cfg) that hold the whole set-up in one
// file, and the range combo box "Диапазон" that sets the scale of the
// display windows at once.
#include <QComboBox>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "acquisition/vxdtest.h"
#include "app/recordingopen.h"
#include "app/settingsfile.h"
#include "app/ui/frameacquisitionhost.h"
#include "app/ui/mainfrm.h"
#include "app/windowlayout.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "settings/ui/kalibrovkadlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsFilter = "VERLUN Data Files (*.cfg)|*.cfg||";
constexpr const char* kCannotSave = "Невозможно сохранить данные в файл.";

}  // namespace

void CMainFrame::OnSaveSettings() {
  const std::string name = AskSaveFileName(kSettingsFilter);
  if (name.empty() || !m_pAcquisition) return;
  // The whole file is written beside the target and then takes its place,
  // so a failed save leaves an old file whole.
  const fs::path target = vz::MapPathForWriting(name);
  BinaryFile file;
  bool ok = file.OpenTemporaryBeside(target);
  const fs::path temporary = file.Path();
  // The full header, then the configuration and display records gathered afresh.
  ok = ok && m_pAcquisition->WriteVrnHeader(1, &file) && m_pAcquisition->WriteVrnHeader(0, &file);
  ok = ok && file.Tell() == static_cast<int64_t>(vz::kSettingsLayoutOffset);
  WindowLayout layout;
  GetWindowLayout(layout);
  ok = ok && file.Write(&layout, sizeof layout) && file.Flush() && file.ReplaceTarget(target);
  file.Close();
  if (!ok) {
    std::error_code ec;
    if (!temporary.empty()) fs::remove(temporary, ec);
    vz::ShowMessage(kCannotSave, vz::MsgIcon::Exclamation);
  }
}

void CMainFrame::OnLoadSettings() {
  if (!m_bAdministrator) return;  // its command is disabled for an operator
  const std::string name = AskOpenFileName(kSettingsFilter);
  if (name.empty()) return;
  std::vector<uint8_t> bytes;
  if (!vz::ReadWholeFile(vz::MapPath(name), bytes)) return;  // cannot be opened: nothing changes
  auto file = std::make_unique<vz::SettingsFile>();
  std::string error;
  if (!vz::ParseSettingsFile(bytes.data(), bytes.size(), *file, error)) {
    vz::ShowMessage(error, vz::MsgIcon::Stop);
    return;
  }
  AcquisitionHost* host = m_pAcquisitionHost;
  if (!host) return;
  // The windows are opened, placed and closed by the layout first: showing
  // the settings frame loads its sheet from the profile, which would
  // otherwise put the old configuration back over the file's.
  ApplyWindowLayout(file->layout);
  // The hardware record into the hardware sheet and its profile sections;
  // the channel layout of the last board set-up stays.
  HardwareRecord hardware = file->header.Hardware();
  hardware.Configured = 1;
  host->TakeHardwareRecord(hardware);
  m_bBoardInit = 1;
  // The plan record into the planning sheet and its profile section.
  host->SetPlanFromFile(file->header.Plan());
  // The configuration block into the program-settings sheet, its pages and
  // its profile sections (the frame's next showing loads them).
  host->SetSysConfigFromVrn(file->header.Config());
  if (m_pSysPropertyFrame && m_pSysPropertyFrame->Sheet()) m_pSysPropertyFrame->Sheet()->SaveToProfile();
  // The display record into the display-settings sheet and its profile section.
  host->SetDisplaySettingsFromFile(file->header.Display());
  if (m_bAnalysisMode) {
    if (m_pSysPropertyFrame) m_pSysPropertyFrame->ApplySettings();
  } else {
    OnClearAllWindows();
  }
  RequestCommandUpdate();
}

// ----- the range combo box -----

void CMainFrame::OnRangeSelEndOk() {
  if (m_pDiapazonCombo) m_nDiapazonIndex = m_pDiapazonCombo->currentIndex();
}

void CMainFrame::OnRangeCloseUp() {
  if (!m_pDiapazonCombo || m_pDiapazonCombo->currentIndex() < 0) return;
  // 1. With complex plane 1 open and the calibration page shown, the
  // reference marker follows the new scale.
  CSystemConfigDlg* sheet = m_pSysPropertyFrame ? m_pSysPropertyFrame->Sheet() : nullptr;
  if (m_pCexUnwrapper[1] && sheet && m_pSysPropertyFrame->isVisible() && sheet->isVisible() &&
      sheet->ActivePage() == &sheet->m_KalibrovkaDlg)
    sheet->m_KalibrovkaDlg.OnChangeReferenceAmplitude();
  // 2.-3. One scale for complex plane 1, the time sweep, the fragment, the
  // gap display and the bar chart; planes 2 to 4 keep their own.
  const int scale = DiapazonToScale(m_pDiapazonCombo->currentIndex());
  if (m_pCexUnwrapper[1]) m_pCexUnwrapper[1]->m_nScale = scale;
  if (m_pTimeUnwrapper) m_pTimeUnwrapper->m_nScale = scale;
  if (m_pFragmentUnwrapper) m_pFragmentUnwrapper->m_nScale = scale;
  if (m_pColumnUnwrapper) m_pColumnUnwrapper->m_nScale = scale;
  // The gap display's bar keeps its own fixed scale of 4 (m_nGapScale).
  // 4.
  if (m_bAnalysisMode) {
    if (m_pSysPropertyFrame) m_pSysPropertyFrame->ApplySettings();
  } else {
    OnClearAllWindows();
  }
}
