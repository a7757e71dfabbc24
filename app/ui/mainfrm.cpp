// CMainFrame: construction, window creation (bars, status panes, toolbar
// controls), the number edits, the indicator colour, closing and the
// destroy handler.
#include "app/ui/mainfrm.h"

#include <QAction>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <system_error>

#include "app/numberedits.h"
#include "app/ui/maintoolbar.h"
#include "app/ui/rangecombo.h"
#include "platform/ui/statuslabel.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/windowplacement.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/profile.h"
#include "platform/ui/digitsvalidator.h"
#include "platform/usergroups.h"
#include "records/tubenumbering.h"
#include "app/userrights.h"
#include "resources/resource.h"
#include "settings/settingshooks.h"

using namespace vz::res;

namespace {

constexpr const char* kStatusPaneError =
    "Невозможно добавить индикатор в строку состояния главного окна";

// The range combo box's items, index 0 to 9.
const char* const kRangeItems[] = {"40", "20", "10", "4", "2", "1", "0,4", "0,2", "0,1", "0,04"};

QFont DefaultGuiFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  // 1. The base frame and the embedded members; the documents live in an MDI area.
  setObjectName("CMainFrame");
  setWindowTitle("VERLUN RZ-B");
  m_pMdiArea = new QMdiArea(this);
  m_pMdiArea->setObjectName("MdiArea");
  setCentralWidget(m_pMdiArea);
  // Windows placed at stored rectangles stay within the client area as it
  // takes its size.
  vz::KeepStoredRectsInArea(*m_pMdiArea->viewport());
  // 2. Board stopped (member initialiser). 3.-4. Sheets and the alarm window;
  // 5. the acquisition object; 11. the database connection holder.
  CreateOwnedObjects();
  m_pSysPropertyFrame = nullptr;
  // 5.-10. Flags, counters and values keep their member initialisers (see
  // the header). 8. The look of menus and bars is Qt's own.
  m_rcRestore = QRect();
  // 12.
  m_ElapsedTime = 0;
  m_StartTime = vz::TimeNow();
  m_bTubePresent = true;
  m_nStopProcessing = 0;

  // What the settings sheets read of the frame.
  vz::SettingsHooks& hooks = vz::Hooks();
  hooks.isAnalysisMode = [this] { return m_bAnalysisMode != 0; };
  hooks.boardStopped = [this] { return m_bBoardStopped != 0; };
  hooks.openedFromFile = [this] { return m_bOpenedFile != 0; };
  hooks.prepareAutoSaveDir = [this](const std::string&) { return PrepareDatabaseDirectory(); };
  // The sheets' file dialogs are the frame's own, which take a typed drive
  // name as the program's fixed paths are (the extension is the filter's).
  hooks.askSaveFileName = [](const std::string& filter, const std::string&, const std::string& initial) {
    return vz::DisplayHost::AskSaveFileName(filter, initial);
  };
  hooks.askOpenFileName = [](const std::string& filter, const std::string&, const std::string& initial) {
    return vz::DisplayHost::AskOpenFileName(filter, initial);
  };
  // The newest block, the filter state, the indication and the outputs for
  // the displays and the settings pages (live acquisition).
  InstallAcquisitionHooks();
  InstallProtocolHooks();
  // The filter design and the re-processing for the settings sheets, which
  // load the profile (and design the filters) as soon as they are built.
  InstallAnalysisHooks();

  m_pUpdateTimer = new QTimer(this);
  m_pUpdateTimer->setInterval(100);
  connect(m_pUpdateTimer, &QTimer::timeout, this, [this] { UpdateCommandUI(); });
}

CMainFrame::~CMainFrame() {
  if (!m_bDestroyed) OnDestroy();
  vz::SettingsHooks& hooks = vz::Hooks();
  hooks.isAnalysisMode = nullptr;
  hooks.boardStopped = nullptr;
  hooks.openedFromFile = nullptr;
  hooks.prepareAutoSaveDir = nullptr;
  hooks.askSaveFileName = nullptr;
  hooks.askOpenFileName = nullptr;
  // Database connection holder, acquisition object, then the workers
  // (suspended once more and deleted).
  DeleteOwnedObjects();
}

int CMainFrame::OnCreate() {
  // 2.-3. Menu bar.
  BuildMenus();
  if (!m_pMenuBar) return -1;
  // 4. Toolbar, docked at the top; it may dock at any side.
  BuildToolBar();
  if (!m_pToolBar) return -1;
  BuildAccelerators();
  // 5. Status bar with its panes.
  m_pStatusBar = statusBar();
  if (!CreateStatusPanes()) return -1;
  // 6. No display window is open.
  m_pTimeUnwrapper = nullptr;
  m_pColumnUnwrapper = nullptr;
  m_pFragmentUnwrapper = nullptr;
  m_pZazorUnwrapper = nullptr;
  for (CCexUnwrapper*& plane : m_pCexUnwrapper) plane = nullptr;
  // 7. The sheets read their profile sections.
  LoadSheetsFromProfile();
  // 8. The current directory, base of the file-name registry and the board files.
  std::error_code ec;
  m_strCurrentDir = std::filesystem::current_path(ec).string();
  if (m_strCurrentDir.size() > 259) m_strCurrentDir.resize(259);
  // 9. Window rectangle, compression, tube and control number.
  RestoreWindowRect();
  // 10.-13. The toolbar controls.
  if (!CreateToolBarControls()) return -1;
  // 14. The workers, suspended.
  StartWorkers();
  // 15.
  m_pIdentWnd = nullptr;
  m_pUpdateTimer->start();
  UpdateCommandUI();
  return 0;
}

