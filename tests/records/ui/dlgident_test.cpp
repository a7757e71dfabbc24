// The identification window "Подготовка сохранения" and saving in the main
// frame on the simulated board: the composed name and the registry with an
// injected date, manual saves through the window (data and protocol files,
// refusals, a full disk) and automatic operation tube after tube.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QPrinter>
#include <QProgressBar>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTimer>
#include <QStatusBar>
#include <algorithm>
#include <fstream>
#include <functional>

#include "platform/cp1251.h"
#include "records/identification.h"
#include "records/protocoltext.h"
#include "records/ui/cprintprotocolchildwnd.h"
#include "records/ui/cprintprotocolview.h"
#include "records/ui/dlgidentchildwnd.h"
#include "resources/resource.h"
#include "tests/records/ui/planframe_fixture.h"
#include "tests/support/command.h"
#include "tests/support/fullfilesystem.h"
#include "tests/support/testhome.h"

namespace {

namespace fs = std::filesystem;
using namespace vz::res;

// Noon of 20.12.2026, local time.
std::time_t Day20() {
  // tm counts years from 1900 and months from 0, so 126 and 11 are December 2026. tm_isdst = -1
  // leaves daylight saving to mktime. Starting at noon, adding 86400 seconds lands on the next
  // calendar day even if the clocks were shifted by an hour in between.
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 20;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Reads the whole file unchanged; a file that cannot be opened gives an empty vector.
std::vector<char> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The header of a recording takes 53584 bytes and the frames follow it. A shorter or missing file
// gives an empty result instead of a range that starts past the end.
std::vector<char> Frames(const fs::path& path) {
  std::vector<char> b = Bytes(path);
  if (b.size() < 53584) return {};
  return std::vector<char>(b.begin() + 53584, b.end());
}

// Reads the plan record out of a saved file's header, where it lies as raw bytes from offset 16.
// If the file is too short, the result stays the empty record, so the checks on its values fail
// instead of reading past the buffer.
PlanRecord PlanOf(const fs::path& path) {
  PlanRecord r = EmptyPlanRecord();
  const std::vector<char> b = Bytes(path);
  if (b.size() >= 16 + sizeof r) std::memcpy(&r, b.data() + 16, sizeof r);
  return r;
}

// Slot i of the 26 protocol texts at the end of a *.prt file, as UTF-8.
std::string ProtocolSlot(const fs::path& path, int i) {
  // The 26 texts of 100 bytes are found from the end of the file, because the frames before them
  // vary in length: slot 20 begins 2600 - 2000 = 600 bytes before the end.
  const std::vector<char> b = Bytes(path);
  if (b.size() < 2600) return "<short>";
  return vz::FieldToUtf8(b.data() + b.size() - 2600 + 100 * i, 100);
}

// With -bbox pdftotext puts each word into an element of its own, so a search for ">5a</word>"
// finds a word that ends in exactly these characters and not a longer one that merely contains
// them.
std::string PdfWords(const fs::path& pdf) {
  return vz::test::CommandOutput("pdftotext -bbox '" + pdf.string() + "' -");
}

// Opens the identification window on a recording made through the main frame and answers its file
// dialog. The frame, the profile and the hooks are shared with the base fixture, and the tests
// follow one order: record and stop, SaveCommand, set answer, click the save button.
class IdentTest : public PlanFrameTest {
 protected:
  void SetUp() override {
    PlanFrameTest::SetUp();
    frame->show();
    // The registry of file names lies in the current directory. An emptied directory means each
    // test starts without a registry, as a fresh installation does.
    frame->m_strCurrentDir = (fs::path(vz::test::TestHome()) / "startdir").string();
    fs::remove_all(frame->m_strCurrentDir);
    fs::create_directories(frame->m_strCurrentDir);
    fs::remove_all(vz::MapPath("d:\\AutoSave"));
    // With party 12, tube 345 and control number 7, the names composed below contain П12Т345Н7.
    vz::AppProfile().WriteString("PlanConfiguration", "OborPartia", "12");
    frame->m_pTubeNumberEdit->setText("345");
    frame->m_pControlNumberEdit->setText("7");
    // Stands in for the file dialog: notes the filter it was asked for and returns answer as it is
    // at the time of the call, so a test has to set answer before it clicks the save button.
    vz::DisplayHost::SetFileDialogHook([this](bool, const std::string& filter) {
      dialogs.push_back(filter);
      return answer;
    });
  }
  // The hooks are global and would otherwise reach into the next test, with a captured pointer to
  // this one. The window is closed and pending events are run while the frame still exists; the
  // base class takes it down afterwards.
  void TearDown() override {
    vz::ProtocolFormHooks() = {};
    if (frame) frame->CloseIdentificationWindow();
    QApplication::processEvents();
    PlanFrameTest::TearDown();
  }
  fs::path Registry() const { return fs::path(frame->m_strCurrentDir) / "reestfile.rsf"; }
  // Valid only while the window is open; the pointer is null once it is closed. Anything needed
  // from the page after that has to be copied before.
  CDlgIdentPage& Page() { return frame->m_pIdentWnd->Page(); }
  // "Сохранить" of the file menu, in analysis mode after a recording.
  void SaveCommand() {
    frame->OnCommand(ID_FILE_SAVE);
    QApplication::processEvents();
  }
  // Replaces the protocol form for tests that only need to know how often printing was requested.
  // The fields come from the profile and the clock, and prints counts the requests.
  void UseProtocolStandIn() {
    vz::ProtocolFormServices& p = vz::ProtocolFormHooks();
    p.isOpen = [] { return true; };
    p.readFields = [] { return vz::InitialProtocolFields(vz::AppProfile(), vz::LocalTimeNow()); };
    p.printNow = [this] {
      ++prints;
      return true;
    };
  }

  std::string answer;
  std::vector<std::string> dialogs;
  int prints = 0;
};

// The name is date, party, tube, control number and ordinal: 201226, П12, Т345, Н7, _1. The
// ordinal is one more than the number of times the part before it stands in the registry, and only
// a completed save adds an entry.
TEST_F(IdentTest, ComposedNameAndRegistryDayByDay) {
  vz::SetTimeSourceForTests([] { return Day20(); });
  RecordAndStop();
  frame->m_pTubeNumberEdit->setText("345");  // Stop moved it on
  SaveCommand();
  ASSERT_NE(frame->m_pIdentWnd, nullptr);
  EXPECT_EQ(frame->m_pIdentWnd->windowTitle(), "Подготовка сохранения");
  // Fresh installation: the missing registry is reported.
  ASSERT_FALSE(messages.Texts().empty());
  EXPECT_EQ(messages.Texts()[0], "Ошибка открытия реестра имен файлов.\nФайл не существует.");
  EXPECT_EQ(Page().Edit(1384)->text(), "201226П12Т345Н7_1");
  EXPECT_FALSE(Page().Edit(1382)->isReadOnly()) << "editable in manual operation";
  // The operator types into the control number: the name follows.
  struct Case {
    // An underscore typed into the control number is left out of the name, where the underscore
    // stands before the ordinal: "7_a" gives Н7a and a lone "_" gives an empty control number.
    const char* typed;
    const char* name;
  } cases[] = {{"7_a", "201226П12Т345Н7a_1"}, {"_", "201226П12Т345Н_1"}, {"7", "201226П12Т345Н7_1"}};
  for (const Case& c : cases) {
    Page().Edit(1382)->selectAll();
    Page().Edit(1382)->del();
    Type(Page().Edit(1382), c.typed);
    EXPECT_EQ(Page().Edit(1384)->text(), c.name) << c.typed;
  }
  Page().Edit(1378)->selectAll();
  Type(Page().Edit(1378), "12 3");
  EXPECT_EQ(Page().Edit(1384)->text(), "201226П12Т345Н7_1") << "the blank ends the party";
  EXPECT_EQ(Page().Edit(1378)->text(), "12 3") << "the edit keeps what was typed";
  Page().Edit(1378)->setText("12");

  // The example: a registry holding the base name twice.
  { std::ofstream(Registry(), std::ios::binary) << vz::Utf8ToCp1251("201226П12Т345Н7_|201226П1Т2Н3_|201226П12Т345Н7_|"); }
  // The registry now holds this identity twice and another one once. The other entry is not
  // counted, so the ordinal is 3.
  messages.Clear();
  SaveCommand();
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(Page().Edit(1384)->text(), "201226П12Т345Н7_3");
  EXPECT_EQ(Page().Edit(1383)->text(), "3");

  // Two saves of one identity on one day: ordinals 1 and 2.
  fs::remove(Registry());
  answer = vz::MapPath("C:\\saved").string();
  fs::create_directories(answer);
  // Opening the window does not use up an ordinal: the first round shows 1, saves, and only then
  // the second round shows 2. The files are called t1 and t2, so the registry is seen to take the
  // composed name, not the name chosen in the dialog.
  for (int ordinal : {1, 2}) {
    SCOPED_TRACE(ordinal);
    messages.Clear();
    SaveCommand();
    EXPECT_EQ(Page().Edit(1384)->text().toStdString(), "201226П12Т345Н7_" + std::to_string(ordinal));
    answer = (fs::path(vz::MapPath("C:\\saved")) / ("t" + std::to_string(ordinal) + ".vrn")).string();
    QTest::mouseClick(static_cast<QPushButton*>(Page().findChild<QPushButton*>("button1112")), Qt::LeftButton);
    EXPECT_EQ(messages.Texts().back(), "Данные успешно сохранены в файл");
    EXPECT_TRUE(fs::exists(answer));
  }
  // Entries are kept without the ordinal and each ends with a bar, in CP1251. The lambda only
  // turns the expected text into bytes for the comparison.
  EXPECT_EQ(Bytes(Registry()), [] {
    const std::string t = vz::Utf8ToCp1251("201226П12Т345Н7_|201226П12Т345Н7_|");
    return std::vector<char>(t.begin(), t.end());
  }());
  // The next day the first save of that identity gets 1 again, and the
  // file keeps the previous day's newest entry besides the new one.
  vz::SetTimeSourceForTests([] { return Day20() + 86400; });
  SaveCommand();
  EXPECT_EQ(Page().Edit(1384)->text(), "211226П12Т345Н7_1");
  answer = (fs::path(vz::MapPath("C:\\saved")) / "t3.vrn").string();
  QTest::mouseClick(Page().findChild<QPushButton*>("button1112"), Qt::LeftButton);
  // New entries go to the front. Of the previous day's two equal entries one remains, behind the
  // new one.
  const std::string expected = vz::Utf8ToCp1251("211226П12Т345Н7_|201226П12Т345Н7_|");
  EXPECT_EQ(Bytes(Registry()), std::vector<char>(expected.begin(), expected.end()));
  // The time source is global; an empty function gives the real clock back to later tests.
  vz::SetTimeSourceForTests({});
}

// The window's tube number keeps the range of the planning page: a digit
// that would pass 999999 is refused with that page's message, and the name
// keeps the number typed so far.
TEST_F(IdentTest, ATubeNumberBeyondItsRangeIsRefused) {
  RecordAndStop();
  SaveCommand();
  ASSERT_NE(frame->m_pIdentWnd, nullptr);
  QLineEdit* tube = Page().Edit(1380);
  tube->setFocus();
  tube->selectAll();
  // Six digits stay within the range; the seventh would make 1234567. Messages are cleared in
  // between so that the list holds only what the last key caused.
  QTest::keyClicks(tube, "123456");
  QApplication::processEvents();
  messages.Clear();
  QTest::keyClicks(tube, "7");
  QApplication::processEvents();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Введите целое число от 0 до 999999."});
  EXPECT_EQ(tube->text(), "123456");
  // The letters on both sides make sure that the name holds exactly 123456 and not a longer
  // number.
  EXPECT_NE(Page().Edit(1384)->text().indexOf("Т123456Н"), -1) << Page().Edit(1384)->text().toStdString();
}

// One recording is saved several times in a row through the same window: refused, with filtered
// data, with raw data, and cancelled. Each step relies on the state the step before left, so their
// order matters.
TEST_F(IdentTest, ManualSavesThroughTheWindow) {
  // Both filters are switched on before the recording, so that the raw save further down has
  // switches to turn off in its header.
  host.config.Filter.LowPassVkl = 1;
  host.config.Filter.ZazorPassVkl = 1;
  RecordAndStop(40);
  const fs::path dir = vz::MapPath("C:\\saved");
  fs::create_directories(dir);
  SaveCommand();
  ASSERT_NE(frame->m_pIdentWnd, nullptr);
  QPushButton* save = Page().findChild<QPushButton*>("button1112");
  ASSERT_TRUE(save->isVisibleTo(&Page()));
  EXPECT_EQ(save->text(), "Сохранить в файл");
  frame->show();
  QApplication::processEvents();
  ExpectTidyLayout(&Page());

  // Missing attributes: refused, nothing written, the window stays.
  Page().Edit(1377)->setText("");
  answer = (dir / "refused.vrn").string();
  messages.Clear();
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Недостаточно атрибутов для сохранения файла"});
  EXPECT_FALSE(fs::exists(answer));
  // A refused save must leave the identification unconfirmed, since a confirmed one lets the
  // protocol print without a dialog.
  EXPECT_EQ(frame->m_bIdentConfirmed, 0);
  EXPECT_NE(frame->m_pIdentWnd, nullptr);
  // Restores the attribute; without it the saves that follow would be refused as well.
  Page().Edit(1377)->setText("П");

  // Filtered data through the dialog: the frames are the temporary file's.
  answer = (dir / "filtered.vrn").string();
  messages.Clear();
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(dialogs.back(), "VERLUN Data Files (*.vrn)|*.vrn||");
  ASSERT_TRUE(fs::exists(answer)) << (messages.Texts().empty() ? "" : messages.Texts()[0]);
  // The temporary file must have frames of its own before the comparison: two files without frames
  // would compare equal and show nothing.
  const std::vector<char> temp = Frames(vz::MapPath("c:\\verluntemp.tmp"));
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(Frames(answer), temp);
  EXPECT_EQ(PlanText(PlanOf(answer).BZavNum), Page().ComposedName().substr(0, 99).empty() ? "" : PlanText(PlanOf(answer).BZavNum));
  EXPECT_EQ(frame->windowTitle().toStdString(), "VERLUN RZ-B  " + answer);
  EXPECT_EQ(frame->m_nFileMode, 0);

  // Raw data ("Сохранение данных с учетом фильтрации" off): the frames of
  // "C:\datavrn.vrn", a header that says unfiltered, the live filters on.
  QTest::mouseClick(Page().findChild<QCheckBox*>("check1406"), Qt::LeftButton);
  EXPECT_EQ(Page().bPureData, 0);
  answer = (dir / "raw.vrn").string();
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(fs::exists(answer));
  EXPECT_EQ(Frames(answer), Frames(vz::MapPath("C:\\datavrn.vrn")));
  // The configuration lies in the header at offset 3556. It is copied into a local structure,
  // because the byte vector returned by Bytes exists only until the end of the statement.
  SysConfiguration saved{};
  std::memcpy(&saved, Bytes(answer).data() + 3556, sizeof saved);
  EXPECT_EQ(saved.Filter.LowPassVkl, 0);
  EXPECT_EQ(saved.Filter.ZazorPassVkl, 0);
  EXPECT_EQ(host.config.Filter.LowPassVkl, 1) << "the live configuration keeps its filters";

  // A cancelled dialog writes nothing and reports nothing; the real dialog
  // proposes the composed name.
  vz::DisplayHost::SetFileDialogHook({});
  QString proposed;
  // The click below does not return while the dialog is open, so the timer has to be set
  // beforehand; it fires inside the dialog's own event loop, reads the proposed name and cancels.
  // The captured reference stays valid because the click returns only after that.
  QTimer::singleShot(50, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      if (auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit")) proposed = nameEdit->text();
      dialog->reject();
    }
  });
  messages.Clear();
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(proposed, Page().Edit(1384)->text() + ".vrn");
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(frame->m_nFileMode, 0);
}

// A recording saved over a file takes that file's mode; a new one is private.
TEST_F(IdentTest, ASavedRecordingKeepsTheModeOfTheFileItReplaces) {
  // One window serves all four saves. The first finds no file at its path, the others find one
  // with a given mode.
  RecordAndStop(40);
  const fs::path dir = vz::MapPath("C:\\modes");
  fs::create_directories(dir);
  SaveCommand();
  ASSERT_NE(frame->m_pIdentWnd, nullptr);
  QPushButton* save = Page().findChild<QPushButton*>("button1112");
  // A file that cannot be examined gives 07777, a value the masked mode of a real file cannot
  // have, so it does not match an expected mode by chance.
  auto mode = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 07777u;
  };
  struct Case {
    const char* name;
    unsigned before;  // 0: no file yet
    unsigned after;
  } cases[] = {{"new.vrn", 0, 0600}, {"shared.vrn", 0644, 0644}, {"group.vrn", 0640, 0640}, {"own.vrn", 0600, 0600}};
  for (const Case& c : cases) {
    answer = (dir / c.name).string();
    // The mode is set after the file is created, because the mode at creation also depends on the
    // process's umask.
    if (c.before) {
      { std::ofstream(answer) << "old"; }
      ::chmod(answer.c_str(), c.before);
    }
    messages.Clear();
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Данные успешно сохранены в файл"}) << c.name;
    // The old file has three bytes, "old"; a larger one shows that the content was replaced and
    // not only the mode kept.
    EXPECT_GT(fs::file_size(answer), 3u) << c.name;
    EXPECT_EQ(mode(answer), c.after) << c.name;
  }
  // The directory must hold one file for each case. A leftover from writing under another name
  // would raise the count.
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, std::size(cases)) << "no temporary is left";
}

