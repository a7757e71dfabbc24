// The main frame's window: menus, toolbar, status bar, indicator colours,
// number edits, update rules on the real actions and the close guard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/mainfrm.h"
#include "app/ui/maintoolbar.h"
#include "platform/ui/statuslabel.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/displayhost.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "processing/liveacquisition.h"
#include "processing/processedblock.h"
#include "resources/resource.h"
#include "settings/settingshooks.h"

namespace {

using namespace vz::res;

// Each fixture test drives a CMainFrame built by OnCreate over an emptied profile and checks it
// through its members: actions by command id, popups by index, edits, labels and the profile
// values they lead to. State flags such as m_bAnalysisMode or m_bBoardInit are set by hand, after
// which UpdateCommandUI, OnCommand or a popup's aboutToShow applies the rules to the shared
// actions. The profile must be in place before OnCreate reads it, so the tests that need a stored
// range build their own frame instead of using the fixture's. Destroying the frame counts as the
// exit of the program, and some tests do it themselves to see what is written or released.
class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error_code overload keeps a failed removal from throwing out of SetUp; a profile that
    // does not exist is no error.
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    // The file goes first, then the profiles held in memory, and only then is the frame built; in
    // another order OnCreate could start from values left by an earlier test.
    vz::ResetProfilesForTests();
    frame_ = std::make_unique<CMainFrame>();
    // A fatal failure here makes gtest skip the test body, so the tests can use frame_ without
    // checking it; TearDown still runs.
    ASSERT_EQ(frame_->OnCreate(), 0);
  }
  void TearDown() override {
    // Tests that destroy the frame themselves leave frame_ null.
    if (!frame_) return;
    // A test may have left an address here that is no window, and the protocol flag at 0. Both go
    // back to the idle state first, so that the frame's destruction does not meet them.
    frame_->m_pIdentWnd = nullptr;
    frame_->m_bNotPreparingProtocol = 1;
    frame_.reset();
  }

  // Items of a popup as (text, id); separators as ("-", 0), sub-popups as (title, -1).
  static std::vector<std::pair<QString, int>> ItemsOf(QMenu* menu) {
    std::vector<std::pair<QString, int>> items;
    for (QAction* a : menu->actions()) {
      // The separator is tested first and the id is read last, from the action's data().
      // Visibility is not looked at, so a hidden action is listed too, and a sub-popup is not
      // descended into.
      if (a->isSeparator())
        items.emplace_back("-", 0);
      else if (a->menu())
        items.emplace_back(a->text(), -1);
      else
        items.emplace_back(a->text(), a->data().toInt());
    }
    return items;
  }

  // Declared before frame_, so it is constructed earlier and destroyed later, and it is in place
  // while the frame is created and destroyed.
  vz::MessageRecorder messages_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrameTest, MenusAsStored) {
  QStringList titles;
  for (QAction* a : frame_->menuBar()->actions()) titles << a->text();
  EXPECT_EQ(titles, QStringList({"Ф&aйл", "Команды", "Установки", "Развертки", "Окна", "Справка"}));
  // The access key of "Ф&aйл" is a Latin a.
  EXPECT_EQ(titles[0].at(2), QChar('a'));

  using List = std::vector<std::pair<QString, int>>;
  EXPECT_EQ(ItemsOf(frame_->Popup(0)),
            (List{{"&Открыть... ", 57601}, {"Сохранить...", 57603},
                   {"Сохранить в базу данных...", 216}, {"-", 0},
                   {"&Подготовка протокола... ", 57607}, {"-", 0}, {"Выход", 130}}));
  EXPECT_EQ(ItemsOf(frame_->Popup(1)), (List{{"Старт", 32776}, {"Стоп", 32777}}));
  EXPECT_EQ(ItemsOf(frame_->Popup(2)),
            (List{{"Аппаратные настройки", 32780}, {"Программные настройки", 32806},
                   {"Настройки разверток", 32809}, {"Информация о контроле", 32781}, {"-", 0},
                   {"Загрузить установку...", 32783}, {"Сохранить установку...", 32784}}));
  EXPECT_EQ(ItemsOf(frame_->Popup(3)),
            (List{{"Комплексная плоскость", 32786}, {"Временная развертка", 32792},
                   {"Фрагмент", 32793}, {"Зазор", 204}}));
  EXPECT_EQ(ItemsOf(frame_->Popup(4)), (List{{"Варианты ", -1}, {"Каскад", 57650}, {"-", 0},
                                            {"Открыть...", 32829}, {"Сохранить...", 32830}}));
  // The sub-popup appears above only as its title with -1, so its own items are read through the
  // menu of the first action.
  QMenu* variants = frame_->Popup(4)->actions()[0]->menu();
  EXPECT_EQ(ItemsOf(variants), (List{{"Калибровка", 212}, {"Контроль", 213}}));
  EXPECT_EQ(ItemsOf(frame_->Popup(5)), (List{{"О программе...", 57664}}));
}