bool CMainFrame::CreateToolBarControls() {
  // 10. Range: label and combo box.
  m_pDiapazonLabel = new QLabel("Диапазон: ", m_pToolBar);
  m_pDiapazonLabel->setObjectName("DiapazonLabel");
  auto* rangeCombo = new CRangeCombo(m_pToolBar);
  m_pDiapazonCombo = rangeCombo;
  connect(rangeCombo, &QComboBox::activated, this, [this] { OnRangeSelEndOk(); });
  connect(rangeCombo, &CRangeCombo::closedUp, this, [this] { OnRangeCloseUp(); });
  m_pDiapazonCombo->setObjectName("DiapazonCombo");
  m_pDiapazonCombo->setFixedWidth(50);
  m_pDiapazonCombo->setMaxVisibleItems(10);
  m_pDiapazonCombo->setFont(DefaultGuiFont());
  for (const char* item : kRangeItems) m_pDiapazonCombo->addItem(QString::fromUtf8(item));
  int range = vz::AppProfile().GetInt("MainFrame", "MainDiapazon", 2);
  if (range < 0 || range >= m_pDiapazonCombo->count()) range = 2;
  m_pDiapazonCombo->setCurrentIndex(range);
  m_nDiapazonIndex = range;
  // 11. Tube number.
  m_pTubeNumberLabel = new QLabel("Номер трубы: ", m_pToolBar);
  m_pTubeNumberLabel->setObjectName("TubeNumberLabel");
  m_pTubeNumberEdit = new QLineEdit(m_pToolBar);
  m_pTubeNumberEdit->setObjectName("TubeNumberEdit");
  m_pTubeNumberEdit->setFixedWidth(40);
  m_pTubeNumberEdit->setText(QString::number(m_nTubeNumber));
  // Digits only, within the planning page's range 0..999999.
  m_pTubeNumberEdit->setValidator(new vz::DigitsValidator(vz::kMaxTubeNumber, m_pTubeNumberEdit));
  // 12. Control number.
  m_pControlNumberLabel = new QLabel("Номер контроля: ", m_pToolBar);
  m_pControlNumberLabel->setObjectName("ControlNumberLabel");
  m_pControlNumberEdit = new QLineEdit(m_pToolBar);
  m_pControlNumberEdit->setObjectName("ControlNumberEdit");
  m_pControlNumberEdit->setFixedWidth(40);
  m_pControlNumberEdit->setText(QString::fromStdString(m_strControlNumber));
  // 13. Fonts; all six controls enabled.
  for (QWidget* w : std::initializer_list<QWidget*>{m_pTubeNumberEdit, m_pControlNumberEdit,
                                                    m_pTubeNumberLabel, m_pControlNumberLabel})
    w->setFont(DefaultGuiFont());
  // The controls take the places of their buttons.
  const std::pair<int, QWidget*> placed[] = {
      {IDC_DIAPAZON_LABEL, m_pDiapazonLabel},   {IDC_MAIN_DIAPAZON, m_pDiapazonCombo},
      {IDC_TUBE_NUMBER_LABEL, m_pTubeNumberLabel}, {IDC_TUBE_NUMBER, m_pTubeNumberEdit},
      {IDC_CONTROL_NUMBER_LABEL, m_pControlNumberLabel},
      {IDC_CONTROL_NUMBER, m_pControlNumberEdit}};
  for (const auto& [id, widget] : placed) {
    widget->setEnabled(true);
    QAction* placeholder = CommandAction(id);
    QAction* widgetAction = m_pToolBar->insertWidget(placeholder, widget);
    m_pToolBar->removeAction(placeholder);
    m_actions[id] = widgetAction;
  }
  m_pDiapazonLabel->setFixedSize(m_pDiapazonLabel->sizeHint().expandedTo(QSize(55, 13)));
  m_pTubeNumberLabel->setFixedSize(m_pTubeNumberLabel->sizeHint().expandedTo(QSize(73, 13)));
  m_pControlNumberLabel->setFixedSize(
      m_pControlNumberLabel->sizeHint().expandedTo(QSize(88, 13)));

  connect(m_pDiapazonCombo, &QComboBox::activated, this, [this](int) { OnRangeSelEndOk(); });
  connect(m_pTubeNumberEdit, &QLineEdit::textChanged, this, [this] { OnChangeTubeNumber(); });
  connect(m_pControlNumberEdit, &QLineEdit::textChanged, this,
          [this] { OnChangeControlNumber(); });
  return true;
}

