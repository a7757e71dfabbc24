// CMainFrame: where the frame meets the classes of other folders (sheets,
// acquisition object, database connection holder, alarm window, workers).
// A function marked "hook" does the least that keeps the frame going until
// the class it reaches is built; it is then wired here.
#include <QLineEdit>
#include <QMdiArea>
#include <QSignalBlocker>
#include <QWidget>
#include <filesystem>
#include <system_error>

#include "acquisition/vxdtest.h"
#include "app/serialthread.h"
#include "app/ui/alarmdialog.h"
#include "app/ui/frameacquisitionhost.h"
#include "app/ui/mainfrm.h"
#include "app/ui/workerbridge.h"
#include "app/userrights.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "records/dbconnection.h"
#include "processing/liveacquisition.h"
#include "records/ui/planirovaniedlg.h"
#include "settings/settingshooks.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"

// Construction steps 3-5 and 11: the hardware-settings sheet "Аппаратные
// настройки", the display-settings sheet "Настройки разверток", the planning
// sheet "Информация о контроле" (none shown), the alarm window (hidden, from
// template 209, parent this frame), the acquisition object and the database
// connection holder.
void CMainFrame::CreateOwnedObjects() {
  m_pConfigurationDlg = new CConfigurationDlg("Аппаратные настройки");
  m_pUnwConfigDlg = new CUnwConfigDlg("Настройки разверток");
  m_pPlanirovanieDlg = new CPlanirovanieDlg("Информация о контроле");
  m_pPlanirovanieDlg->noLengthMeasuredYet = [this] { return m_bBoardStopped != 0; };
  m_pPlanirovanieDlg->askFileName = [this](bool save, const std::string& filter) {
    return save ? AskSaveFileName(filter) : AskOpenFileName(filter);
  };
  m_pPlanirovanieDlg->m_OborudPage.publishNumbers = [this](int32_t tube, const std::string& control) {
    PublishNumbers(tube, control);
  };
  m_pPlanirovanieDlg->m_OborudPage.numberingModeChanged = [this] { RequestCommandUpdate(); };
  m_pAlarmDialog = new CAlarmDialog(this);
  m_pAlarmDialog->hide();
  m_pAcquisitionHost = new CFrameAcquisitionHost(this);
  m_pOwnedAcquisition = new CAcquisition(m_pAcquisitionHost);
  m_pAcquisition = m_pOwnedAcquisition;
  m_pDbConnection = new vz::CDbConnection;

  // What the display windows read of the frame's sheets.
  vz::DisplayServices& display = vz::DisplayHooks();
  display.getSysConfig = [this](SysConfiguration& out) {
    if (!m_pSysPropertyFrame || !m_pSysPropertyFrame->Sheet()) return false;
    m_pSysPropertyFrame->Sheet()->GetSysConfig(out);
    return true;
  };
  display.getHardwareRecord = [this](HardwareRecord& out) {
    if (!m_pConfigurationDlg) return false;
    out = m_pConfigurationDlg->m_HardwareRecord;
    return true;
  };
  // The pages' channel lists and frame layouts follow the board's channels.
  vz::Hooks().channelCount = [](int kind) { return CAcquisition::GetChannelCount(kind); };
  // The toolbar's "Центр" is the centring page's "Всё".
  display.centreAll = [this] {
    if (m_pSysPropertyFrame && m_pSysPropertyFrame->Sheet()) m_pSysPropertyFrame->Sheet()->m_CentreDlg.OnCentreAll();
  };
  // The mixing page's automatic mix reads the channels' newest points; with
  // no block processed yet a point is (0, 0).
  vz::Hooks().channelPoint = [this](int channel, int32_t& x, int32_t& y) {
    if (channel < 0 || channel > 255) return false;
    const QPoint p = GetChannelPoint(static_cast<uint8_t>(channel));
    x = p.x();
    y = p.y();
    return true;
  };
}

// Window creation step 7: the sheets read their profile sections.
void CMainFrame::LoadSheetsFromProfile() {
  if (m_pConfigurationDlg) m_pConfigurationDlg->ReadProfileSettings();
  if (m_pUnwConfigDlg) {
    m_pUnwConfigDlg->LoadDisplaySettingsFromProfile();
    m_pUnwConfigDlg->GatherDisplaySettings();
  }
  if (m_pPlanirovanieDlg) {
    m_pPlanirovanieDlg->LoadPlanFromProfile();
    m_pPlanirovanieDlg->GatherPlan();
  }
}