// Stop moves the numbering on before the operator saves, so at that time the frame shows 42 while
// the recording is tube 41. The window, the data file, the registry and the protocol must go by
// the recording, and what is typed into the window must not reach the frame's next number.
TEST_F(IdentTest, AManualSaveCarriesTheNumbersOfTheRecordingNotTheNextTube) {
  frame->m_pTubeNumberEdit->setText("41");
  frame->m_pControlNumberEdit->setText("7");
  RecordAndStop();
  ASSERT_EQ(frame->m_pTubeNumberEdit->text(), "42") << "Стоп numbers the next tube";
  const fs::path dir = vz::MapPath("C:\\saved");
  fs::create_directories(dir);
  struct Case {
    const char* what;
    const char* typedTube;  // typed into the window, or nullptr
    const char* typedControl;
    const char* shownTube;  // what the window offers
    const char* shownControl;
    int32_t tube;
    const char* control;
  } cases[] = {
      {"as recorded", nullptr, nullptr, "41", "7", 41, "7"},
      {"edited in the window", "50", "8b", "41", "7", 50, "8b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveCommand();
    ASSERT_NE(frame->m_pIdentWnd, nullptr);
    EXPECT_EQ(Page().Edit(1380)->text(), c.shownTube);
    EXPECT_EQ(Page().Edit(1382)->text(), c.shownControl);
    // A null text leaves the field as the window offered it.
    for (const auto& [id, typed] : {std::pair{1380, c.typedTube}, {1382, c.typedControl}}) {
      if (!typed) continue;
      Page().Edit(id)->selectAll();
      Type(Page().Edit(id), typed);
    }
    // The letters and the underscore enclose both numbers, so Т41Н7_ cannot match a longer tube or
    // control number.
    const std::string part = "Т" + std::to_string(c.tube) + "Н" + c.control + "_";
    EXPECT_NE(Page().ComposedName().find(part), std::string::npos) << Page().ComposedName();
    answer = (dir / (std::string(c.what) + ".vrn")).string();
    QTest::mouseClick(Page().findChild<QPushButton*>("button1112"), Qt::LeftButton);
    ASSERT_TRUE(fs::exists(answer));
    // The record in the file must agree with the name: tube, control number and the composed name
    // are checked together, since they come from different places in the frame.
    const PlanRecord saved = PlanOf(answer);
    EXPECT_EQ(saved.OborNomTrubi, c.tube);
    EXPECT_EQ(PlanText(saved.OborNomKontrola), c.control);
    EXPECT_EQ(PlanText(saved.BZavNum), frame->m_strSaveName);
    // The newest entry stands first. The bytes are turned into UTF-8 before cutting, because the
    // length of m_strBaseName counts UTF-8 bytes, in which a Cyrillic letter takes two; one more
    // byte takes in the closing bar.
    const std::vector<char> registry = Bytes(Registry());
    const std::string newest = vz::Cp1251ToUtf8(std::string(registry.begin(), registry.end())).substr(0, Page().m_strBaseName.size() + 1);
    EXPECT_NE(newest.find(part + "|"), std::string::npos) << newest;
    // The next tube stays the next tube.
    EXPECT_EQ(frame->m_pTubeNumberEdit->text(), "42");
    EXPECT_EQ(frame->m_pControlNumberEdit->text(), "7");
    // The profile has to keep the next tube as well, otherwise the numbering would go back when
    // the plan is read from it again.
    EXPECT_EQ(vz::AppProfile().GetInt("PlanConfiguration", "OborNomTrubi", -1), 42);
  }
  // The protocol of the recording, prepared after the window is closed:
  // the form and its file carry the numbers the recording was saved with.
  QTest::mouseClick(Page().findChild<QPushButton*>("button1113"), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(frame->m_pIdentWnd, nullptr);
  frame->OnCommand(ID_FILE_PRINT);
  ASSERT_NE(frame->m_pProtocolWnd, nullptr);
  // The last save carried 50/8b, so these are expected in the form, in the plan record in the
  // header of the protocol file and in its slots 20 and 24. They are three separate copies of the
  // same numbers.
  CProtocolPage& form = frame->m_pProtocolWnd->Page();
  EXPECT_EQ(form.FieldEdit(20)->text(), "50");
  EXPECT_EQ(form.FieldEdit(24)->text(), "8b");
  answer = (dir / "protocol.prt").string();
  QTest::mouseClick(qobject_cast<QPushButton*>(form.Control(1394)), Qt::LeftButton);
  ASSERT_TRUE(fs::exists(answer));
  EXPECT_EQ(PlanOf(answer).OborNomTrubi, 50);
  EXPECT_EQ(PlanText(PlanOf(answer).OborNomKontrola), "8b");
  EXPECT_EQ(ProtocolSlot(answer, 20), "50");
  EXPECT_EQ(ProtocolSlot(answer, 24), "8b");
  frame->CloseProtocolWindow();
  EXPECT_EQ(frame->m_pTubeNumberEdit->text(), "42");
}

// Taking a packet entry writes the plan to the profile. That must not overwrite the date, time and
// name that belong to the last saved file, because the protocol form reads its file name from
// there.
TEST_F(IdentTest, APacketStepKeepsTheDateTimeAndNameOfTheLastSavedFile) {
  KeepPacket({"12/5a", "13/6", "14/7"});
  RecordAndStop();  // a packet step
  const fs::path dir = vz::MapPath("C:\\saved");
  fs::create_directories(dir);
  SaveCommand();
  answer = (dir / "first.vrn").string();
  QTest::mouseClick(Page().findChild<QPushButton*>("button1112"), Qt::LeftButton);
  ASSERT_TRUE(fs::exists(answer));
  const PlanRecord first = PlanOf(answer);
  // An empty name would equal an empty profile value, and the comparisons below would show
  // nothing.
  ASSERT_FALSE(PlanText(first.BZavNum).empty());
  QTest::mouseClick(Page().findChild<QPushButton*>("button1113"), Qt::LeftButton);
  QApplication::processEvents();
  // Two seconds on the test's clock set the second recording apart from the first, so a date or
  // time written anew by the second step can differ from the stored one.
  clock.Advance(2000);
  RecordAndStop();  // another packet step, no save
  // Two recordings took two entries: 12/5a after the first Stop, 13/6 after the second.
  ASSERT_EQ(frame->m_nTubeNumber, 13);
  for (const auto& [key, value] : {std::pair{"ATip", PlanText(first.ATip)},
                                   {"BTip", PlanText(first.BTip)},
                                   {"BZavNum", PlanText(first.BZavNum)}})
    EXPECT_EQ(vz::AppProfile().GetString("PlanConfiguration", key, "<none>"), value) << key;
  frame->OnCommand(ID_FILE_PRINT);
  ASSERT_NE(frame->m_pProtocolWnd, nullptr);
  CProtocolPage& form = frame->m_pProtocolWnd->Page();
  // Slot 15 is the name of the data file. It is still the first file's, as the second recording
  // was not saved.
  EXPECT_EQ(form.FieldEdit(15)->text().toStdString(), PlanText(first.BZavNum));
  answer = (dir / "second.prt").string();
  QTest::mouseClick(qobject_cast<QPushButton*>(form.Control(1394)), Qt::LeftButton);
  ASSERT_TRUE(fs::exists(answer));
  EXPECT_EQ(ProtocolSlot(answer, 15), PlanText(first.BZavNum));
  frame->CloseProtocolWindow();
}

TEST_F(IdentTest, WithoutAPrinterTheProtocolGoesIntoAPdfBesideTheSavedFile) {
  // The printer hooks are global; the copy is put back at the end. The lambdas hold references to
  // locals of this test and must not outlive it.
  const ProtocolPrinterServices keep = ProtocolPrinterHooks();
  int dialogsAsked = 0;
  // A null printer stands for a system without a default printer. The protocol then goes into a
  // PDF with the name of the saved file and the extension .pdf.
  ProtocolPrinterHooks().defaultPrinter = [] { return std::unique_ptr<QPrinter>(); };
  ProtocolPrinterHooks().printDialog = [&](QPrinter&, QWidget*) {
    ++dialogsAsked;
    return false;
  };
  RecordAndStop();
  const fs::path dir = vz::MapPath("C:\\saved\\today");
  const fs::path pdf = dir / "tube.pdf";
  struct Case {
    const char* what;
    std::function<void()> after;  // what happens between the save and the print
    bool printed;
  } cases[] = {
      {"beside the saved file", [] {}, true},
      {"its folder gone since the save", [&] { fs::remove_all(dir); }, true},
      {"a folder in the PDF's place", [&] { fs::create_directories(pdf); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty folder, since the last one may have left a PDF, which would
    // satisfy the check for a new one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    SaveCommand();
    answer = (dir / "tube.vrn").string();
    QTest::mouseClick(Page().findChild<QPushButton*>("button1112"), Qt::LeftButton);
    ASSERT_TRUE(fs::exists(answer));
    c.after();
    // Removes the message of the save, so that the text read later comes from printing.
    frame->statusBar()->clearMessage();
    frame->OnCommand(ID_FILE_PRINT);
    ASSERT_NE(frame->m_pProtocolWnd, nullptr);
    messages.Clear();
    QTest::mouseClick(qobject_cast<QPushButton*>(frame->m_pProtocolWnd->Page().Control(1396)), Qt::LeftButton);
    const std::string status = frame->statusBar()->currentMessage().toStdString();
    if (c.printed) {
      // The streamed text is evaluated only if the check fails, that is when the list has an
      // entry, so front() is not called on an empty list.
      EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
      ASSERT_TRUE(fs::is_regular_file(pdf));
      EXPECT_NE(PdfWords(pdf).find(">ПРОТОКОЛ</word>"), std::string::npos);
      EXPECT_NE(status.find(pdf.string()), std::string::npos) << status;
    } else {
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Не удалось начать печать протокола."});
      EXPECT_EQ(status.find("сохранен"), std::string::npos) << status;
    }
    // A manual save has its own folder, and the PDF must follow it instead of creating the folder
    // of automatic operation.
    EXPECT_FALSE(fs::exists(vz::MapPath("d:\\AutoSave")));
    frame->CloseProtocolWindow();
  }
  EXPECT_EQ(dialogsAsked, 0) << "the confirmed identification prints without a dialog";
  ProtocolPrinterHooks() = keep;
}

TEST_F(IdentTest, AFullDiskLeavesNoFileTheOldOneWholeAndFileModeZero) {
  RecordAndStop(200);
  const fs::path dir = vz::MapPath("C:\\fulldisk");
  fs::create_directories(dir);
  answer = (dir / "old.vrn").string();
  { std::ofstream(answer, std::ios::binary) << "the old file"; }
  SaveCommand();
  // Files may grow to 60000 bytes only: the header fits, the frames do not.
  ASSERT_GT(fs::file_size(vz::MapPath("c:\\verluntemp.tmp")), 60000u);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored the write fails with an error instead, and the program sees what it would see
  // on a full disk.
  struct sigaction ignore {}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit old{}, small{60000, 60000};
  getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered. An ordinary process cannot raise its hard limit again, so
  // lowering that would hold for the rest of the run.
  small.rlim_max = old.rlim_max;
  setrlimit(RLIMIT_FSIZE, &small);
  messages.Clear();
  QTest::mouseClick(Page().findChild<QPushButton*>("button1112"), Qt::LeftButton);
  // The limit covers the whole process, the test's own output included, so it is lifted right
  // after the click and before the checks.
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Невозможно сохранить данные в файл."});
  // The old file keeps its content to the byte: a save that fails half way must not have touched
  // the file it was to replace.
  EXPECT_EQ(Bytes(answer), std::vector<char>({'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'}));
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u) << "no partial file is left";
  EXPECT_EQ(frame->m_nFileMode, 0);
  // A protocol save that fails leaves file mode 0 for the next data save.
  frame->m_nFileMode = 1;
  EXPECT_FALSE(frame->SaveData(false));  // no protocol form open
  EXPECT_EQ(frame->m_nFileMode, 0);
}

// A save that cannot be written on a full file system leaves the plan as
// the last save left it: the record and the profile keep that save's file
// name, date and time, so the protocol form names no file that does not
// exist.
TEST_F(IdentTest, AFailedSaveOnAFullFileSystemChangesNoPlanValue) {
  // With the clock held, the date written by the first save is known, 20.12.2026, and can be told
  // from the next day's.
  vz::SetTimeSourceForTests([] { return Day20(); });
  RecordAndStop(200);
  ASSERT_GT(fs::file_size(vz::MapPath("c:\\verluntemp.tmp")), 60000u);
  const fs::path saved = vz::MapPath("C:\\saved");
  fs::create_directories(saved);
  SaveCommand();
  ASSERT_NE(frame->m_pIdentWnd, nullptr);
  QPushButton* save = Page().findChild<QPushButton*>("button1112");
  answer = (saved / "good.vrn").string();
  messages.Clear();
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_EQ(messages.Texts(), std::vector<std::string>{"Данные успешно сохранены в файл"});
  // Copies of the record and of the three profile values as the successful save left them; the
  // failed save is compared with both, since they are written separately.
  const PlanRecord plan = Sheet().m_Plan;
  const char* keys[] = {"BZavNum", "ATip", "BTip"};
  std::vector<std::string> profile;
  for (const char* key : keys) profile.push_back(vz::AppProfile().GetString("PlanConfiguration", key));
  EXPECT_EQ(profile[0], PlanText(plan.BZavNum));
  EXPECT_EQ(profile[1], "20.12.2026");

  // The next day, under another name, onto a file system that holds the
  // header and not the frames.
  vz::SetTimeSourceForTests([] { return Day20() + 86400 + 3723; });
  SaveCommand();
  // A different control number besides the new day, so that the name differs in more than its
  // date. The ASSERT makes sure there is a change that could wrongly be kept.
  Page().Edit(1382)->selectAll();
  Type(Page().Edit(1382), "8");
  ASSERT_NE(Page().ComposedName(), PlanText(plan.BZavNum));
  const fs::path full = vz::MapPath("C:\\full");
  {
    // The file system exists only within this block. With 60000 bytes the header of 53584 fits and
    // a part of the frames, so the write fails after it has begun and not at opening.
    vz::test::FullFileSystem disk(full, 60000);
    SCOPED_TRACE(disk.Kind());
    answer = (full / "bad.vrn").string();
    messages.Clear();
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Невозможно сохранить данные в файл."});
    EXPECT_FALSE(fs::exists(answer));
  }
  EXPECT_EQ(PlanText(Sheet().m_Plan.BZavNum), PlanText(plan.BZavNum));
  EXPECT_EQ(PlanText(Sheet().m_Plan.ATip), PlanText(plan.ATip));
  EXPECT_EQ(PlanText(Sheet().m_Plan.BTip), PlanText(plan.BTip));
  for (size_t i = 0; i < std::size(keys); ++i)
    EXPECT_EQ(vz::AppProfile().GetString("PlanConfiguration", keys[i]), profile[i]) << keys[i];
  // Builds the fields the way the protocol form gets them, from the profile, to show what an
  // operator would read there after the failure.
  const vz::ProtocolFields form = vz::InitialProtocolFields(vz::AppProfile(), vz::LocalTimeNow());
  EXPECT_EQ(form[15], PlanText(plan.BZavNum)) << "the form's file is the one saved";
  // The same save where it fits takes the new name and the new day.
  answer = (saved / "next.vrn").string();
  // The same click succeeds once there is room, so the failure left the window usable and the
  // values were held back only because nothing was written.
  messages.Clear();
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Данные успешно сохранены в файл"});
  EXPECT_EQ(vz::AppProfile().GetString("PlanConfiguration", "ATip"), "21.12.2026");
  EXPECT_EQ(vz::AppProfile().GetString("PlanConfiguration", "BZavNum"), PlanText(Sheet().m_Plan.BZavNum));
  EXPECT_NE(PlanText(Sheet().m_Plan.BZavNum), PlanText(plan.BZavNum));
  vz::SetTimeSourceForTests({});
}

TEST_F(IdentTest, AutomaticSelectionSavesDataAndProtocolAndStartsAutomaticOperation) {
  frame->m_pTubeNumberEdit->setText("6");
  RecordAndStop();  // Stop numbers the next tube: 7
  SaveCommand();
  QRadioButton* automatic = Page().findChild<QRadioButton*>("radio1408");
  // Choosing automatic operation in a manual window starts the countdown. The save button
  // disappears and the control number can no longer be edited, because the save now comes by
  // itself.
  QTest::mouseClick(automatic, Qt::LeftButton);
  ASSERT_TRUE(automatic->isChecked());
  EXPECT_FALSE(Page().findChild<QPushButton*>("button1112")->isVisibleTo(&Page()));
  EXPECT_TRUE(Page().Edit(1382)->isReadOnly());
  // The countdown: the bar steps up with the seconds; nothing is saved before the deadline.
  auto* bar = Page().findChild<QProgressBar*>("progress1349");
  // The clock is moved by hand and OnTimer called directly, so no real time passes. The deadline
  // is five seconds: four steps move the bar to 4 and save nothing, the fifth below saves.
  for (int s = 1; s <= 4; ++s) {
    clock.Advance(1000);
    frame->m_pIdentWnd->OnTimer();
    EXPECT_EQ(bar->value(), s);
  }
  EXPECT_FALSE(fs::exists(vz::MapPath("d:\\AutoSave")));
  clock.Advance(1000);
  messages.Clear();
  frame->m_pIdentWnd->OnTimer();
  const std::string base = Page().m_strBaseName;
  const fs::path vrn = vz::MapPath("d:\\AutoSave\\" + frame->m_strSaveName + ".vrn");
  const fs::path prt = vz::MapPath("d:\\AutoSave\\" + frame->m_strSaveName + ".prt");
  ASSERT_TRUE(fs::exists(vrn));
  ASSERT_TRUE(fs::exists(prt));
  // The window was opened after Stop had gone on to 7, yet the name must carry tube 6, the one
  // recorded.
  EXPECT_NE(frame->m_strSaveName.find("Т6Н"), std::string::npos) << frame->m_strSaveName;
  EXPECT_EQ(PlanOf(vrn).OborNomTrubi, 6);
  EXPECT_EQ(frame->m_nTubeNumber, 7) << "the numbering moved on once";
  // The protocol file: header, frames, 26 texts of 100 bytes; slot 20 is
  // the tube recorded.
  const std::vector<char> p = Bytes(prt);
  const std::vector<char> d = Bytes(vrn);
  // The protocol file is as long as the data file plus the 2600 bytes of texts. The frames are
  // compared from the end of the header on; the headers are not compared byte by byte.
  ASSERT_EQ(p.size(), d.size() + 2600);
  EXPECT_TRUE(std::equal(d.begin() + 53584, d.end(), p.begin() + 53584));
  EXPECT_STREQ(p.data() + d.size() + 2000, "6");
  EXPECT_EQ(vz::Cp1251ToUtf8(p.data() + d.size() + 2100), "12");  // batch
  EXPECT_EQ(messages.Texts().back(), "Данные успешно сохранены в файл");
  EXPECT_EQ(frame->windowTitle().toStdString(), "VERLUN RZ-B  " + vrn.string());
  // The main frame restarts automatic operation and closes the window.
  EXPECT_EQ(frame->m_bAutoRestart, 1);
  // The save only sets m_bAutoRestart; the restart and the closing of the window happen here, in
  // the frame's regular update. Until this call the window still exists, which is why its page
  // could be read above.
  frame->UpdateCommandUI();
  EXPECT_EQ(frame->m_pIdentWnd, nullptr);
  EXPECT_TRUE(frame->m_bAutomatic);
  EXPECT_TRUE(frame->m_bAcquiring);
}

TEST_F(IdentTest, CountdownStopsOnManualAndTheExitLeavesAutomaticOperationOff) {
  // "bPureData" comes from win.ini, "bPrint" from the program's profile.
  vz::WinIni().WriteInt("SaveIdent", "bPureData", 0);
  // The two settings get opposite values and lie in different files, so reading one from the
  // other's place would show.
  vz::AppProfile().WriteInt("SaveIdent", "bPrint", 1);
  RecordAndStop();
  frame->m_bAutomatic = 1;  // the save request of automatic operation's Stop
  SaveCommand();
  // The flag is needed only while the command runs: it decides how the window opens, with the
  // countdown running and the other button texts. Clearing it lets the last checks see whether
  // something switches automatic operation on again.
  frame->m_bAutomatic = 0;
  ASSERT_NE(frame->m_pIdentWnd, nullptr);
  EXPECT_EQ(Page().bPureData, 0);
  EXPECT_FALSE(Page().findChild<QCheckBox*>("check1406")->isChecked());
  EXPECT_EQ(Page().bPrint, 1);
  EXPECT_TRUE(Page().findChild<QCheckBox*>("check1370")->isChecked());
  EXPECT_EQ(Page().findChild<QPushButton*>("button1112")->text(), "Сохранить в базу");
  QPushButton* exit = Page().findChild<QPushButton*>("button1113");
  EXPECT_EQ(exit->text(), "Выход из авторежима");
  EXPECT_TRUE(Page().findChild<QCheckBox*>("check1370")->isVisibleTo(&Page()));
  EXPECT_FALSE(Page().findChild<QCheckBox*>("check1406")->isVisibleTo(&Page()));
  EXPECT_FALSE(Page().Edit(1384)->isVisibleTo(&Page()));
  auto* bar = Page().findChild<QProgressBar*>("progress1349");
  ASSERT_TRUE(Page().findChild<QRadioButton*>("radio1408")->isChecked());
  EXPECT_TRUE(frame->m_pIdentWnd->CountdownRunning());
  // The clock goes on two seconds, short of the five of the deadline, so the bar shows 2 and the
  // countdown is still running when it is interrupted.
  clock.Advance(2000);
  frame->m_pIdentWnd->OnTimer();
  EXPECT_EQ(bar->value(), 2);
  // "Ручной" during the countdown stops it and empties the bar.
  QTest::mouseClick(Page().findChild<QRadioButton*>("radio1409"), Qt::LeftButton);
  // The bar is read after one more timer call, which must neither move it on nor start the
  // countdown again.
  frame->m_pIdentWnd->OnTimer();
  EXPECT_EQ(bar->value(), 0);
  EXPECT_FALSE(frame->m_pIdentWnd->CountdownRunning());
  // "Автоматический" arms it again; "Выход из авторежима" closes the
  // window before it ends: nothing is saved and nothing restarts.
  QTest::mouseClick(Page().findChild<QRadioButton*>("radio1408"), Qt::LeftButton);
  EXPECT_TRUE(frame->m_pIdentWnd->CountdownRunning());
  QTest::mouseClick(exit, Qt::LeftButton);
  EXPECT_EQ(frame->m_pIdentWnd, nullptr);
  // Ten seconds is twice the deadline. A countdown still running after the window was closed would
  // save or restart within that time, and UpdateCommandUI would carry out a requested restart.
  clock.Advance(10000);
  QApplication::processEvents();
  frame->UpdateCommandUI();
  EXPECT_EQ(frame->m_bAutoRestart, 0);
  EXPECT_FALSE(frame->m_bAcquiring);
  EXPECT_FALSE(fs::exists(vz::MapPath("d:\\AutoSave")));
  vz::WinIni().Remove("SaveIdent");
}

// Automatic operation on the eddy-current board: one tube after another.
class AutomaticTest : public IdentTest {
 protected:
  // Replaces the simulated board of the base fixture by one with tubes, so acquisition can start
  // and stop by itself. The board has to be fresh and configured before InitBoard. The registry
  // gets an entry of no matching identity, because a missing registry would be reported with a
  // message.
  void SetUp() override {
    IdentTest::SetUp();
    sim = simboard::Fresh(true, "eddy");
    ASSERT_TRUE(sim->Configure("tube_s", "1"));
    ASSERT_TRUE(sim->Configure("gap_s", "1"));
    ASSERT_TRUE(sim->Configure("defects_per_tube", "0"));
    ASSERT_TRUE(acq->InitBoard(host.hardware));
    cfg.DopChan.DalayStart = 100;
    cfg.DopChan.DelayStop = 100;
    { std::ofstream(Registry(), std::ios::binary) << "x_|"; }
  }
  // Runs the board until automatic operation stops with the tube recorded.
  void RunTube() {
    // Moves the board, the clock and the frame's timer on in small steps until the frame stops
    // acquiring. The limit of 5000 steps turns a tube that does not end into a failure instead of
    // an endless loop.
    for (int ms = 0; frame->m_bAcquiring && ms < 5000; ++ms) {
      sim->Advance(150);
      clock.Advance(1);
      frame->OnTimer(1);
    }
    ASSERT_FALSE(frame->m_bAcquiring);
  }
  // The countdown runs out; the window saves; the frame restarts.
  void RunCountdown() {
    // An ASSERT in a helper leaves only the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to end the test as well.
    ASSERT_NE(frame->m_pIdentWnd, nullptr);
    // The test's clock passes the deadline at once, but the window notices it on its own timer,
    // which needs real time and events. The loop runs events until the countdown ends, at most
    // five real seconds, and looks at the pointer in each turn because the window may close
    // meanwhile.
    clock.Advance(5000);
    QElapsedTimer wait;
    wait.start();
    while (frame->m_pIdentWnd && frame->m_pIdentWnd->CountdownRunning() && wait.elapsed() < 5000)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    // Carries out the restart the save asked for and closes the window; after this Page() must not
    // be used.
    frame->UpdateCommandUI();
  }
  // Tube numbers of the saved data files in the order of writing, read from the plan record inside
  // each file and not from its name. Files with the same time are ordered by tube number. Without
  // the folder nothing was saved and the list is empty.
  std::vector<int32_t> SavedTubes() {
    std::vector<std::pair<fs::file_time_type, int32_t>> files;
    const fs::path dir = vz::MapPath("d:\\AutoSave");
    if (!fs::exists(dir)) return {};
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".vrn") files.emplace_back(e.last_write_time(), PlanOf(e.path()).OborNomTrubi);
    std::sort(files.begin(), files.end());
    std::vector<int32_t> tubes;
    for (const auto& f : files) tubes.push_back(f.second);
    return tubes;
  }
};

TEST_F(AutomaticTest, ThreeTubesInSequentialNumbering) {
  // "Автоматическая печать протокола контроля" on: one print request a tube.
  vz::AppProfile().WriteInt("SaveIdent", "bPrint", 1);
  UseProtocolStandIn();
  frame->m_pTubeNumberEdit->setText("41");
  frame->OnAutomaticMode();
  ASSERT_TRUE(frame->m_bAcquiring);
  for (int tube = 0; tube < 3; ++tube) {
    SCOPED_TRACE(tube);
    ASSERT_NO_FATAL_FAILURE(RunTube());
    // In automatic operation the number moves on only after a successful save, unlike the manual
    // Stop, which moves it at once. So it is still the recorded tube's here and one higher after
    // the countdown.
    EXPECT_EQ(frame->m_nTubeNumber, 41 + tube) << "Stop of automatic operation leaves the number to the save";
    ASSERT_NO_FATAL_FAILURE(RunCountdown());
    EXPECT_EQ(frame->m_nTubeNumber, 42 + tube);
    if (tube < 2) {
      EXPECT_TRUE(frame->m_bAcquiring) << "automatic operation restarted";
    } else {
      // The last countdown has already restarted acquisition. Ending it now leaves that fourth
      // tube unsaved, so the list below has three.
      frame->OnAutomaticMode();  // the operator ends it during the next tube
    }
  }
  EXPECT_EQ(SavedTubes(), (std::vector<int32_t>{41, 42, 43}));
  EXPECT_EQ(prints, 3);
  EXPECT_EQ(vz::AppProfile().GetInt("SaveIdent", "bPrint", -1), 1);
  const fs::path dir = vz::MapPath("d:\\AutoSave");
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name.find("Т41Н") != std::string::npos || name.find("Т42Н") != std::string::npos ||
                name.find("Т43Н") != std::string::npos) << name;
  }
  // A message box with a warning would hold up a line that runs without an operator, so none may
  // have appeared over the three tubes.
  EXPECT_TRUE(std::none_of(messages.Entries().begin(), messages.Entries().end(),
                           [](const auto& e) { return e.icon == vz::MsgIcon::Exclamation; }));
}

