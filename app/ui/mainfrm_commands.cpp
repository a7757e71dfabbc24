// CMainFrame: the menus, the toolbar, the accelerators and the command
// table (dispatch and update rules). The rules themselves are Qt-free
// (app/commandstate.h); this file takes the frame's state and applies them.
#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>

#include "app/ui/maintoolbar.h"
#include "app/ui/mdicascade.h"
#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "resources/resource.h"

using namespace vz::res;

namespace {

// Commands whose update rule shows a tick.
bool HasTickRule(int id) {
  // AddCommand makes an action checkable from this list, and UpdateCommandUI writes ticks to
  // checkable actions only. A command whose rule sets a tick but which is left out here would
  // never show it.
  switch (id) {
    case ID_AUTOMATIC_MODE: case ID_ENDLESS_MODE: case ID_BAR_CHART: case ID_GAP:
    case ID_ANALYSIS_MODE: case ID_START: case ID_STOP: case ID_COMPLEX_PLANE_1:
    case ID_COMPLEX_PLANE_2: case ID_COMPLEX_PLANE_3: case ID_COMPLEX_PLANE_4:
    case ID_TIME_SWEEP: case ID_FRAGMENT: case ID_FIT_TO_WINDOW: case ID_CONTROL_MODE:
      return true;
    default:
      return false;
  }
}

// The commands' prompts: the text before "\n" is shown in the status bar
// while the item or button is highlighted, the text after it is the
// button's tooltip.
struct CommandPrompt {
  int id;
  // UTF-8 text. Without a "\n" the whole string would go to the status bar and the tooltip part
  // would be empty.
  const char* prompt;
};
constexpr CommandPrompt kPrompts[] = {
    {ID_START, "Запуск сбора данных\nСтарт"},
    {ID_STOP, "Остановка сбора данных\nСтоп"},
    {ID_AUTOMATIC_MODE, "Запуск автоматического режима сбора данных\nАвтоматический сбор"},
    {ID_ENDLESS_MODE, "Запуск бесконечного режима сбора данных\nБесконечный сбор"},
    {ID_SAVE_TO_DATABASE, "Сохранение данных в базу данных\nСохранить в БД"},
    {ID_DISPLAY_SETTINGS, "Вызывается окно конфигураций разверток ВТ системы\nНастройки разверток"},
};

// The key a menu item shows beside its text: the first key of the
// accelerator table that sends its command.
struct MenuKey {
  int id;
  QKeySequence key;
};
// Space also sends ID_START and Ctrl+Space also sends ID_STOP, but the menu shows just F9 and F10,
// which come first in BuildAccelerators. A key changed there has to be changed here as well, as
// nothing ties the two tables together.
const MenuKey kMenuKeys[] = {
    {ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O)}, {ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S)},
    {ID_FILE_PRINT, QKeySequence(Qt::CTRL | Qt::Key_P)}, {ID_START, QKeySequence(Qt::Key_F9)},
    {ID_STOP, QKeySequence(Qt::Key_F10)},
};

}  // namespace

// Works in two passes whose order matters: the first gives each action a tooltip made from its
// menu text, the second overwrites it for the commands in kPrompts. Actions must already exist, so
// BuildToolBar calls this after BuildMenus has filled m_actions; ids without an action are
// skipped.
void CMainFrame::ApplyCommandTexts() {
  // Tooltips: the prompt's second part, else the item's full text.
  for (const auto& [id, action] : m_actions) {
    if (!action) continue;
    // Drops the access-key mark and the outer spaces: "&Открыть... " becomes "Открыть...".
    action->setToolTip(action->text().remove('&').trimmed());
  }
  for (const CommandPrompt& p : kPrompts) {
    QAction* action = CommandAction(p.id);
    if (!action) continue;
    const QString text = QString::fromUtf8(p.prompt);
    // For ID_START section 0 is "Запуск сбора данных" for the status bar, and section 1, taken
    // below, is "Старт" for the tooltip.
    action->setStatusTip(text.section('\n', 0, 0));
    action->setToolTip(text.section('\n', 1));
  }
  // The keys are shown in the menus; they are carried out by the frame's own
  // key table, so the item's shortcut is live only inside its open menu.
  for (const MenuKey& k : kMenuKeys) {
    if (QAction* action = CommandAction(k.id)) {
      action->setShortcut(k.key);
      // The frame's QShortcut holds the same key with window context. If this one were live in the
      // whole window too, Qt would find the key ambiguous and activate neither normally.
      action->setShortcutContext(Qt::WidgetShortcut);
    }
  }
}

