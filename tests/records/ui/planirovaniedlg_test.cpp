// The planning sheet "Информация о контроле" in the main frame: its pages,
// spins and messages, the tube numbering at "Стоп", the packet, the plan
// files and the toolbar's number edits.
#include <QClipboard>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "resources/resource.h"
#include "tests/records/ui/planframe_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace vz::res;

std::string ProfileValue(const char* key) {
  return vz::AppProfile().GetString("PlanConfiguration", key, "<none>");
}

// Each table row sets a mode and starting numbers, then stops one recording per step. After a stop
// the new number must agree in the page's data, its edit, the frame, the toolbar and the sheet's
// plan, so a change that updates just one of them fails here.
TEST_F(PlanFrameTest, NextTubeNumberAtEachStop) {
  struct Step {
    // The numbers expected after one stop, not the ones the recording was made with.
    int32_t tube;
    const char* control;
    std::vector<std::string> lines;  // the packet list as shown (packet mode)
  };
  // Sequential mode counts 41, 42, 43 and keeps the control number. Packet mode ignores the 3 and
  // takes the first entry, "12/5a", then "13/6"; at the third stop the packet is empty, so the
  // tube counts on to 14 and the control stays "6". Manual mode leaves 41 alone. An entry "15"
  // without a slash sets the tube only, and the control stays "7".
  struct Case {
    const char* what;
    int mode;
    int32_t tube;
    std::vector<std::string> packet;
    std::vector<Step> steps;
  } cases[] = {
      {"sequential", 0, 41, {}, {{42, "7", {}}, {43, "7", {}}}},
      {"packet", 1, 3, {"12/5a", "13/6"}, {{12, "5a", {"  1. 13/6"}}, {13, "6", {}}, {14, "6", {}}}},
      {"manual", 2, 41, {}, {{41, "7", {}}, {41, "7", {}}}},
      {"entry without a slash", 1, 3, {"15"}, {{15, "7", {}}, {16, "7", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COborudPage& page = Object();
    // The operator picks the mode in the combo box and types the numbers
    // into the toolbar edits (before the packet mode disables them).
    page.m.NumberingMode = 0;
    // The row before may have left packet mode on, so the mode is put back to 0 above before these
    // texts are set.
    frame->m_pTubeNumberEdit->setText(QString::number(c.tube));
    frame->m_pControlNumberEdit->setText("7");
    page.NumberingCombo()->setCurrentIndex(c.mode);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself to set off what the operator's choice would.
    page.NumberingCombo()->activated(c.mode);
    // The packet is assigned after the mode is chosen and replaces whatever the previous row left
    // over.
    page.m.Packet = c.packet;
    QApplication::processEvents();
    // The enabled state of the toolbar edits is brought up to date here, before it is checked; in
    // packet mode (1) the tube edit must be disabled.
    frame->UpdateCommandUI();
    EXPECT_EQ(frame->m_pTubeNumberEdit->isEnabled(), c.mode != 1);
    for (const Step& s : c.steps) {
      RecordAndStop();
      EXPECT_EQ(page.m.OborNomTrubi, s.tube);
      EXPECT_EQ(page.m.OborNomKontrola, s.control);
      EXPECT_EQ(page.Edit(1243)->text().toInt(), s.tube);
      EXPECT_EQ(frame->m_nTubeNumber, s.tube);
      EXPECT_EQ(frame->m_pTubeNumberEdit->text().toStdString(), std::to_string(s.tube));
      EXPECT_EQ(frame->m_pControlNumberEdit->text().toStdString(), s.control);
      EXPECT_EQ(Sheet().m_Plan.OborNomTrubi, s.tube);
      EXPECT_STREQ(Sheet().m_Plan.OborNomKontrola, s.control);
      // An entry leaves the list when it becomes the current tube, and the line numbers start at 1
      // again: once "12/5a" is taken, "13/6" is shown as "  1. 13/6".
      if (c.mode == 1) {
        std::vector<std::string> shown;
        for (int i = 0; i < page.PacketList()->count(); ++i)
          shown.push_back(page.PacketList()->item(i)->text().toStdString());
        EXPECT_EQ(shown, s.lines);
      }
    }
  }
}

// Enter in a number edit adds to the packet in sequential mode too, although the list is not
// visible. The entry is kept and stored, but a stop neither uses nor removes it.
TEST_F(PlanFrameTest, EnterGrowsAHiddenPacketOutsidePacketMode) {
  COborudPage& page = Object();
  Sheet().show();
  Sheet().Tabs()->setCurrentWidget(&page);
  QApplication::processEvents();
  page.Edit(1243)->setText("41");
  page.Edit(10001)->setText("9");
  // Return in a dialog would normally press its default button, so the page has to take the key
  // for itself.
  QTest::keyClick(page.Edit(1243), Qt::Key_Return);
  EXPECT_TRUE(Sheet().isVisible()) << "Enter does not close the sheet";
  // An entry is the tube number, a slash and the control number, here 41 and 9.
  EXPECT_EQ(page.m.Packet, std::vector<std::string>{"41/9"});
  EXPECT_FALSE(page.PacketList()->isVisible());
  Sheet().hide();
  RecordAndStop();
  EXPECT_EQ(page.m.OborNomTrubi, 42);  // sequential numbering goes on
  EXPECT_EQ(page.m.Packet, std::vector<std::string>{"41/9"});
  // The packet goes to the profile one entry to a key; the first entry has the key Packet000.
  EXPECT_EQ(ProfileValue("Packet000"), "41/9");
}

// Building a packet must not disturb the current tube: 47 with control 3 stays current through the
// three entries, "OK" and a restart, and only the next stop moves on to the packet's first entry.
TEST_F(PlanFrameTest, APacketTypedIntoThePageKeepsOneCurrentTube) {
  // The toolbar holds tube 47 when the operator turns to packet numbering
  // and types the packet into the page's number edits, Enter after each.
  frame->m_pTubeNumberEdit->setText("47");
  frame->m_pControlNumberEdit->setText("3");
  COborudPage& page = ShowPacketNumbering();
  for (const auto& [tube, control] : {std::pair{"12", "5a"}, {"13", "6"}, {"14", "7"}}) {
    // The edit holds the current tube again after each Enter, so its text is selected for the
    // typed digits to replace it; otherwise 13 would be added to 47.
    page.Edit(1243)->selectAll();
    QTest::keyClicks(page.Edit(1243), tube);
    page.Edit(10001)->selectAll();
    QTest::keyClicks(page.Edit(10001), control);
    // One Enter in the tube edit takes the tube and the control number together, so both edits
    // must be filled before it.
    QTest::keyClick(page.Edit(1243), Qt::Key_Return);
  }
  EXPECT_EQ(page.m.Packet, (std::vector<std::string>{"12/5a", "13/6", "14/7"}));
  // The page shows the current tube again; "OK" keeps it in the profile.
  EXPECT_EQ(page.Edit(1243)->text(), "47");
  EXPECT_EQ(page.Edit(10001)->text(), "3");
  QTest::mouseClick(Sheet().Button(3), Qt::LeftButton);
  EXPECT_FALSE(Sheet().isVisible());
  // The same checks run before and after the restart. They ask Object() anew instead of using the
  // reference taken at the start of the test, so they look at the page in use at the time of the
  // call.
  auto shown = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(frame->m_pTubeNumberEdit->text(), "47");
    EXPECT_EQ(Object().m.OborNomTrubi, 47);
    EXPECT_EQ(ProfileValue("OborNomTrubi"), "47");
    EXPECT_EQ(frame->m_pControlNumberEdit->text(), "3");
    EXPECT_EQ(Object().m.OborNomKontrola, "3");
    EXPECT_EQ(ProfileValue("OborNomKontrola"), "3");
  };
  shown("after OK");
  // A fatal failure inside the helper would only return from the helper; this macro ends the test
  // as well, so the checks below do not run on a program that failed to start.
  ASSERT_NO_FATAL_FAILURE(RestartProgram());
  shown("after a restart");
  EXPECT_EQ(Object().m.Packet, (std::vector<std::string>{"12/5a", "13/6", "14/7"}));
  // The tube recorded is the current one; the packet follows it.
  RecordAndStop();
  // The order at a stop matters: the record gets the current 47/3, and then the toolbar and the
  // profile move on to 12/5a. Advancing first would give the recording the number of the next
  // tube.
  const PlanRecord recorded = RecordedPlan();
  EXPECT_EQ(recorded.OborNomTrubi, 47);
  EXPECT_STREQ(recorded.OborNomKontrola, "3");
  EXPECT_EQ(frame->m_pTubeNumberEdit->text(), "12");
  EXPECT_EQ(frame->m_pControlNumberEdit->text(), "5a");
  EXPECT_EQ(ProfileValue("OborNomTrubi"), "12");
}

// Button 1382 inserts the numbers in the edits, 1383 removes the current row and 1384 clears the
// list after a question. The data in m.Packet and the visible list are checked against each other.
TEST_F(PlanFrameTest, PacketButtonsInsertRemoveAndClear) {
  COborudPage& page = ShowPacketNumbering();
  ASSERT_TRUE(page.PacketList()->isVisible());
  for (const char* n : {"1", "2", "3"}) {
    page.Edit(1243)->setText(n);
    QTest::mouseClick(page.PacketButton(1382), Qt::LeftButton);
  }
  // With row 1 current the new entry goes in front of it: 1, 2, 3 becomes 1, 9, 2, 3. The new
  // entry is then the current row, which is why the remove button below takes out the 9 again.
  page.PacketList()->setCurrentRow(1);
  page.Edit(1243)->setText("9");
  page.Edit(10001)->setText("x");
  QTest::mouseClick(page.PacketButton(1382), Qt::LeftButton);
  // An empty control number still leaves the slash, so tube 1 is stored as "1/".
  EXPECT_EQ(page.m.Packet, (std::vector<std::string>{"1/", "9/x", "2/", "3/"}));
  EXPECT_EQ(page.PacketList()->currentRow(), 1);
  // List lines count from 1 while rows count from 0, so row 1 reads "  2.".
  EXPECT_EQ(page.PacketList()->item(1)->text(), "  2. 9/x");
  QTest::mouseClick(page.PacketButton(1383), Qt::LeftButton);
  EXPECT_EQ(page.m.Packet, (std::vector<std::string>{"1/", "2/", "3/"}));
  // Just Yes may clear the packet; No and Cancel must both leave the three entries.
  for (vz::MsgAnswer a : {vz::MsgAnswer::No, vz::MsgAnswer::Cancel}) {
    // The answer is queued before the click, because the click itself raises the question and
    // needs the reply at once.
    messages.ScriptAnswers({a});
    QTest::mouseClick(page.PacketButton(1384), Qt::LeftButton);
    EXPECT_EQ(page.m.Packet.size(), 3u);
  }
  messages.ScriptAnswers({vz::MsgAnswer::Yes});
  QTest::mouseClick(page.PacketButton(1384), Qt::LeftButton);
  EXPECT_TRUE(page.m.Packet.empty());
  EXPECT_EQ(page.PacketList()->count(), 0);
  EXPECT_EQ(messages.Texts().back(), "Удалить все номера труб из пакета?");
  ExpectTidyLayout(&page);
  Sheet().hide();
}

// The check box decides whether the operator enters the length or the speed. The test covers the
// limits of both spins, the check of a typed speed when the edit loses the focus, and the length
// worked out from speed and time at the stop.
TEST_F(PlanFrameTest, SpeedAndLengthSpinsEditsAndTheLengthAtStop) {
  COborudPage& page = Object();
  Sheet().show();
  Sheet().Tabs()->setCurrentWidget(&page);
  QApplication::processEvents();
  QLineEdit* length = page.Edit(1241);
  QLineEdit* speed = page.Edit(1378);
  EXPECT_TRUE(length->isEnabled());
  EXPECT_FALSE(speed->isEnabled());
  length->setText("99,9");
  // One step is 0,1 and the top is 100,0: the first click goes from 99,9 to 100,0 and the second
  // changes nothing. The single click down then gives 99,9, which would not hold if the second
  // click had been counted somewhere.
  ClickArrow(page.LengthSpin(), true);
  ClickArrow(page.LengthSpin(), true);
  EXPECT_EQ(length->text(), "100,0");
  ClickArrow(page.LengthSpin(), false);
  EXPECT_EQ(length->text(), "99,9");

  // Exactly one of the two ways is open at a time: ticking the box disables the length edit with
  // its spin and enables the speed edit with its spin.
  QTest::mouseClick(page.SpeedCheckBox(), Qt::LeftButton);
  EXPECT_EQ(page.m.SpeedCheck, 1);
  EXPECT_FALSE(length->isEnabled());
  EXPECT_FALSE(page.LengthSpin()->isEnabled());
  EXPECT_TRUE(speed->isEnabled());
  EXPECT_TRUE(page.SpeedSpin()->isEnabled());
  speed->setText("1,9");
  // The speed stops at 2,0 in the same way: 1,9 goes to 2,0, and the second click has no effect.
  ClickArrow(page.SpeedSpin(), true);
  ClickArrow(page.SpeedSpin(), true);
  EXPECT_EQ(speed->text(), "2,0");

  // A speed of 5 is set to the upper limit 2,0 and 0 to the lower limit 0,1, each with its
  // message. "1.5" lies within the range: its point just becomes a comma, and nothing is said.
  struct Case {
    const char* typed;
    const char* shown;
    const char* message;
  } cases[] = {{"5", "2,0", "Слишком высокая скорость"}, {"0", "0,1", "Слишком низкая скорость"},
               {"1.5", "1,5", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    messages.Clear();
    // The check runs on losing the focus, so the edit must have the focus before the text is
    // typed.
    speed->setFocus();
    speed->selectAll();
    Type(speed, c.typed);
    page.Edit(1246)->setFocus();  // the speed edit loses the focus
    QApplication::processEvents();
    EXPECT_EQ(speed->text(), c.shown);
    // Exactly one message is wanted for a refused speed, so a check that runs twice for one loss
    // of focus fails here. A null message means silence.
    if (c.message) {
      ASSERT_EQ(messages.Texts().size(), 1u);
      EXPECT_EQ(messages.Texts()[0], c.message);
    } else {
      EXPECT_TRUE(messages.Texts().empty());
    }
  }
  ExpectTidyLayout(&page);
  Sheet().hide();

  // A recording of 37 seconds at speed 1.5: the length 55.5 in the page,
  // the record and the profile.
  frame->OnStart();
  // The simulated clock moves on by 37000 ms, so the recording takes no real time: 37 s × 1.5 =
  // 55.5. The result is stored with a point, unlike the comma shown in the page's edits.
  clock.Advance(37000);
  frame->OnStop();
  EXPECT_EQ(page.m.ObrazObozn, "55.5");
  EXPECT_STREQ(Sheet().m_Plan.ObrazObozn, "55.5");
  EXPECT_EQ(ProfileValue("ObrazObozn"), "55.5");
}

// The cancel button does not roll anything back: the typed text is in the profile and in the plan
// after it, and it is there when the sheet is opened again.
TEST_F(PlanFrameTest, CancelAfterAnEditKeepsTheEdit) {
  // The menu command shows the sheet modally; the operator types the
  // enterprise and presses "Отмена".
  bool ran = false;
  // OnCommand does not return while the modal sheet is open. The operator's steps are therefore
  // queued first and run inside the sheet's own event loop.
  QTimer::singleShot(0, [&] {
    ran = true;
    QLineEdit* predpr = Sheet().m_PredpriyatiePage.Edit(1227);
    EXPECT_TRUE(predpr->isVisible());
    predpr->setFocus();
    Type(predpr, "Завод Ж");
    ExpectTidyLayout(&Sheet().m_PredpriyatiePage);
    Sheet().Tabs()->setCurrentIndex(2);
    QApplication::processEvents();
    ExpectTidyLayout(&Sheet().m_PrimechPage);
    // This click ends the modal loop; without it OnCommand below would never return.
    QTest::mouseClick(Sheet().Button(4), Qt::LeftButton);
  });
  frame->OnCommand(ID_CONTROL_INFORMATION);
  // If the queued steps never ran, the expectations below would say nothing about the cancel
  // button, so the test ends here.
  ASSERT_TRUE(ran);
  EXPECT_FALSE(Sheet().isVisible());
  EXPECT_EQ(ProfileValue("Predpr"), "Завод Ж");
  EXPECT_EQ(PlanText(Sheet().m_Plan.Predpr), "Завод Ж");
  EXPECT_EQ(Sheet().Tabs()->count(), 3);
  EXPECT_EQ(Sheet().windowTitle(), "Информация о контроле");

  // Shown again, the sheet reloads the profile: the enterprise is there.
  QTimer::singleShot(0, [&] {
    // The second visit reads the edit before touching it, then closes with button 3 to let the
    // command return.
    EXPECT_EQ(Sheet().m_PredpriyatiePage.Edit(1227)->text(), "Завод Ж");
    QTest::mouseClick(Sheet().Button(3), Qt::LeftButton);
  });
  frame->OnCommand(ID_CONTROL_INFORMATION);
}

// Button 1 saves a plan and button 2 opens one. After the round trip come the failures: a file of
// the wrong size, a path that cannot be written and a cancelled dialog.
TEST_F(PlanFrameTest, PlanFilesThroughTheSheetButtons) {
  const fs::path dir = vz::MapPath("C:\\plans");
  fs::create_directories(dir);
  const std::string path = (dir / "a.pln").string();
  std::string answer = path;
  // The hook answers in place of the file dialog. It reads answer by reference, so assigning a new
  // path below steers the next click; an empty answer stands for a cancelled dialog.
  vz::DisplayHost::SetFileDialogHook([&](bool, const std::string& filter) {
    EXPECT_EQ(filter, "VERLUN Data Files (*.pln)|*.pln||");
    return answer;
  });
  Sheet().show();
  Sheet().m_PredpriyatiePage.Edit(1227)->setText("Первый");
  QTest::mouseClick(Sheet().Button(1), Qt::LeftButton);
  ASSERT_TRUE(fs::exists(path));
  // A plan file has a fixed size of 3540 bytes. The 100-byte file further down is refused on its
  // size, so a change to the record's layout also touches the files already written.
  EXPECT_EQ(fs::file_size(path), 3540u);
  // The page is given another text before opening, so "Первый" can only come back from the file.
  Sheet().m_PredpriyatiePage.Edit(1227)->setText("Другой");
  QTest::mouseClick(Sheet().Button(2), Qt::LeftButton);
  EXPECT_EQ(Sheet().m_PredpriyatiePage.Edit(1227)->text(), "Первый");

  // A short file is refused with a message and changes nothing.
  answer = (dir / "short.pln").string();
  { std::ofstream(answer, std::ios::binary) << std::string(100, 'x'); }
  // A fresh text is typed before the refused file, to show that opening it leaves the page alone.
  Sheet().m_PredpriyatiePage.Edit(1227)->setText("Третий");
  messages.Clear();
  QTest::mouseClick(Sheet().Button(2), Qt::LeftButton);
  EXPECT_EQ(Sheet().m_PredpriyatiePage.Edit(1227)->text(), "Третий");
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("неверный размер"), std::string::npos);
  // A plan file that cannot be written is reported.
  answer = (dir / "none" / "b.pln").string();
  messages.Clear();
  QTest::mouseClick(Sheet().Button(1), Qt::LeftButton);
  EXPECT_EQ(messages.Texts().size(), 1u);
  // A cancelled dialog does nothing.
  answer.clear();
  messages.Clear();
  QTest::mouseClick(Sheet().Button(1), Qt::LeftButton);
  EXPECT_TRUE(messages.Texts().empty());
  Sheet().hide();
}

// A tube number beyond the page's range, in a plan file opened through the
// sheet's button or in a hand-edited profile, reaches the page, the plan and
// the profile within 0..999999.
TEST_F(PlanFrameTest, AStoredTubeNumberOutsideItsRangeIsTakenWithinIt) {
  // Values are moved to the nearest limit: 2147483647 and 1000000 become 999999, -5 becomes 0, and
  // 999999 itself stays. The largest int is there because adding to it anywhere on the way would
  // overflow.
  struct Case {
    const char* what;
    bool fromFile;  // else the profile before the sheet is shown
    int32_t stored;
    int32_t taken;
  } cases[] = {
      {"file, largest int", true, 2147483647, 999999},
      {"file, one beyond", true, 1000000, 999999},
      {"file, negative", true, -5, 0},
      {"file, at the top", true, 999999, 999999},
      {"profile, largest int", false, 2147483647, 999999},
      {"profile, negative", false, -5, 0},
  };
  const fs::path dir = vz::MapPath("C:\\plans");
  fs::create_directories(dir);
  const std::string path = (dir / "tube.pln").string();
  vz::DisplayHost::SetFileDialogHook([&](bool, const std::string&) { return path; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fromFile) {
      // The record is written to the file directly, past the page and its range check; through the
      // page such a number could not be entered.
      PlanRecord stored = EmptyPlanRecord();
      stored.OborNomTrubi = c.stored;
      std::string error;
      ASSERT_TRUE(WritePlnFile(path, stored, error)) << error;
      Sheet().show();
      QTest::mouseClick(Sheet().Button(2), Qt::LeftButton);
    } else {
      // The profile is changed while the sheet is hidden, because showing the sheet is what loads
      // it.
      vz::AppProfile().WriteInt("PlanConfiguration", "OborNomTrubi", c.stored);
      Sheet().show();
    }
    QApplication::processEvents();
    EXPECT_EQ(Object().Edit(1243)->text().toStdString(), std::to_string(c.taken));
    EXPECT_EQ(Object().m.OborNomTrubi, c.taken);
    Sheet().hide();
    // The plan and the profile must hold the corrected number too, not just the edit; otherwise
    // the stored value would come back at the next start.
    EXPECT_EQ(Sheet().m_Plan.OborNomTrubi, c.taken);
    EXPECT_EQ(ProfileValue("OborNomTrubi"), std::to_string(c.taken));
  }
  // The hook refers to the local path, so it is removed before the test returns.
  vz::DisplayHost::SetFileDialogHook(nullptr);
}

// A digit that makes a tube number beyond 999999 is refused with the
// message of the planning page's range check; the number stays what it was
// and no shorter number is taken in its place.
TEST_F(PlanFrameTest, ATubeNumberBeyondItsRangeIsRefusedWithTheMessage) {
  Sheet().show();
  QApplication::processEvents();
  // Whole message lists are compared with this one-element list, so a second message for the same
  // key press fails as well.
  const std::vector<std::string> refused{"Введите целое число от 0 до 999999."};
  // The toolbar edit and the page's edit feed the same number, so both go through the same steps
  // and must leave the same results.
  for (QLineEdit* edit : {frame->m_pTubeNumberEdit, Object().Edit(1243)}) {
    SCOPED_TRACE(edit->objectName().toStdString());
    edit->setFocus();
    edit->selectAll();
    messages.Clear();
    // Six digits are within the range and must pass silently.
    QTest::keyClicks(edit, "654321");
    QApplication::processEvents();
    // The text after << is evaluated only when the expectation fails, that is when there is a
    // message, so front() is not called on an empty list.
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    // This digit would make 6543217. It is dropped and the six digits before it stay in the edit,
    // the frame and the plan.
    QTest::keyClicks(edit, "7");
    QApplication::processEvents();
    EXPECT_EQ(messages.Texts(), refused);
    EXPECT_EQ(edit->text(), "654321");
    EXPECT_EQ(frame->m_nTubeNumber, 654321);
    EXPECT_EQ(Object().m.OborNomTrubi, 654321);
    // A digit in front of the number, and a longer number pasted in.
    messages.Clear();
    // The same 9 typed in front would make 9654321; the position of the new digit must not matter.
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, "9");
    QApplication::processEvents();
    EXPECT_EQ(messages.Texts(), refused);
    EXPECT_EQ(edit->text(), "654321");
    messages.Clear();
    edit->selectAll();
    // The pasted number is refused as a whole. Cutting it to 123456 would put in a tube number
    // that nobody entered.
    QApplication::clipboard()->setText("12345678");
    edit->paste();
    QApplication::processEvents();
    EXPECT_EQ(messages.Texts(), refused);
    EXPECT_EQ(edit->text(), "654321");
    EXPECT_EQ(frame->m_nTubeNumber, 654321);
    EXPECT_EQ(ProfileValue("OborNomTrubi"), "654321");
  }
  Sheet().hide();
}

// A text with characters that cannot be stored is refused at the moment of confirming, for one
// field on each kind of page. The operator keeps the text and can correct it.
TEST_F(PlanFrameTest, ATextTheCodePageLacksIsRefusedWhenConfirmed) {
  const fs::path dir = vz::MapPath("C:\\plans");
  fs::create_directories(dir);
  const fs::path pln = dir / "texts.pln";
  vz::DisplayHost::SetFileDialogHook([&](bool, const std::string&) { return pln.string(); });
  // The message names the first character that fails. In "Müller Ωμέγα 漢字" that is ü, not Ω. In
  // the last row the number sign, the dash and the opening quotation mark can all be stored, so Ω
  // is the first. The second row has a character of four UTF-8 bytes, which must be shown whole.
  struct Case {
    int tab;
    int edit;
    const char* key;
    const char* typed;
    const char* field;
    const char* first;
  } cases[] = {
      {0, 1248, "Operator", "Müller Ωμέγα 漢字", "Оператор", "ü"},
      {0, 1227, "Predpr", "Завод \xF0\x9F\x98\x80 Ω", "Предприятие", "\xF0\x9F\x98\x80"},
      {1, 1235, "OborNum", "Ст20 漢字", "Марка стали", "漢"},
      {2, 1234, "OborObozn", "ГОСТ № 8732 — «Ωμέγα»", "НД", "Ω"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // A known old value makes it visible when a refused text reaches the profile after all.
    vz::AppProfile().WriteString("PlanConfiguration", c.key, "было");
    Sheet().show();
    Sheet().Tabs()->setCurrentIndex(c.tab);
    // The edits carry object names made of "edit" and the control number, such as edit1248. The
    // search covers the current tab alone, hence the switch of tab above.
    QLineEdit* edit = Sheet().Tabs()->currentWidget()->findChild<QLineEdit*>(QString("edit%1").arg(c.edit));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    edit->insert(QString::fromUtf8(c.typed));
    const std::string refusal = std::string("Текст поля \"") + c.field + "\" содержит символ \"" + c.first +
                                "\", который невозможно сохранить. Исправьте текст.";
    // "OK", "Отмена" and "Сохранить" are refused alike: the sheet stays,
    // the profile and the plan file keep what they held.
    for (int button : {3, 4, 1}) {
      SCOPED_TRACE(button);
      // The file is removed before each button, so one found after the click was written by that
      // click.
      fs::remove(pln);
      messages.Clear();
      QTest::mouseClick(Sheet().Button(button), Qt::LeftButton);
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{refusal});
      EXPECT_TRUE(Sheet().isVisible());
      EXPECT_EQ(ProfileValue(c.key), "было");
      EXPECT_FALSE(fs::exists(pln));
    }
    // Corrected, the text is taken.
    edit->selectAll();
    edit->insert("новое");
    messages.Clear();
    // The same button that was refused before now closes the sheet and stores the text, so a
    // refusal leaves nothing locked.
    QTest::mouseClick(Sheet().Button(3), Qt::LeftButton);
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_FALSE(Sheet().isVisible());
    EXPECT_EQ(ProfileValue(c.key), "новое");
  }
}

// The message must open with the Russian statement and end with the cause. A missing folder is
// worded in Russian; for a folder in the file's place the test expects the system's own text for
// EISDIR.
TEST_F(PlanFrameTest, APlanFileThatCannotBeWrittenSaysWhyInRussian) {
  const fs::path dir = vz::MapPath("C:\\plans");
  fs::create_directories(dir);
  std::string answer;
  vz::DisplayHost::SetFileDialogHook([&](bool, const std::string&) { return answer; });
  struct Case {
    const char* what;
    fs::path path;
    std::string reason;
  } cases[] = {
      {"no such folder", dir / "нет" / "a.pln", "файл или папка не существует"},
      {"a folder in the file's place", dir / "folder.pln", std::strerror(EISDIR)},
  };
  // A folder with the plan file's name exists before the save, so opening it for writing must
  // fail.
  fs::create_directories(dir / "folder.pln");
  Sheet().show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answer = c.path.string();
    messages.Clear();
    QTest::mouseClick(Sheet().Button(1), Qt::LeftButton);
    ASSERT_EQ(messages.Texts().size(), 1u);
    const std::string text = messages.Texts()[0];
    // Only the end of the message is compared with the reason, as the text before it can hold the
    // path.
    EXPECT_EQ(text.substr(text.size() - c.reason.size()), c.reason) << text;
    // A search from the end limited to position 0 finds the text only at the very start, so this
    // means "begins with".
    EXPECT_EQ(text.rfind("Невозможно ", 0), 0u) << text;
  }
  Sheet().hide();
}