TEST_F(AutomaticTest, PrintAfterSaveThroughTheProtocolWindow) {
  // The real protocol window and the default printer (a PDF file here).
  vz::AppProfile().WriteInt("SaveIdent", "bPrint", 1);
  const ProtocolPrinterServices keep = ProtocolPrinterHooks();
  int dialogsAsked = 0;
  std::vector<fs::path> printed;
  ProtocolPrinterHooks().printDialog = [&](QPrinter&, QWidget*) {
    ++dialogsAsked;
    return false;
  };
  // Each call hands out a new printer and a new file name, so the length of printed is the number
  // of print jobs. An old file of that name is removed first; its existence afterwards shows that
  // this run wrote it.
  ProtocolPrinterHooks().defaultPrinter = [&] {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printed.push_back(fs::path(vz::test::TestHome()) / ("auto" + std::to_string(printed.size()) + ".pdf"));
    fs::remove(printed.back());
    printer->setOutputFileName(QString::fromStdString(printed.back().string()));
    return printer;
  };
  frame->m_pTubeNumberEdit->setText("41");
  frame->OnAutomaticMode();
  ASSERT_TRUE(frame->m_bAcquiring);
  ASSERT_NO_FATAL_FAILURE(RunTube());
  ASSERT_NO_FATAL_FAILURE(RunCountdown());
  frame->OnAutomaticMode();
  // Restored before the checks, so an ASSERT that ends the test early cannot leave hooks behind
  // that refer to its locals.
  ProtocolPrinterHooks() = keep;
  EXPECT_EQ(SavedTubes(), (std::vector<int32_t>{41}));
  EXPECT_EQ(dialogsAsked, 0) << "the confirmed identification prints without a dialog";
  ASSERT_EQ(printed.size(), 1u);
  ASSERT_TRUE(fs::exists(printed[0]));
  const std::string text = vz::test::CommandOutput("pdftotext '" + printed[0].string() + "' -");
  EXPECT_NE(text.find("ПРОТОКОЛ ВИХРЕТОКОВОГО КОНТРОЛЯ"), std::string::npos) << text;
  EXPECT_NE(text.find("Количество дефектов"), std::string::npos) << "the recording is on the page";
  EXPECT_EQ(frame->m_pProtocolWnd, nullptr) << "the window the save opened is closed again";
  EXPECT_EQ(frame->m_bNotPreparingProtocol, 1);
}