bool CMainFrame::CreateStatusPanes() {
  if (!m_pStatusBar) {
    vz::ShowMessage(kStatusPaneError, vz::MsgIcon::Stop);
    return false;
  }
  // Pane 1 (id 7): "ТРУБА", 100 wide, centred, blue.
  m_pTubePane = new QLabel("ТРУБА", m_pStatusBar);
  m_pTubePane->setObjectName("TubePane");
  m_pTubePane->setAlignment(Qt::AlignCenter);
  m_pTubePane->setFixedWidth(100);
  QPalette palette = m_pTubePane->palette();
  palette.setColor(QPalette::Active, QPalette::WindowText, QColor(0, 0, 255));
  palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0, 0, 255));
  m_pTubePane->setPalette(palette);
  m_pStatusBar->addPermanentWidget(m_pTubePane);
  // The status label, then pane 2 (id 6) holding it, 400 wide.
  m_pStatusLabel = new CStatusLabel("ДЕФЕКТ", m_pStatusBar);
  if (!m_pStatusLabel) {
    vz::ShowMessage(kStatusPaneError, vz::MsgIcon::Stop);
    return false;
  }
  m_pStatusLabel->setObjectName("StatusLabel");
  m_pStatusLabel->setFont(DefaultGuiFont());
  m_pStatusLabel->setFixedWidth(400);
  m_pStatusBar->addPermanentWidget(m_pStatusLabel);
  m_pStatusLabel->SetTextColor(QColor(125, 125, 125));
  return true;
}

bool CMainFrame::SetIndicatorColor(const std::string& name) {
  if (name == "Yellow") {
    ApplyIndicatorColors(QColor(0, 0, 0), QColor(255, 255, 0));
  } else if (name == "Red") {
    ApplyIndicatorColors(QColor(255, 255, 255), QColor(255, 0, 0));
  } else {
    ApplyIndicatorColors(QColor(0, 0, 0), QColor(255, 255, 255));
  }
  return true;
}

void CMainFrame::ApplyIndicatorColors(const QColor& text, const QColor& background) {
  if (m_pStatusLabel) m_pStatusLabel->SetColors(text, background);
}

void CMainFrame::OnChangeTubeNumber() {
  if (!m_pTubeNumberEdit) return;
  m_nTubeNumber = vz::TubeNumberFromText(m_pTubeNumberEdit->text().toStdString(), m_nTubeNumber);
  SetPlanTubeNumber(m_nTubeNumber);
  vz::AppProfile().WriteString("PlanConfiguration", "OborNomTrubi",
                               std::to_string(m_nTubeNumber));
}

void CMainFrame::OnChangeControlNumber() {
  if (!m_pControlNumberEdit) return;
  m_strControlNumber = vz::ControlNumberFromText(m_pControlNumberEdit->text().toStdString());
  SetPlanControlNumber(m_strControlNumber);
  vz::AppProfile().WriteString("PlanConfiguration", "OborNomKontrola", m_strControlNumber);
}

std::string CMainFrame::GetUserGroups() { return vz::JoinGroupList(vz::CurrentUserGroups()); }

void CMainFrame::OnExit() {
  // The same orderly shutdown as closing the window (a running acquisition
  // is stopped by the destroy handler, so its files are completed); the
  // program then ends with code 18.
  m_nExitCode = 18;
  if (!close()) {
    m_nExitCode = 0;
    return;
  }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!m_bNotPreparingProtocol) {
    vz::ShowMessage("Пожалуйста, завершите подготовку протокола", vz::MsgIcon::None);
    event->ignore();
    return;
  }
  if (!m_bDestroyed) OnDestroy();
  event->accept();
  QMainWindow::closeEvent(event);
  QCoreApplication::exit(m_nExitCode);
}

void CMainFrame::OnDestroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  // Everything the exit keeps is written to the profile once, at the end.
  vz::ProfileBatch profileWrites(vz::AppProfile());
  if (m_pUpdateTimer) m_pUpdateTimer->stop();
  // 2. Leave analysis mode; 3. stop a running acquisition (it returns to
  // analysis mode); 4. save the window state; 5. leave analysis mode again.
  if (m_bAnalysisMode) OnAnalysisMode();
  if (m_bAcquiring) OnStop();
  // A frame that was never shown (a start-up that failed) has no place of
  // its own: the layout stored by the last run stays as it is.
  if (m_bEverShown) SaveWindowState();
  if (m_bAnalysisMode) OnAnalysisMode();
  // 6. Temporary files ("C:\autodata.vrn" stays).
  RemoveTemporaryFiles();
  // 7. Filter delay lines.
  FreeFilterState();
  // 8. Workers: indicator, outputs, progress.
  SuspendWorkers();
  // 10. The three sheets.
  DeleteSheets();
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  m_bEverShown = true;
}

void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || m_bSizeHandling) return;
  // The first restore after a maximised start brings back the saved normal position once.
  if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) &&
      !m_rcRestore.isEmpty()) {
    m_bSizeHandling = true;
    const QRect target = m_rcRestore;
    m_rcRestore = QRect();
    setGeometry(target);
    m_bSizeHandling = false;
  }
}
