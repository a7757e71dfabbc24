// CMainFrame: where the frame meets the classes of other folders (sheets,
// acquisition object, database connection holder, alarm window, workers).
// A function marked "hook" does the least that keeps the frame going until
// the class it reaches is built; it is then wired here.
#include <QWidget>

#include "app/ui/mainfrm.h"
#include "platform/message.h"

// Construction steps 3-5 and 11: the hardware-settings sheet "Аппаратные
// настройки", the display-settings sheet "Настройки разверток", the planning
// sheet "Информация о контроле" (none shown), the alarm window (hidden, from
// template 209, parent this frame), the acquisition object and the database
// connection holder.
void CMainFrame::CreateOwnedObjects() {
  // hook: CConfigurationDlg, CUnwConfigDlg, CPlanirovanieDlg, CAlarmDialog,
  // CAcquisition, CDbConnection are created here once they exist.
}

// Window creation step 7: the sheets read their profile sections.
void CMainFrame::LoadSheetsFromProfile() {
  // hook: m_pConfigurationDlg reads its sections; m_pUnwConfigDlg
  // LoadDisplaySettingsFromProfile + GatherDisplaySettings; m_pPlanirovanieDlg
  // LoadPlanFromProfile + GatherPlan.
}

// Destroy handler step 10: hardware, display and planning sheets, in this order.
void CMainFrame::DeleteSheets() {
  // hook: delete m_pConfigurationDlg, m_pUnwConfigDlg, m_pPlanirovanieDlg.
  m_pConfigurationDlg = nullptr;
  m_pUnwConfigDlg = nullptr;
  m_pPlanirovanieDlg = nullptr;
}

// Destructor: the database connection holder, the acquisition object, then
// each worker suspended once more and deleted.
void CMainFrame::DeleteOwnedObjects() {
  // hook: delete m_pDbConnection, m_pAcquisition; suspend and delete the workers.
  m_pDbConnection = nullptr;
  m_pAcquisition = nullptr;
  m_pIndicatorThread = nullptr;
  m_pOutputThread = nullptr;
  m_pProgressThread = nullptr;
}

// Window creation step 14: the three workers, suspended, in the order
// indicator, outputs, progress, each owned by this frame.
void CMainFrame::StartWorkers() {
  // hook: SerialThread objects created suspended, SetOwner(this).
}

// Destroy handler step 8.
void CMainFrame::SuspendWorkers() {
  // hook: suspend m_pIndicatorThread, m_pOutputThread, m_pProgressThread.
}

// Destroy handler step 6: with a temporary-file object, delete
// "c:\verluntemp.tmp" and "C:\datavrn.vrn", the decimated display file
// object and "C:\compdata.vrn", and the processed display file object with
// "c:\verlundfil.tmp". "C:\autodata.vrn" stays.
void CMainFrame::RemoveTemporaryFiles() {
  // hook: needs the acquisition object's file objects.
}

void CMainFrame::SetPlanTubeNumber(int32_t) {
  // hook: the planning sheet's plan record (OborNomTrubi) and the object page's tube number.
}

void CMainFrame::SetPlanControlNumber(const std::string&) {
  // hook: the plan record's 100-byte control-number field (vz::CopyToField)
  // and the object page's control number.
}

bool CMainFrame::HasTempFileObject() const {
  return false;  // hook: the acquisition object's temporary-file object
}

bool CMainFrame::IsPacketNumbering() const {
  return false;  // hook: the planning sheet's numbering mode == 1
}

bool CMainFrame::BoardHasDopChan() const {
  return false;  // hook: the acquisition object's board record DopChan
}

int CMainFrame::MainChannelCount() const {
  return 0;  // hook: CAcquisition::GetChannelCount(2)
}

void CMainFrame::SetAutoSaveDirectory(const std::string&) {
  // hook: the hardware-settings sheet's AutoSaveSettings.AutoSaveDir.
}

bool CMainFrame::SetUpBoard() {
  // hook: CAcquisition::InitBoard with the hardware sheet's HardwareRecord.
  // Until then the set-up fails as it does when the board library is missing.
  vz::ShowMessage("CallCreateInstance failed.Карта занята другим приложением");
  vz::ShowMessage("Ошибка! Плата не сконфигурирована!");
  return false;
}

void CMainFrame::CreateHiddenSettingsFrame() {
  // hook: m_pSysPropertyFrame = new CSysPropertyFrame(...), hidden.
}

void CMainFrame::SetMetrologyMode(int) {
  // hook: m_pSysPropertyFrame's CSystemConfigDlg::SetMetrologyMode.
}

void CMainFrame::EnableCentringPage(bool) {
  // hook: the centring page of the program-settings sheet, enabled as a whole.
}