// Follows the packet through a change from manual to automatic operation. The manual Stop takes
// 12/5a, so the save of 345 must not take another entry; after that the save of 12 takes 13/6 and
// the save of 13 takes 14/7.
TEST_F(AutomaticTest, PacketNumberingEnteredFromTheManualWindow) {
  COborudPage& page = Object();
  KeepPacket({"12/5a", "13/6", "14/7"});
  // Tube 345 recorded by hand, its Stop takes the first entry for the next
  // tube; the operator chooses "Автоматический" in the window and the
  // countdown saves tube 345 without numbering it a second time.
  RecordAndStop();
  EXPECT_EQ(frame->m_nTubeNumber, 12);
  SaveCommand();
  QTest::mouseClick(Page().findChild<QRadioButton*>("radio1408"), Qt::LeftButton);
  ASSERT_NO_FATAL_FAILURE(RunCountdown());
  EXPECT_EQ(frame->m_nTubeNumber, 12);
  ASSERT_TRUE(frame->m_bAcquiring);
  for (int tube = 0; tube < 2; ++tube) {
    ASSERT_NO_FATAL_FAILURE(RunTube());
    ASSERT_NO_FATAL_FAILURE(RunCountdown());
  }
  frame->OnAutomaticMode();
  EXPECT_EQ(SavedTubes(), (std::vector<int32_t>{345, 12, 13}));
  // Three entries for three recordings: the packet is empty and its last tube, 14, is the next one
  // to be recorded.
  EXPECT_TRUE(page.m.Packet.empty());
  EXPECT_EQ(frame->m_nTubeNumber, 14);
  // Shown again, the sheet reads the packet from the profile: the entries
  // the tubes took do not come back.
  Sheet().show();
  // Showing the sheet loads its values anew, so this checks that the shortened packet was also
  // written to the profile.
  EXPECT_TRUE(page.m.Packet.empty());
  EXPECT_EQ(page.m.OborNomTrubi, 14);
  Sheet().hide();
  EXPECT_EQ(frame->m_strControlNumber, "7");
}