// Destroy handler step 10: hardware, display and planning sheets, in this order.
void CMainFrame::DeleteSheets() {
  vz::DisplayServices& display = vz::DisplayHooks();
  display.getSysConfig = nullptr;
  display.getHardwareRecord = nullptr;
  display.centreAll = nullptr;
  CConfigurationDlg* hardware = m_pConfigurationDlg;
  m_pConfigurationDlg = nullptr;
  delete hardware;
  CUnwConfigDlg* displaySheet = m_pUnwConfigDlg;
  delete displaySheet;
  m_pUnwConfigDlg = nullptr;
  CPlanirovanieDlg* plan = m_pPlanirovanieDlg;
  m_pPlanirovanieDlg = nullptr;
  delete plan;
}

// Destructor: the database connection holder, the acquisition object, then
// each worker suspended once more and deleted.
void CMainFrame::DeleteOwnedObjects() {
  vz::Hooks().channelPoint = nullptr;
  vz::Hooks().channelCount = nullptr;
  delete m_pDbConnection;
  m_pDbConnection = nullptr;
  // The workers go first: the output worker writes through the acquisition
  // object, so it must have ended before that object is deleted.
  for (SerialThread** worker : {&m_pIndicatorThread, &m_pOutputThread, &m_pProgressThread}) {
    if (!*worker) continue;
    (*worker)->Suspend();
    delete *worker;  // stops and joins the thread
    *worker = nullptr;
  }
  // An output the suspended output worker left switched on (a pulse still
  // playing at shutdown) is switched off before the board goes.
  if (m_pWorkerBridge) {
    const uint16_t word = m_pWorkerBridge->LastOutputWord();
    if ((word & 0xE000u) && m_pAcquisition) m_pAcquisition->WriteDigitalOutput(static_cast<uint16_t>(word & ~0xE000u));
    m_pWorkerBridge->Detach();
  }
  delete m_pWorkerBridge;
  m_pWorkerBridge = nullptr;
  // The acquisition reader's thread reads the object no more.
  if (m_pLive) m_pLive->SetAcquisition(nullptr);
  m_pAcquisition = nullptr;
  delete m_pOwnedAcquisition;
  m_pOwnedAcquisition = nullptr;
  delete m_pAcquisitionHost;
  m_pAcquisitionHost = nullptr;
}

// Window creation step 14: the three workers, suspended, in the order
// indicator, outputs, progress, each owned by this frame.
void CMainFrame::StartWorkers() {
  m_pWorkerBridge = new CWorkerBridge;
  m_pWorkerBridge->configuration = [this] {
    SysConfiguration copy{};
    if (m_pSysPropertyFrame && m_pSysPropertyFrame->Sheet())
      m_pSysPropertyFrame->Sheet()->GetSysConfig(copy);
    return copy;
  };
  m_pWorkerBridge->indicator = [this](const std::string& name) { SetIndicatorColor(name); };
  // The output word goes to the board through live acquisition, which
  // serialises it with the ring reading of the acquisition timer.
  Live();
  m_pWorkerBridge->outputWriter = [live = m_pLive](uint16_t word) { live->WriteDigitalOutput(word); };
  for (SerialThread** worker : {&m_pIndicatorThread, &m_pOutputThread, &m_pProgressThread}) {
    *worker = new SerialThread;
    (*worker)->SetOwner(m_pWorkerBridge);
    (*worker)->CreateSuspended();
  }
}

// Destroy handler step 8.
void CMainFrame::SuspendWorkers() {
  for (SerialThread* worker : {m_pIndicatorThread, m_pOutputThread, m_pProgressThread})
    if (worker) worker->Suspend();
}

// Destroy handler step 6: with a temporary-file object, delete
// "c:\verluntemp.tmp" and "C:\datavrn.vrn", the decimated display file
// object and "C:\compdata.vrn", and the processed display file object with
// "c:\verlundfil.tmp". "C:\autodata.vrn" stays.
void CMainFrame::RemoveTemporaryFiles() {
  if (!m_pAcquisition || !m_pAcquisition->m_pTempFile) return;
  std::error_code ec;
  m_pAcquisition->CloseTempFile(false);
  std::filesystem::remove(vz::MapPath(m_pAcquisition->m_TempFileName), ec);
  m_pAcquisition->m_pDataVrnFile.reset();
  std::filesystem::remove(vz::MapPath(CAcquisition::kDataVrnName), ec);
  m_pAcquisition->m_pCompDataFile.reset();
  std::filesystem::remove(vz::MapPath(CAcquisition::kCompDataName), ec);
  if (m_pAcquisition->m_pSecondTempFile) {
    m_pAcquisition->CloseSecondTempFile(true);
    std::filesystem::remove(vz::MapPath(m_pAcquisition->m_SecondTempFileName), ec);
  }
}