// The toolbar's tube edit filters what is typed, and each accepted change goes on at once to the
// frame, the page, the plan and the profile, without a confirming key.
TEST_F(PlanFrameTest, ToolbarTubeEditTakesDigitsOnlyAndFeedsThePlan) {
  QLineEdit* tube = frame->m_pTubeNumberEdit;
  tube->setFocus();
  tube->selectAll();
  Type(tube, "abcЖ-");
  EXPECT_EQ(tube->text(), "1") << "letters and signs are refused";
  // The refused letters left both the old "1" and its selection in place, so the first digit
  // replaces it. The digits after the sixth are dropped, giving 123456; had the "1" stayed in
  // front, the text would be 112345.
  QTest::keyClicks(tube, "12345678901234");
  EXPECT_EQ(tube->text(), "123456");
  EXPECT_EQ(frame->m_nTubeNumber, 123456);
  EXPECT_EQ(Object().m.OborNomTrubi, 123456);
  EXPECT_EQ(Sheet().m_Plan.OborNomTrubi, 123456);
  EXPECT_EQ(ProfileValue("OborNomTrubi"), "123456");
  QLineEdit* control = frame->m_pControlNumberEdit;
  control->selectAll();
  QTest::keyClicks(control, std::string(150, 'k').c_str());
  // The plan's text field keeps 99 characters, so the rest of the 150 typed ones is cut off.
  EXPECT_EQ(PlanText(Sheet().m_Plan.OborNomKontrola), std::string(99, 'k'));
  // A recording's header carries the numbers.
  RecordAndStop();
  EXPECT_EQ(RecordedPlan().OborNomTrubi, 123456);
}

}  // namespace