// The commands' prompts: the first part is shown in the status bar while the
// item is highlighted, the second is the button's tooltip; the menus show the
// keys of the accelerator table; the complex plane's image buttons say what
// they do.
TEST_F(MainFrameTest, PromptsTooltipsAndMenuKeys) {
  frame_->show();
  QToolBar* bar = frame_->findChild<CMainToolBar*>();
  ASSERT_NE(bar, nullptr);
  struct Case {
    int id;
    const char* status;
    const char* tip;
  };
  const Case cases[] = {
      {ID_START, "Запуск сбора данных", "Старт"},
      {ID_STOP, "Остановка сбора данных", "Стоп"},
      {ID_AUTOMATIC_MODE, "Запуск автоматического режима сбора данных", "Автоматический сбор"},
      {ID_ENDLESS_MODE, "Запуск бесконечного режима сбора данных", "Бесконечный сбор"},
      {ID_SAVE_TO_DATABASE, "Сохранение данных в базу данных", "Сохранить в БД"},
      {ID_DISPLAY_SETTINGS, "Вызывается окно конфигураций разверток ВТ системы", "Настройки разверток"},
      {ID_HARDWARE_SETTINGS, "", "Аппаратные настройки"},  // no prompt: the item's text
  };
  // The prompt belongs to the action, while the tooltip is read from the button the toolbar made
  // for it. A command without a prompt has an empty status tip and its button falls back to the
  // item's text, as the last case shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QAction* a = frame_->CommandAction(c.id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->statusTip(), QString::fromUtf8(c.status));
    // Menu and toolbar share one QAction for a command; the result is null if the action was not
    // added to the bar.
    QWidget* button = bar->widgetForAction(a);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.tip));
  }
  // Highlighting an item of an open menu shows its prompt in the status bar.
  QMenu* settings = frame_->Popup(2);
  // Activating the menu bar's action opens the popup. Events are processed after this and again
  // after the mouse move, because both the showing and the highlighting arrive as events.
  frame_->menuBar()->setActiveAction(settings->menuAction());
  QApplication::processEvents();
  ASSERT_TRUE(settings->isVisible());
  QAction* display = frame_->CommandAction(ID_DISPLAY_SETTINGS);
  ASSERT_TRUE(display->isEnabled());
  // actionGeometry is in the menu's own coordinates, which is what mouseMove expects for a
  // position within that widget.
  QTest::mouseMove(settings, settings->actionGeometry(display).center());
  QApplication::processEvents();
  EXPECT_EQ(frame_->statusBar()->currentMessage(),
            QString::fromUtf8("Вызывается окно конфигураций разверток ВТ системы"));
  settings->close();

  const std::pair<int, QKeySequence> keys[] = {
      {ID_FILE_OPEN, QKeySequence(Qt::CTRL | Qt::Key_O)}, {ID_FILE_SAVE, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {ID_FILE_PRINT, QKeySequence(Qt::CTRL | Qt::Key_P)}, {ID_START, QKeySequence(Qt::Key_F9)},
      {ID_STOP, QKeySequence(Qt::Key_F10)}, {ID_HARDWARE_SETTINGS, QKeySequence()}};
  // The hardware settings have no key, so their empty sequence checks that a command outside the
  // accelerator table shows none.
  for (const auto& [id, key] : keys) EXPECT_EQ(frame_->CommandAction(id)->shortcut(), key) << id;

  // The first call opens the plane and fills slot 1; the same call at the end of the test toggles
  // it back.
  frame_->ToggleComplexPlane(1);
  CCexUnwrapper* plane = frame_->m_pCexUnwrapper[1];
  ASSERT_NE(plane, nullptr);
  QStringList tips;
  for (QAction* a : plane->m_pToolBar->actions())
    if (!a->isSeparator()) tips << a->toolTip();
  EXPECT_EQ(tips.size(), 5);
  // removeDuplicates returns how many entries it took out, so 0 means that the five tips differ.
  // It changes the list, which is why the size is checked before it.
  EXPECT_EQ(tips.removeDuplicates(), 0);
  for (const QString& tip : tips) EXPECT_FALSE(tip.isEmpty());
  frame_->ToggleComplexPlane(1);
}