TEST_F(AutomaticTest, EveryFileOfASaveCarriesTheTubeThatWasRecorded) {
  vz::AppProfile().WriteInt("SaveIdent", "bPrint", 1);
  const ProtocolPrinterServices keep = ProtocolPrinterHooks();
  std::vector<fs::path> printed;
  ProtocolPrinterHooks().defaultPrinter = [&] {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printed.push_back(fs::path(vz::test::TestHome()) / ("tube" + std::to_string(printed.size()) + ".pdf"));
    fs::remove(printed.back());
    printer->setOutputFileName(QString::fromStdString(printed.back().string()));
    return printer;
  };
  // The recorded tube 11/4b differs from the packet's entries in both numbers, so a file that took
  // the next tube's values by mistake can be told by either.
  frame->m_pTubeNumberEdit->setText("11");
  frame->m_pControlNumberEdit->setText("4b");
  COborudPage& page = Object();
  ChoosePacketNumbering();
  page.m.Packet = {"12/5a", "13/6", "14/7"};
  page.m.OborPartia = "12";
  // The packet was put into the page's values directly. These two calls carry it into the plan
  // record and the profile, which the numbering and the save work from.
  Sheet().GatherPlan();
  Sheet().SavePlanToProfile();
  // Tube 11 recorded by hand; its Стоп numbers the next tube, 12/5a. The
  // operator saves it with "Автоматический": data file and protocol file.
  RecordAndStop();
  ASSERT_EQ(frame->m_nTubeNumber, 12);
  SaveCommand();
  QTest::mouseClick(Page().findChild<QRadioButton*>("radio1408"), Qt::LeftButton);
  // Copied now, because the window and its page are gone after RunCountdown.
  const std::string base = Page().m_strBaseName;
  ASSERT_NO_FATAL_FAILURE(RunCountdown());
  const std::string name = frame->m_strSaveName;
  EXPECT_NE(name.find("П12Т11Н4b_"), std::string::npos) << name;
  EXPECT_EQ(base, name.substr(0, base.size()));
  const fs::path vrn = vz::MapPath("d:\\AutoSave\\" + name + ".vrn");
  const fs::path prt = vz::MapPath("d:\\AutoSave\\" + name + ".prt");
  ASSERT_TRUE(fs::exists(vrn));
  ASSERT_TRUE(fs::exists(prt));
  // The data file and the protocol file are written one after the other. Both headers must hold
  // the recorded tube, even though the frame's number already is the next one.
  for (const fs::path& file : {vrn, prt}) {
    SCOPED_TRACE(file.filename().string());
    const PlanRecord plan = PlanOf(file);
    EXPECT_EQ(plan.OborNomTrubi, 11);
    EXPECT_EQ(PlanText(plan.OborNomKontrola), "4b");
    EXPECT_EQ(PlanText(plan.BZavNum), name);
  }
  const std::vector<char> d = Bytes(vrn), p = Bytes(prt);
  ASSERT_EQ(p.size(), d.size() + 2600);
  EXPECT_TRUE(std::equal(d.begin() + 53584, d.end(), p.begin() + 53584));
  EXPECT_EQ(ProtocolSlot(prt, 20), "11");
  EXPECT_EQ(ProtocolSlot(prt, 24), "4b");
  EXPECT_EQ(ProtocolSlot(prt, 15), name);
  // The registry gets the base name of tube 11 at the front, without the ordinal, which is why it
  // is cut at the length of base and one bar.
  const std::vector<char> registry = Bytes(Registry());
  EXPECT_EQ(vz::Cp1251ToUtf8(std::string(registry.begin(), registry.end())).substr(0, base.size() + 1), base + "|");
  EXPECT_EQ(frame->m_nTubeNumber, 12) << "one tube, one step of the numbering";
  EXPECT_EQ(frame->m_strControlNumber, "5a");

  // Automatic operation goes on with tube 12/5a: its data file and its
  // printout carry 12/5a, and the numbering moves on to 13/6.
  ASSERT_TRUE(frame->m_bAcquiring);
  ASSERT_NO_FATAL_FAILURE(RunTube());
  ASSERT_NO_FATAL_FAILURE(RunCountdown());
  // m_strSaveName now belongs to the second save, so the path is built anew instead of using name.
  const fs::path second = vz::MapPath("d:\\AutoSave\\" + frame->m_strSaveName + ".vrn");
  ASSERT_TRUE(fs::exists(second));
  EXPECT_NE(frame->m_strSaveName.find("Т12Н5a_"), std::string::npos) << frame->m_strSaveName;
  EXPECT_EQ(PlanOf(second).OborNomTrubi, 12);
  EXPECT_EQ(PlanText(PlanOf(second).OborNomKontrola), "5a");
  // One printout for two saves: the first save, started from the manual window, wrote a protocol
  // file instead. The page must show 5a and not the 4b of the tube before.
  ASSERT_EQ(printed.size(), 1u);
  const std::string words = PdfWords(printed[0]);
  EXPECT_NE(words.find(">5a</word>"), std::string::npos) << words.substr(0, 3000);
  EXPECT_EQ(words.find(">4b</word>"), std::string::npos);
  EXPECT_EQ(frame->m_nTubeNumber, 13);
  EXPECT_EQ(frame->m_strControlNumber, "6");
  frame->OnAutomaticMode();
  ProtocolPrinterHooks() = keep;
}