// Gets or creates: a second call with a known id returns the first action and ignores the new
// texts. BuildMenus relies on this when it runs through all of FrameCommandIds with bare numbers
// as texts, which fills the gaps without renaming the items made before. The frame owns the action
// as its parent.
QAction* CMainFrame::AddCommand(int id, const QString& text, const QString& iconText) {
  auto found = m_actions.find(id);
  if (found != m_actions.end()) return found->second;
  auto* action = new QAction(text, this);
  // OnMenuAboutToShow recognises an item by this number.
  action->setData(id);
  action->setObjectName(QString("Command%1").arg(id));
  if (!iconText.isEmpty()) action->setIconText(iconText);
  action->setCheckable(HasTickRule(id));
  // A checkable action flips its own tick before triggered is emitted; the UpdateCommandUI call
  // made by OnCommand then sets the tick back to what the frame's state says.
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  m_actions[id] = action;
  return action;
}

// Returns null for an id that was never added, so callers have to test the result or be sure that
// BuildMenus has run.
QAction* CMainFrame::CommandAction(int id) const {
  auto found = m_actions.find(id);
  return found == m_actions.end() ? nullptr : found->second;
}

// Index counts the top-level menus from 0 in the order BuildMenus adds them, so 4 is "Окна". The
// nested "Варианты " menu has no index of its own. Before BuildMenus, or outside the range, the
// result is null.
QMenu* CMainFrame::Popup(int index) const {
  if (!m_pMenuBar) return nullptr;
  const QList<QAction*> popups = m_pMenuBar->actions();
  if (index < 0 || index >= popups.size()) return nullptr;
  return popups[index]->menu();
}