TEST_F(MainFrameTest, GapItemIsHiddenWhenItsPopupShows) {
  QMenu* displays = frame_->Popup(3);
  // Emitting the signal runs the popup's update without opening a window. The gap item has to
  // exist and be hidden, not be missing: MenusAsStored still finds it among the actions.
  emit displays->aboutToShow();
  ASSERT_NE(frame_->CommandAction(ID_GAP), nullptr);
  EXPECT_FALSE(frame_->CommandAction(ID_GAP)->isVisible());
  EXPECT_TRUE(frame_->CommandAction(ID_FRAGMENT)->isVisible());
}

TEST_F(MainFrameTest, ToolbarButtonsAndControlsInOrder) {
  QToolBar* bar = frame_->findChild<CMainToolBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->windowTitle(), "Панель Управления VerlunRZ_B");
  std::vector<int> ids;
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) {
      ids.push_back(0);
      continue;
    }
    // Labels, combo and edits sit in the bar as widgets, so they are recognised by pointer and
    // recorded under their control ids. The rest give the command id kept in the action's data(),
    // for example 32776 for "Старт".
    QWidget* w = bar->widgetForAction(a);
    if (w == frame_->m_pDiapazonLabel) ids.push_back(IDC_DIAPAZON_LABEL);
    else if (w == frame_->m_pDiapazonCombo) ids.push_back(IDC_MAIN_DIAPAZON);
    else if (w == frame_->m_pTubeNumberLabel) ids.push_back(IDC_TUBE_NUMBER_LABEL);
    else if (w == frame_->m_pTubeNumberEdit) ids.push_back(IDC_TUBE_NUMBER);
    else if (w == frame_->m_pControlNumberLabel) ids.push_back(IDC_CONTROL_NUMBER_LABEL);
    else if (w == frame_->m_pControlNumberEdit) ids.push_back(IDC_CONTROL_NUMBER);
    else ids.push_back(a->data().toInt());
  }
  const std::vector<int> expected = {130, 0, 32780, 32806, 32809, 32781, 0, 32851, 1097, 0,
                                     32853, 32848, 0, 32852, 32850, 0, 32804, 32832, 32834, 0,
                                     32776, 32777, 131, 132, 0, 57601, 57603, 216, 57607};
  EXPECT_EQ(ids, expected);

  EXPECT_EQ(frame_->m_pDiapazonLabel->text(), "Диапазон: ");
  EXPECT_EQ(frame_->m_pTubeNumberLabel->text(), "Номер трубы: ");
  EXPECT_EQ(frame_->m_pControlNumberLabel->text(), "Номер контроля: ");
  QStringList items;
  for (int i = 0; i < frame_->m_pDiapazonCombo->count(); ++i)
    items << frame_->m_pDiapazonCombo->itemText(i);
  // The position in this list is what the profile stores as the range: index 2 is "10" and index
  // 9, the last, is "0,04". Changing the order would change the meaning of stored profiles.
  EXPECT_EQ(items, QStringList({"40", "20", "10", "4", "2", "1", "0,4", "0,2", "0,1", "0,04"}));
}