void CMainFrame::SetPlanTubeNumber(int32_t number) {
  if (m_pPlanirovanieDlg) m_pPlanirovanieDlg->m_OborudPage.SetTubeNumber(number);
}

void CMainFrame::SetPlanControlNumber(const std::string& number) {
  if (m_pPlanirovanieDlg) m_pPlanirovanieDlg->m_OborudPage.SetControlNumber(number);
}

// The planning page changed the numbers: the frame's copies and its edits
// follow; the edits' change handlers keep the profile keys.
void CMainFrame::PublishNumbers(int32_t tube, const std::string& control) {
  m_nTubeNumber = tube;
  m_strControlNumber = control;
  if (m_pTubeNumberEdit) m_pTubeNumberEdit->setText(QString::number(tube));
  if (m_pControlNumberEdit) m_pControlNumberEdit->setText(QString::fromStdString(control));
}

void CMainFrame::TakeRecordNumbersFromPlan() {
  if (!m_pPlanirovanieDlg) return;
  const PlanRecord& plan = m_pPlanirovanieDlg->m_Plan;
  m_nRecordTubeNumber = plan.OborNomTrubi;
  m_strRecordControlNumber = PlanText(plan.OborNomKontrola);
  m_bRecordNumbered = false;
}

void CMainFrame::NumberSavedTube() {
  if (m_bRecordNumbered || !m_pPlanirovanieDlg) return;
  COborudPage& page = m_pPlanirovanieDlg->m_OborudPage;
  page.TakeNumbers(m_nRecordTubeNumber, m_strRecordControlNumber);
  page.NextTubeNumber();
  m_bRecordNumbered = true;
}

bool CMainFrame::HasTempFileObject() const {
  return m_pAcquisition && m_pAcquisition->m_pTempFile != nullptr;
}

bool CMainFrame::IsPacketNumbering() const {
  return m_pPlanirovanieDlg &&
         m_pPlanirovanieDlg->m_OborudPage.m.NumberingMode == static_cast<uint8_t>(NumberingMode::Packet);
}

bool CMainFrame::BoardHasDopChan() const {
  return m_pAcquisition && m_pAcquisition->m_BoardRecord.DopChan != 0;
}

int CMainFrame::MainChannelCount() const {
  return m_pAcquisition ? CAcquisition::GetChannelCount(2) : 0;
}

void CMainFrame::SetAutoSaveDirectory(const std::string& dir) {
  if (m_pConfigurationDlg) m_pConfigurationDlg->m_AutoSaveSettings.AutoSaveDir = dir;
}

bool CMainFrame::SetUpBoard() {
  if (!m_pAcquisition || !m_pConfigurationDlg) return false;
  return m_pAcquisition->InitBoard(m_pConfigurationDlg->m_HardwareRecord);
}

void CMainFrame::CreateHiddenSettingsFrame() {
  m_pSysPropertyFrame = new CSysPropertyFrame(m_pMdiArea);  // built hidden
  m_pSysPropertyFrame->hide();
  // The sheet read the profile while it was built, before this frame knew
  // it, so no filter could be designed then; a hidden frame is never shown
  // before "Старт", so it reads the profile again now that the filters can
  // be designed (filtered channels would otherwise run unfiltered).
  InstallAnalysisHooks();
  if (m_pSysPropertyFrame->Sheet()) m_pSysPropertyFrame->Sheet()->LoadFromProfile();
}

void CMainFrame::SetMetrologyMode(int on) {
  if (m_pSysPropertyFrame && m_pSysPropertyFrame->Sheet())
    m_pSysPropertyFrame->Sheet()->SetMetrologyMode(on != 0);
}

void CMainFrame::EnableCentringPage(bool enable) {
  if (m_pSysPropertyFrame && m_pSysPropertyFrame->Sheet())
    m_pSysPropertyFrame->Sheet()->m_CentreDlg.setEnabled(enable);
}

void CMainFrame::SetUserRights(const std::string& groupList) {
  m_bAdministrator = vz::AdministratorFlagFromGroupList(groupList);
  ApplyUserRights();
  EnableCentringPage(m_bAdministrator != 0);
  RequestCommandUpdate();
}

void CMainFrame::ApplyUserRights() {
  const bool administrator = m_bAdministrator != 0;
  if (m_pSysPropertyFrame) m_pSysPropertyFrame->SetAdministrator(administrator);
  if (m_pConfigurationDlg) m_pConfigurationDlg->SetAdministrator(administrator);
}