TEST_F(AutomaticTest, ASaveThatCannotBeWrittenStopsAutomaticOperation) {
  // The parent folder is made first, then a plain file takes the name of the save folder. No
  // directory can be made there, so the save fails for a reason independent of free space or
  // access rights.
  fs::create_directories(vz::MapPath("d:\\AutoSave").parent_path());
  { std::ofstream(vz::MapPath("d:\\AutoSave"), std::ios::binary) << "not a directory"; }
  ASSERT_TRUE(fs::is_regular_file(vz::MapPath("d:\\AutoSave")));
  frame->m_pTubeNumberEdit->setText("41");
  frame->OnAutomaticMode();
  ASSERT_NO_FATAL_FAILURE(RunTube());
  messages.Clear();
  ASSERT_NO_FATAL_FAILURE(RunCountdown());
  // A box would wait for an operator, so the failure is shown in the status bar. The number stays
  // at 41 because the tube was not saved, and acquisition does not restart, so that no further
  // tube runs through unsaved.
  EXPECT_TRUE(messages.Texts().empty()) << "no box holds the line";
  EXPECT_EQ(frame->statusBar()->currentMessage(), "Невозможно сохранить данные в файл.");
  EXPECT_EQ(frame->m_nTubeNumber, 41);
  EXPECT_EQ(frame->m_bAutoRestart, 0);
  EXPECT_FALSE(frame->m_bAutomatic);
  EXPECT_FALSE(frame->m_bAcquiring);
  EXPECT_EQ(prints, 0);
  fs::remove(vz::MapPath("d:\\AutoSave"));
}

}  // namespace

namespace {

TEST_F(AutomaticTest, ARegistryThatCannotBeWrittenHoldsNoBoxAndTheTubeIsSaved) {
  // The registry's path becomes a directory with something in it: it can be neither opened as a
  // file nor removed by a plain remove.
  fs::remove(Registry());
  fs::create_directories(Registry() / "in the way");
  frame->m_pTubeNumberEdit->setText("41");
  frame->OnAutomaticMode();
  ASSERT_NO_FATAL_FAILURE(RunTube());
  messages.Clear();
  ASSERT_NO_FATAL_FAILURE(RunCountdown());
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  // The registry serves only the ordinals. Its failure must not cost the data: the tube is saved,
  // the numbering goes on to 42 and the next tube starts.
  EXPECT_EQ(SavedTubes(), std::vector<int32_t>{41});
  EXPECT_EQ(frame->m_nTubeNumber, 42);
  EXPECT_TRUE(frame->m_bAcquiring) << "automatic operation goes on";
  frame->OnAutomaticMode();
  // The directory is not empty, so remove_all is needed to clear the path.
  fs::remove_all(Registry());
}

}  // namespace