TEST_F(MainFrameTest, AcceleratorTable) {
  // The map is keyed by the key's text, so two shortcuts on one key would collapse into one entry,
  // while one command may have several keys: F9 and Space both start.
  std::map<QString, int> keys;
  for (QShortcut* shortcut : frame_->findChildren<QShortcut*>())
    keys[shortcut->key().toString()] = shortcut->property("command").toInt();
  const std::map<QString, int> expected = {
      {"Del", ID_CLEAR_ALL_WINDOWS}, {"Ctrl+N", ID_FILE_NEW},   {"Ctrl+O", ID_FILE_OPEN},
      {"Ctrl+P", ID_FILE_PRINT},     {"Ctrl+S", ID_FILE_SAVE},  {"F6", ID_NEXT_PANE},
      {"Shift+F6", ID_PREV_PANE},    {"F9", ID_START},          {"Space", ID_START},
      {"F10", ID_STOP},              {"Ctrl+Space", ID_STOP},   {"Ctrl+F9", ID_ENDLESS_MODE}};
  EXPECT_EQ(keys, expected);
  // The keys go through the update rules: "Старт" without a board does nothing.
  for (QShortcut* shortcut : frame_->findChildren<QShortcut*>())
    if (shortcut->key() == QKeySequence(Qt::Key_F9)) emit shortcut->activated();
  EXPECT_EQ(frame_->m_bAcquiring, 0);
}

TEST_F(MainFrameTest, FreshProfileGivesRange10AndNumbersOne) {
  EXPECT_EQ(frame_->m_pDiapazonCombo->currentIndex(), 2);
  EXPECT_EQ(frame_->m_pDiapazonCombo->currentText(), "10");
  EXPECT_EQ(frame_->m_nDiapazonIndex, 2);
  EXPECT_EQ(frame_->m_pTubeNumberEdit->text(), "1");
  EXPECT_EQ(frame_->m_pControlNumberEdit->text(), "1");
  EXPECT_TRUE(frame_->m_pDiapazonCombo->isEnabled());
}

// Written without the fixture, because the range has to be in the profile before OnCreate reads
// it. Index 9 is the last valid one of the ten.
TEST(MainFrameRange, StoredRangeIsSelected) {
  vz::MessageRecorder messages;
  vz::ResetProfilesForTests();
  ASSERT_TRUE(vz::AppProfile().WriteInt("MainFrame", "MainDiapazon", 9));
  CMainFrame frame;
  ASSERT_EQ(frame.OnCreate(), 0);
  EXPECT_EQ(frame.m_pDiapazonCombo->currentText(), "0,04");
  EXPECT_EQ(frame.m_nDiapazonIndex, 9);
  vz::AppProfile().Remove("MainFrame");
}

TEST(MainFrameRange, StoredRangeOutsideTheListTakesTheDefault) {
  vz::MessageRecorder messages;
  vz::ResetProfilesForTests();
  // The largest 32-bit value stands far outside the indices 0 to 9; the frame must then take index
  // 2, the same default as with an empty profile.
  ASSERT_TRUE(vz::AppProfile().WriteInt("MainFrame", "MainDiapazon", 2147483647));
  CMainFrame frame;
  ASSERT_EQ(frame.OnCreate(), 0);
  EXPECT_EQ(frame.m_nDiapazonIndex, 2);
  EXPECT_EQ(frame.m_pDiapazonCombo->currentText(), "10");
  vz::AppProfile().Remove("MainFrame");
}

TEST_F(MainFrameTest, StatusPanes) {
  ASSERT_NE(frame_->m_pTubePane, nullptr);
  ASSERT_NE(frame_->m_pStatusLabel, nullptr);
  EXPECT_EQ(frame_->m_pTubePane->text(), "ТРУБА");
  EXPECT_EQ(frame_->m_pTubePane->maximumWidth(), 100);
  EXPECT_EQ(frame_->m_pTubePane->palette().color(QPalette::Active, QPalette::WindowText),
            QColor(0, 0, 255));
  EXPECT_EQ(frame_->m_pStatusLabel->text(), "ДЕФЕКТ");
  EXPECT_EQ(frame_->m_pStatusLabel->maximumWidth(), 400);
  EXPECT_EQ(frame_->m_pStatusLabel->TextColor(), QColor(125, 125, 125));
  EXPECT_EQ(frame_->m_pStatusLabel->parentWidget(), frame_->statusBar());
}