// Creates the actions along with the menus, including those that appear just in the toolbar, so it
// has to run before BuildToolBar, which looks its actions up by id.
void CMainFrame::BuildMenus() {
  m_pMenuBar = menuBar();
  m_pMenuBar->setObjectName("MenuBar");
  m_pMenuBar->setWindowTitle("Menu Bar");

  // The popup title is written with a Latin "a", which is also its access key.
  QMenu* file = m_pMenuBar->addMenu("Ф&aйл");
  file->addAction(AddCommand(ID_FILE_OPEN, "&Открыть... ", "Откр."));
  file->addAction(AddCommand(ID_FILE_SAVE, "Сохранить...", "Сохр."));
  file->addAction(AddCommand(ID_SAVE_TO_DATABASE, "Сохранить в базу данных...", "В БД"));
  file->addSeparator();
  file->addAction(AddCommand(ID_FILE_PRINT, "&Подготовка протокола... ", "Прот."));
  file->addSeparator();
  file->addAction(AddCommand(ID_APP_EXIT_VERLUN, "Выход", "Выход"));

  QMenu* commands = m_pMenuBar->addMenu("Команды");
  commands->addAction(AddCommand(ID_START, "Старт", "Старт"));
  commands->addAction(AddCommand(ID_STOP, "Стоп", "Стоп"));

  QMenu* settings = m_pMenuBar->addMenu("Установки");
  settings->addAction(AddCommand(ID_HARDWARE_SETTINGS, "Аппаратные настройки", "Аппар."));
  settings->addAction(AddCommand(ID_PROGRAM_SETTINGS, "Программные настройки", "Прогр."));
  settings->addAction(AddCommand(ID_DISPLAY_SETTINGS, "Настройки разверток", "Разв."));
  settings->addAction(AddCommand(ID_CONTROL_INFORMATION, "Информация о контроле", "Инфо"));
  settings->addSeparator();
  settings->addAction(AddCommand(ID_LOAD_SETTINGS, "Загрузить установку..."));
  settings->addAction(AddCommand(ID_SAVE_SETTINGS, "Сохранить установку..."));

  QMenu* displays = m_pMenuBar->addMenu("Развертки");
  displays->addAction(AddCommand(ID_COMPLEX_PLANE_1, "Комплексная плоскость"));
  displays->addAction(AddCommand(ID_TIME_SWEEP, "Временная развертка"));
  displays->addAction(AddCommand(ID_FRAGMENT, "Фрагмент"));
  displays->addAction(AddCommand(ID_GAP, "Зазор"));

  QMenu* windows = m_pMenuBar->addMenu("Окна");
  QMenu* variants = windows->addMenu("Варианты ");
  variants->addAction(AddCommand(ID_LAYOUT_CALIBRATION, "Калибровка"));
  variants->addAction(AddCommand(ID_LAYOUT_CONTROL, "Контроль"));
  windows->addAction(AddCommand(ID_WINDOW_CASCADE, "Каскад"));
  windows->addSeparator();
  windows->addAction(AddCommand(ID_LOAD_LAYOUT, "Открыть..."));
  windows->addAction(AddCommand(ID_SAVE_LAYOUT, "Сохранить..."));

  QMenu* help = m_pMenuBar->addMenu("Справка");
  help->addAction(AddCommand(ID_APP_ABOUT, "О программе..."));

  // Commands without a menu item: toolbar buttons, keys, or no UI element.
  AddCommand(ID_AUTOMATIC_MODE, "Автоматический сбор", "Авто");
  AddCommand(ID_ENDLESS_MODE, "Бесконечный сбор", "Беск.");
  AddCommand(ID_CLEAR_ALL_WINDOWS, "Очистить окна", "Очист.");
  AddCommand(ID_CENTRE, "Центрирование", "Центр");
  AddCommand(ID_FIT_TO_WINDOW, "По размеру окна", "По окну");
  // The toolbar placeholders of the controls.
  AddCommand(IDC_DIAPAZON_LABEL, "Диапазон: ");
  AddCommand(IDC_MAIN_DIAPAZON, "Диапазон");
  AddCommand(IDC_TUBE_NUMBER_LABEL, "Номер трубы: ");
  AddCommand(IDC_TUBE_NUMBER, "Номер трубы");
  AddCommand(IDC_CONTROL_NUMBER_LABEL, "Номер контроля: ");
  AddCommand(IDC_CONTROL_NUMBER, "Номер контроля");
  // The rest of the table (no UI element), so that every rule has its action.
  for (int id : vz::FrameCommandIds()) AddCommand(id, QString::number(id));

  // Every popup is brought up to date before it shows.
  std::vector<QMenu*> menus = {file, commands, settings, displays, windows, variants, help};
  // The nested menu is in the list because it emits its own aboutToShow when it opens. The pointer
  // is captured by value, since the slot runs long after this loop has ended.
  for (QMenu* menu : menus)
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { OnMenuAboutToShow(menu); });
}