TEST_F(MainFrameTest, IndicatorColours) {
  struct Case {
    const char* name;
    QColor text, back;
  };
  // Names are matched exactly, with case: "yellow" and the empty name give black on white, just as
  // "Green" does. "Red" comes again at the end to show that a fallback does not stick.
  const Case cases[] = {{"Yellow", QColor(0, 0, 0), QColor(255, 255, 0)},
                        {"Red", QColor(255, 255, 255), QColor(255, 0, 0)},
                        {"Green", QColor(0, 0, 0), QColor(255, 255, 255)},
                        {"yellow", QColor(0, 0, 0), QColor(255, 255, 255)},
                        {"", QColor(0, 0, 0), QColor(255, 255, 255)},
                        {"Red", QColor(255, 255, 255), QColor(255, 0, 0)}};
  for (const Case& c : cases) {
    // The call reports success for an unknown name as well, and it changes the colours but not the
    // text.
    EXPECT_TRUE(frame_->SetIndicatorColor(c.name));
    EXPECT_EQ(frame_->m_pStatusLabel->TextColor(), c.text) << c.name;
    EXPECT_EQ(frame_->m_pStatusLabel->BkColor(), c.back) << c.name;
    EXPECT_EQ(frame_->m_pStatusLabel->text(), "ДЕФЕКТ");
  }
}

TEST_F(MainFrameTest, StatusLabelPaintsItsBackground) {
  // A fixed size gives the two sampled points a known place: at a pixel ratio of 1 they are (2, 2)
  // and (397, 17), near opposite corners and away from the text, so the whole label has to be
  // filled.
  frame_->m_pStatusLabel->resize(400, 20);
  const struct {
    const char* name;
    QColor back;
  } cases[] = {{"Yellow", QColor(255, 255, 0)}, {"Red", QColor(255, 0, 0)}, {"No", Qt::white}};
  for (const auto& c : cases) {
    frame_->SetIndicatorColor(c.name);
    const QImage image = frame_->m_pStatusLabel->grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 2), c.back) << c.name;
    EXPECT_EQ(image.pixelColor(image.width() - 3, image.height() - 3), c.back) << c.name;
  }
}

TEST_F(MainFrameTest, FirstRestoreAfterAMaximisedStartTakesTheSavedRectangle) {
  frame_->showMaximized();
  const QRect saved(40, 30, 700, 500);
  // The rectangle serves one restore: leaving the maximised state moves the window to it and
  // empties it, and an empty rectangle means that there is nothing to apply.
  frame_->m_rcRestore = saved;
  frame_->showNormal();
  EXPECT_EQ(frame_->geometry(), saved);
  EXPECT_TRUE(frame_->m_rcRestore.isEmpty());
  // Only once: the next restore keeps wherever the window was put.
  frame_->setGeometry(QRect(60, 60, 640, 480));
  // The second round asks only that the saved rectangle is not used again; it does not require
  // exactly the geometry set above, which a window system may adjust.
  frame_->showMaximized();
  frame_->showNormal();
  EXPECT_NE(frame_->geometry(), saved);
}

TEST_F(MainFrameTest, IndicatorColourFromAWorkerThread) {
  // The GUI thread waits in join and handles no events meanwhile, so SetIndicatorColor must not
  // block until that thread answers, or both would hang. An update queued by the worker reaches
  // the label when events are processed afterwards.
  std::thread worker([this] { frame_->SetIndicatorColor("Red"); });
  worker.join();
  QCoreApplication::processEvents();
  EXPECT_EQ(frame_->m_pStatusLabel->BkColor(), QColor(255, 0, 0));
  EXPECT_EQ(frame_->m_pStatusLabel->TextColor(), QColor(255, 255, 255));
}

TEST_F(MainFrameTest, TubeNumberEdit) {
  struct Step {
    const char* typed;
    int32_t number;
  };
  // The steps depend on their order. An empty edit gives 1, a negative number is refused and
  // leaves the 30 of the step before, "abc" gives 0, and "7x" gives the leading 7. After each step
  // the profile must hold the same number as the frame.
  const Step steps[] = {{"25", 25}, {"", 1}, {"30", 30}, {"-4", 30}, {"abc", 0}, {"7x", 7}};
  for (const Step& s : steps) {
    frame_->m_pTubeNumberEdit->setText(s.typed);
    EXPECT_EQ(frame_->m_nTubeNumber, s.number) << "typed '" << s.typed << "'";
    EXPECT_EQ(vz::AppProfile().GetString("PlanConfiguration", "OborNomTrubi"),
              std::to_string(s.number))
        << "typed '" << s.typed << "'";
  }
}

TEST_F(MainFrameTest, ControlNumberEditKeepsTheWholeText) {
  frame_->m_pControlNumberEdit->setText("К-15");
  EXPECT_EQ(frame_->m_strControlNumber, "К-15");
  EXPECT_EQ(vz::AppProfile().GetString("PlanConfiguration", "OborNomKontrola"), "К-15");
  frame_->m_pControlNumberEdit->clear();
  EXPECT_EQ(frame_->m_strControlNumber, "1");
  EXPECT_EQ(vz::AppProfile().GetString("PlanConfiguration", "OborNomKontrola"), "1");
  // Each of these letters takes two bytes in UTF-8, so the stored string is 300 bytes long; a cut
  // at a fixed buffer size would show in the comparisons.
  const QString longText(150, QChar(0x0416));  // "Ж" x 150
  // Raised first, because setText cuts the text at the edit's maximum length and the test would
  // then compare a shortened number.
  frame_->m_pControlNumberEdit->setMaxLength(1000);
  frame_->m_pControlNumberEdit->setText(longText);
  EXPECT_EQ(QString::fromStdString(frame_->m_strControlNumber), longText);
  EXPECT_EQ(QString::fromStdString(
                vz::AppProfile().GetString("PlanConfiguration", "OborNomKontrola")),
            longText);
}

TEST_F(MainFrameTest, UpdateRulesReachTheActionsAndEdits) {
  // Fresh frame: control mode, stopped, no board.
  frame_->UpdateCommandUI();
  EXPECT_FALSE(frame_->CommandAction(ID_START)->isEnabled());
  EXPECT_TRUE(frame_->CommandAction(ID_STOP)->isEnabled());
  EXPECT_TRUE(frame_->CommandAction(ID_STOP)->isChecked());
  EXPECT_FALSE(frame_->CommandAction(ID_SAVE_TO_DATABASE)->isEnabled());
  EXPECT_FALSE(frame_->CommandAction(ID_AUTOMATIC_MODE)->isEnabled());

  // Setting the flags alone changes no action; the new state shows after UpdateCommandUI. With a
  // board in analysis mode "Старт" becomes available and "Стоп" is disabled, the reverse of the
  // fresh frame.
  frame_->m_bAnalysisMode = 1;
  frame_->m_bBoardInit = 1;
  frame_->UpdateCommandUI();
  EXPECT_TRUE(frame_->CommandAction(ID_START)->isEnabled());
  EXPECT_FALSE(frame_->CommandAction(ID_START)->isChecked());
  EXPECT_FALSE(frame_->CommandAction(ID_STOP)->isEnabled());
  EXPECT_TRUE(frame_->CommandAction(ID_FILE_PRINT)->isEnabled());
  EXPECT_FALSE(frame_->m_pTubePane->isEnabled());  // greyed in analysis mode

  frame_->m_bNotPreparingProtocol = 0;
  // The pointer holds its own address merely to be non-null. There is no window behind it, so
  // nothing may be called through it, and it is cleared before the next stage.
  CDlgIdentChildWnd* fakeIdent = reinterpret_cast<CDlgIdentChildWnd*>(&fakeIdent);
  frame_->m_pIdentWnd = fakeIdent;
  frame_->UpdateCommandUI();
  EXPECT_FALSE(frame_->CommandAction(ID_FILE_PRINT)->isEnabled());
  EXPECT_FALSE(frame_->CommandAction(ID_START)->isEnabled());
  EXPECT_FALSE(frame_->m_pTubeNumberEdit->isEnabled());
  EXPECT_FALSE(frame_->m_pControlNumberEdit->isEnabled());
  EXPECT_TRUE(frame_->m_pDiapazonCombo->isEnabled());

  frame_->m_pIdentWnd = nullptr;
  frame_->m_bNotPreparingProtocol = 1;
  frame_->m_bAnalysisMode = 0;
  // The third stage is control mode with a running acquisition and a tube present: the edits and
  // the tube pane come back, "Старт" is shown pressed and opening a file is barred.
  frame_->m_bAcquiring = 1;
  frame_->m_bTubePresent = true;
  frame_->UpdateCommandUI();
  EXPECT_TRUE(frame_->m_pTubeNumberEdit->isEnabled());
  EXPECT_TRUE(frame_->m_pTubePane->isEnabled());
  EXPECT_TRUE(frame_->CommandAction(ID_START)->isChecked());
  EXPECT_FALSE(frame_->CommandAction(ID_FILE_OPEN)->isEnabled());
  // The flag was set with no acquisition started by the test, so it is cleared before TearDown
  // destroys the frame.
  frame_->m_bAcquiring = 0;
}