// Adds existing actions rather than new ones, so a button and its menu item share one enabled
// state and one tick. The IDC_ entries are placeholders that mark where the controls stand in the
// bar.
void CMainFrame::BuildToolBar() {
  m_pToolBar = new CMainToolBar("Панель Управления VerlunRZ_B", this);
  m_pToolBar->setIconSize(QSize(32, 32));
  // A tool button shows the action's icon text, the third argument of AddCommand: "Сохр." here,
  // while the menu shows "Сохранить...".
  m_pToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The buttons carry short texts in place of images, in a smaller font so
  // that the whole bar fits a 1280-pixel screen.
  QFont buttonFont = m_pToolBar->font();
  // A font sized in pixels reports a point size of -1 and is left as it is; a 9-point font becomes
  // 8.
  if (buttonFont.pointSizeF() > 0) buttonFont.setPointSizeF(buttonFont.pointSizeF() - 1);
  m_pToolBar->setFont(buttonFont);
  const std::vector<std::vector<int>> groups = {
      {ID_APP_EXIT_VERLUN},
      {ID_HARDWARE_SETTINGS, ID_PROGRAM_SETTINGS, ID_DISPLAY_SETTINGS, ID_CONTROL_INFORMATION},
      {IDC_DIAPAZON_LABEL, IDC_MAIN_DIAPAZON},
      {IDC_TUBE_NUMBER_LABEL, IDC_TUBE_NUMBER},
      {IDC_CONTROL_NUMBER_LABEL, IDC_CONTROL_NUMBER},
      {ID_CLEAR_ALL_WINDOWS, ID_CENTRE, ID_FIT_TO_WINDOW},
      {ID_START, ID_STOP, ID_AUTOMATIC_MODE, ID_ENDLESS_MODE},
      {ID_FILE_OPEN, ID_FILE_SAVE, ID_SAVE_TO_DATABASE, ID_FILE_PRINT}};
  // Separators go between groups, not before the first: eight groups give seven separators.
  bool first = true;
  for (const std::vector<int>& group : groups) {
    if (!first) m_pToolBar->addSeparator();
    first = false;
    for (int id : group) m_pToolBar->addAction(CommandAction(id));
  }
  ApplyCommandTexts();
  addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

// Several keys may send one command, as F9 and Space do for ID_START. These shortcuts stay enabled
// whatever the state; the check at the start of OnCommand is what stops a key whose command is
// disabled.
void CMainFrame::BuildAccelerators() {
  // The keys of the accelerator table as they stand. F10 and Ctrl+Space may
  // be taken by a desktop before the program sees them.
  const std::pair<QKeySequence, int> keys[] = {
      {QKeySequence(Qt::Key_Delete), ID_CLEAR_ALL_WINDOWS},
      {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
      {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
      {QKeySequence(Qt::CTRL | Qt::Key_P), ID_FILE_PRINT},
      {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
      {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
      {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
      {QKeySequence(Qt::Key_F9), ID_START},
      {QKeySequence(Qt::Key_Space), ID_START},
      {QKeySequence(Qt::Key_F10), ID_STOP},
      {QKeySequence(Qt::CTRL | Qt::Key_Space), ID_STOP},
      {QKeySequence(Qt::CTRL | Qt::Key_F9), ID_ENDLESS_MODE}};
  for (const auto& [key, id] : keys) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setObjectName(QString("Key%1").arg(key.toString()));
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setProperty("command", id);
    // A structured binding cannot be captured by a lambda in C++17, hence the plain copy.
    const int command = id;
    connect(shortcut, &QShortcut::activated, this, [this, command] { OnCommand(command); });
  }
}

void CMainFrame::OnMenuAboutToShow(QMenu* menu) {
  // Runs at once instead of through RequestCommandUpdate, because the menu is about to be painted
  // and a queued update would come too late. It goes over all actions, not just those of this
  // menu.
  UpdateCommandUI();
  // The gap display has no visible menu item, although its command stays.
  for (QAction* action : menu->actions())
    if (action->data().toInt() == ID_GAP && action->data().isValid()) action->setVisible(false);
}

// Takes a snapshot of the frame as plain values, so that the rules need no access to the frame or
// its windows. It is not kept up to date: take a new one after anything that changes the state.
vz::CommandState CMainFrame::GetCommandState() const {
  vz::CommandState s;
  s.analysisMode = m_bAnalysisMode != 0;
  s.acquiring = m_bAcquiring != 0;
  s.boardSetUp = m_bBoardInit != 0;
  s.automatic = m_bAutomatic != 0;
  s.endless = m_bEndless != 0;
  // Compared with exactly 1, unlike the flags around it: another nonzero value does not ask for a
  // restart.
  s.autoRestartRequest = m_bAutoRestart == 1;
  s.identWindowOpen = m_pIdentWnd != nullptr;
  s.protocolWindowOpen = m_pProtocolWnd != nullptr;
  // The member has the opposite sense, so 0 means that a protocol is being prepared.
  s.preparingProtocol = m_bNotPreparingProtocol == 0;
  s.tempFileExists = HasTempFileObject();
  s.fitMode = m_bFitMode != 0;
  s.tubePresent = m_bTubePresent;
  s.packetNumbering = IsPacketNumbering();
  s.dopChan = BoardHasDopChan();
  s.mainChannelCount = MainChannelCount();
  for (int n = 1; n <= 4; ++n) s.complexPlaneOpen[n] = m_pCexUnwrapper[n] != nullptr;
  s.timeSweepOpen = m_pTimeUnwrapper != nullptr;
  s.fragmentOpen = m_pFragmentUnwrapper != nullptr;
  s.gapOpen = m_pZazorUnwrapper != nullptr;
  s.barChartOpen = m_pColumnUnwrapper != nullptr;
  s.administrator = m_bAdministrator != 0;
  return s;
}

// Merges a burst of requests into one update: the first sets the flag and queues the call, and
// later ones return until UpdateCommandUI clears it. The update runs from the event loop, after
// the current handler has returned.
void CMainFrame::RequestCommandUpdate() {
  if (m_bUpdatePending) return;
  m_bUpdatePending = true;
  // With the frame as context object, Qt drops the call if the frame is destroyed first.
  QTimer::singleShot(0, this, [this] { UpdateCommandUI(); });
}

// Applies the rules to the actions and controls from one snapshot, then carries out the side
// effects the same snapshot asks for. It can therefore start the automatic mode or close windows,
// and is more than a repaint.
void CMainFrame::UpdateCommandUI() {
  // The side effects below call frame methods that may lead back here; such a nested call returns
  // at once instead of starting them a second time.
  static thread_local bool updating = false;
  // Cleared before the early return, otherwise an update that is turned away would block every
  // later RequestCommandUpdate.
  m_bUpdatePending = false;
  if (updating || m_bDestroyed) return;
  updating = true;
  const vz::CommandState state = GetCommandState();
  for (const auto& [id, action] : m_actions) {
    const vz::CommandUi ui = vz::EvaluateCommand(id, state);
    // These ids stand for line edits, so the rule acts on the edit and the placeholder action is
    // left alone. The edits may not exist yet.
    if (id == IDC_TUBE_NUMBER || id == IDC_CONTROL_NUMBER) {
      QLineEdit* edit = id == IDC_TUBE_NUMBER ? m_pTubeNumberEdit : m_pControlNumberEdit;
      if (edit) edit->setEnabled(ui.enabled);
      continue;
    }
    if (id == IDC_MAIN_DIAPAZON || id == IDC_DIAPAZON_LABEL || id == IDC_TUBE_NUMBER_LABEL ||
        id == IDC_CONTROL_NUMBER_LABEL)
      continue;  // the controls' rules change nothing
    if (action->isEnabled() != ui.enabled) action->setEnabled(ui.enabled);
    // setChecked emits toggled but not triggered, so writing a tick here does not carry out the
    // command.
    if (action->isCheckable() && action->isChecked() != ui.checked) action->setChecked(ui.checked);
  }
  if (m_pTubePane)
    m_pTubePane->setEnabled(vz::EvaluateCommand(ID_INDICATOR_TUBE, state).enabled);

  const vz::CommandSideEffects effects = vz::EvaluateSideEffects(state);
  if (effects.restartAutomatic) {
    // The request is withdrawn before the restart, so that the next update does not see it again
    // and start the mode once more.
    m_bAutoRestart = 0;
    if (m_pIdentWnd) CloseIdentificationWindow();
    OnAutomaticMode();
  }
  if (effects.closeProtocolWindow) CloseProtocolWindow();
  updating = false;
}

// Menu items, buttons and keys all end here. The rule is evaluated afresh instead of asking the
// action, whose enabled state may date from an earlier update.
void CMainFrame::OnCommand(int id) {
  if (m_bDestroyed) return;
  // A disabled command is not carried out, whichever way it came.
  if (!vz::EvaluateCommand(id, GetCommandState()).enabled) {
    // Brings the display into line with the state that refused the command, including a tick the
    // click has just flipped.
    UpdateCommandUI();
    return;
  }
  switch (id) {
    // Returns instead of breaking, so no update follows once the exit has been handled.
    case ID_APP_EXIT_VERLUN: OnExit(); return;
    case ID_AUTOMATIC_MODE: OnAutomaticMode(); break;
    case ID_ENDLESS_MODE: OnEndlessMode(); break;
    case ID_BAR_CHART: OnBarChart(); break;
    case ID_GAP: OnGap(); break;
    case ID_LAYOUT_CALIBRATION: OnLayoutCalibration(); break;
    case ID_LAYOUT_CONTROL: OnLayoutControl(); break;
    case ID_ANALYSIS_MODE: OnAnalysisMode(); break;
    case ID_START: OnStart(); break;
    case ID_STOP: OnStop(); break;
    case ID_HARDWARE_SETTINGS: OnHardwareSettings(); break;
    case ID_CONTROL_INFORMATION: OnControlInformation(); break;
    case ID_LOAD_SETTINGS: OnLoadSettings(); break;
    case ID_SAVE_SETTINGS: OnSaveSettings(); break;
    case ID_COMPLEX_PLANE_1: OnComplexPlane1(); break;
    case ID_COMPLEX_PLANE_2: OnComplexPlane2(); break;
    case ID_COMPLEX_PLANE_3: OnComplexPlane3(); break;
    case ID_COMPLEX_PLANE_4: OnComplexPlane4(); break;
    case ID_TIME_SWEEP: OnTimeSweep(); break;
    case ID_FRAGMENT: OnFragment(); break;
    case ID_CLEAR_ALL_WINDOWS: OnClearAllWindows(); break;
    case ID_PROGRAM_SETTINGS: OnProgramSettings(); break;
    case ID_DISPLAY_SETTINGS: OnDisplaySettings(); break;
    case ID_LAYOUT_SWEEP_FRAGMENT_PLANE: OnLayoutSweepFragmentPlane(); break;
    case ID_LAYOUT_TWO_PLANES_AND_SETTINGS: OnLayoutTwoPlanesAndSettings(); break;
    case ID_LAYOUT_PLANE_AND_SETTINGS: OnLayoutPlaneAndSettings(); break;
    case ID_LAYOUT_TIME_SWEEP: OnLayoutTimeSweep(); break;
    case ID_LAYOUT_FOUR_PLANES: OnLayoutFourPlanes(); break;
    case ID_LAYOUT_SWEEP_PLANE_SETTINGS: OnLayoutSweepPlaneSettings(); break;
    case ID_LOAD_LAYOUT: OnLoadLayout(); break;
    case ID_SAVE_LAYOUT: OnSaveLayout(); break;
    case ID_CENTRE: OnCentre(); break;
    case ID_FIT_TO_WINDOW: OnFitToWindow(); break;
    case ID_CONTROL_MODE: OnControlMode(); break;
    case ID_FILE_OPEN: OnFileOpen(); break;
    case ID_FILE_SAVE: OnFileSave(); break;
    case ID_FILE_PRINT: OnPrepareProtocol(); break;
    case ID_WINDOW_CASCADE: vz::CascadeSubWindows(*m_pMdiArea); break;
    case ID_APP_ABOUT: theApp.OnAppAbout(); break;
    default:
      // 216 is never carried out; 57600, 57680, 57681 and the controls have no handler.
      break;
  }
  // Tested again because a handler may have set the flag since the check at the top.
  if (!m_bDestroyed) UpdateCommandUI();
}