TEST_F(MainFrameTest, MenuIsBroughtUpToDateBeforeItShows) {
  frame_->m_bAnalysisMode = 1;
  frame_->m_bBoardInit = 1;
  // The test does not call UpdateCommandUI itself, so the new states can come only from the
  // frame's reaction to this signal.
  emit frame_->Popup(1)->aboutToShow();
  EXPECT_TRUE(frame_->CommandAction(ID_START)->isEnabled());
  EXPECT_FALSE(frame_->CommandAction(ID_STOP)->isEnabled());
}

TEST_F(MainFrameTest, DisabledCommandIsNotCarriedOut) {
  // "Старт" disabled (no board): its key does nothing, the state stays.
  frame_->m_bAnalysisMode = 1;
  frame_->m_bBoardInit = 0;
  // OnCommand is called directly, past the action's own enabled state, so it must apply the update
  // rule itself before it acts.
  frame_->OnCommand(ID_START);
  EXPECT_EQ(frame_->m_bAcquiring, 0);
  EXPECT_EQ(frame_->m_bAnalysisMode, 1);
  // The control-mode command is enabled while stopped and switches the mode.
  frame_->OnCommand(ID_CONTROL_MODE);
  EXPECT_EQ(frame_->m_bAnalysisMode, 0);
}

TEST_F(MainFrameTest, CloseGuardWhileAProtocolIsPrepared) {
  frame_->show();
  frame_->m_bNotPreparingProtocol = 0;
  // close() returns false when the window ignores the close event. Each refused attempt adds one
  // message: one here, a second from OnExit below, and none from the close that succeeds, so the
  // count stays at 2.
  EXPECT_FALSE(frame_->close());
  EXPECT_TRUE(frame_->isVisible());
  ASSERT_EQ(messages_.Entries().size(), 1u);
  EXPECT_EQ(messages_.Entries()[0].text, "Пожалуйста, завершите подготовку протокола");
  EXPECT_EQ(messages_.Entries()[0].icon, vz::MsgIcon::None);
  // "Выход" is held by the same guard and leaves the exit code alone.
  frame_->OnExit();
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_EQ(frame_->ExitCode(), 0);
  EXPECT_EQ(messages_.Entries().size(), 2u);

  frame_->m_bNotPreparingProtocol = 1;
  EXPECT_TRUE(frame_->close());
  EXPECT_FALSE(frame_->isVisible());
  EXPECT_EQ(messages_.Entries().size(), 2u);
}

// The mixing page reads a channel's point in the newest frame of the newest
// block through the frame; before any block it is (0, 0).
TEST_F(MainFrameTest, ChannelPointForTheSettingsPages) {
  const auto& point = vz::Hooks().channelPoint;
  ASSERT_TRUE(point);
  // Starting from 7 shows that the zeros are written by the call and not merely left over.
  int32_t x = 7, y = 7;
  EXPECT_TRUE(point(0, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  const int n = vz::DisplayHost::ChannelCount(1);
  // More than two channels are needed for channel 2 to exist, since it is one of the cases below.
  ASSERT_GT(n, 2);
  ProcessedBlock& block = frame_->Live().lastBlock;
  block.count = 3;
  for (int f = 0; f < 3; ++f)
    for (int c = 0; c < n; ++c) {
      // Values lie frame by frame with three numbers per channel, x first and y second, so channel
      // c of frame f starts at (f * n + c) * 3. With count 3 the newest frame is f = 2, where
      // channel 2 holds 202 and -202; an answer of 2 or 102 would come from an older frame.
      block.values[(f * n + c) * 3] = static_cast<int16_t>(100 * f + c);
      block.values[(f * n + c) * 3 + 1] = static_cast<int16_t>(-100 * f - c);
    }
  const struct {
    int channel;
    int32_t x, y;
  } cases[] = {{0, 200, -200}, {2, 202, -202}, {n - 1, 200 + n - 1, -200 - (n - 1)}};
  for (const auto& c : cases) {
    ASSERT_TRUE(point(c.channel, x, y));
    EXPECT_EQ(x, c.x) << c.channel;
    EXPECT_EQ(y, c.y) << c.channel;
  }
  // Destroying the frame has to empty the hook, or the settings pages could call into a frame that
  // is gone. The reference taken above then names an empty function and must not be called.
  frame_.reset();
  EXPECT_FALSE(vz::Hooks().channelPoint);
}

// Minimised at exit: the place and the open windows keep the values of the
// last exit; compression and range are written in any case.
TEST_F(MainFrameTest, MinimisedAtExitKeepsTheLastPlace) {
  vz::ProfileFile& p = vz::AppProfile();
  // These values are written after OnCreate, so the frame did not read them. If the exit stored
  // the window's place after all, they would be overwritten and the checks would show it.
  ASSERT_TRUE(p.WriteString("MainFrame", "Rectangle", "1,2,3,4,"));
  ASSERT_TRUE(p.WriteInt("MainFrame", "WinState", 1));
  ASSERT_TRUE(p.WriteInt("MainFrame", "TimeUwOpened", 1));
  frame_->show();
  frame_->showMinimized();
  frame_->m_nDiapazonIndex = 5;
  frame_->m_nControlCompression = 17;
  // The destruction is the exit that writes the profile. The profile object outlives the frame, so
  // p can still be read; the default of -1 tells a missing key from a stored value.
  frame_.reset();
  EXPECT_EQ(p.GetString("MainFrame", "Rectangle"), "1,2,3,4,");
  EXPECT_EQ(p.GetInt("MainFrame", "WinState", -1), 1);
  EXPECT_EQ(p.GetInt("MainFrame", "TimeUwOpened", -1), 1);
  EXPECT_FALSE(p.HasKey("MainFrame", "CexUwOpened 1"));
  EXPECT_EQ(p.GetInt("MainFrame", "MainDiapazon", -1), 5);
  EXPECT_EQ(p.GetInt("MainFrame", "ContrCompress", -1), 17);
}

TEST_F(MainFrameTest, ExitClosesTheWindowWithCode18) {
  frame_->show();
  frame_->OnCommand(ID_APP_EXIT_VERLUN);
  EXPECT_FALSE(frame_->isVisible());
  EXPECT_EQ(frame_->ExitCode(), 18);
  // After the destroy handler no command is carried out any more.
  frame_->m_bAnalysisMode = 1;
  // The same command switches the mode to 0 in DisabledCommandIsNotCarriedOut; here the flag stays
  // 1 because the window has already been closed.
  frame_->OnCommand(ID_CONTROL_MODE);
  EXPECT_EQ(frame_->m_bAnalysisMode, 1);
}

}  // namespace

namespace {

// "Выход" from a running event loop: the window closes and the loop ends
// with code 18, as a running program does.
TEST(MainFrameExit, EventLoopEndsWithCode18) {
  vz::MessageRecorder messages;
  vz::ResetProfilesForTests();
  CMainFrame frame;
  ASSERT_EQ(frame.OnCreate(), 0);
  frame.show();
  // As in the program, only the frame ends the loop; a loop that is not
  // ended within 10 s ends with -1 and the test fails instead of hanging.
  const bool quitOnLast = QApplication::quitOnLastWindowClosed();
  // The setting belongs to the whole application, so its old value is kept and put back for the
  // tests that follow.
  QApplication::setQuitOnLastWindowClosed(false);
  // The zero timer fires once exec is running. Carried out before it, the command's request to end
  // the loop would find no loop and be lost, and exec would wait for the guard.
  QTimer::singleShot(0, &frame, [&frame] { frame.OnCommand(vz::res::ID_APP_EXIT_VERLUN); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  guard.start(10000);
  const int rc = QApplication::exec();
  guard.stop();
  QApplication::setQuitOnLastWindowClosed(quitOnLast);
  EXPECT_EQ(rc, 18);
  EXPECT_FALSE(frame.isVisible());
  EXPECT_TRUE(messages.Entries().empty());
}

}  // namespace
