// "Сохранить установку..." and "Загрузить установку...": a settings file
// written and read back restores its five records, checked field by field
// by an independent python reader; bad files are refused and change nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/vxdtest.h"
#include "app/settingsfile.h"
#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "app/userrights.h"
#include "displays/ui/dlgbar.h"
#include "platform/ui/statuslabel.h"
#include "app/windowlayout.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/cp1251.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "resources/resource.h"
#include "settings/settingshooks.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/support/testhome.h"
#include "records/ui/planirovaniedlg.h"

namespace {

namespace fs = std::filesystem;
namespace r = vz::res;

// Runs the independent reader on a file: its "name=value" lines.
std::map<std::string, std::string> ReadWithPython(const fs::path& file) {
  const fs::path script = fs::path(VZ_SOURCE_DIR) / "tests" / "app" / "cfgfile_reader.py";
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "'";
  std::map<std::string, std::string> fields;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return fields;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const size_t eq = s.find('=');
    if (eq != std::string::npos) fields[s.substr(0, eq)] = s.substr(eq + 1);
  }
  ::pclose(pipe);
  return fields;
}

std::string RectText(const int32_t (&v)[4]) {
  return std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "," + std::to_string(v[3]);
}

template <class T>
bool SameBytes(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    fs::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    ASSERT_TRUE(theApp.InitInstance({}));
    frame = theApp.m_pMainFrame;
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->m_bAnalysisMode, 1);
    // Loading settings files is an administrator's.
    frame->SetUserRights(vz::JoinGroupList({"users", "dk904-admins"}));
    frame->showNormal();
    frame->resize(1400, 1000);
    QApplication::processEvents();
    vz::DisplayHost::SetFileDialogHook([this](bool save, const std::string& filter) {
      dialogs.push_back(std::string(save ? "save " : "open ") + filter);
      return answer;
    });
    file = fs::path(vz::test::TestHome()) / "setup.cfg";
    fs::remove(file, ec);
  }
  void TearDown() override {
    vz::DisplayHost::SetFileDialogHook(nullptr);
    theApp.DeleteMainFrame();
  }
  void Run(int command) {
    frame->UpdateCommandUI();
    QAction* action = frame->CommandAction(command);
    ASSERT_TRUE(action && action->isEnabled()) << command;
    action->trigger();
    QApplication::processEvents();
  }
  CSystemConfigDlg& Sheet() { return *frame->m_pSysPropertyFrame->Sheet(); }
  AcquisitionHost& Host() { return *frame->m_pAcquisition->Host(); }
  std::unique_ptr<SysConfiguration> Config() {
    auto c = std::make_unique<SysConfiguration>();
    Sheet().GetSysConfig(*c);
    return c;
  }
  UnwDisplayConfig Display() {
    UnwDisplayConfig d{};
    frame->m_pUnwConfigDlg->GetDisplaySettings(d);
    return d;
  }
  // A set-up of its own in every record, `k` telling them apart.
  void SetUpRecords(int k) {
    HardwareRecord& hw = frame->m_pConfigurationDlg->m_HardwareRecord;
    hw.GeneralUsil = k == 1 ? 16 : 64;
    hw.AdcFreq = 100 + k;
    frame->m_pConfigurationDlg->ApplyHardwareRecord(hw);  // the sampling-rate page follows
    PlanRecord plan = Host().GetPlanRecord();
    vz::CopyToField(plan.Operator, k == 1 ? "Петров" : "Сидоров");
    vz::CopyToField(plan.OborNomKontrola, "12-" + std::to_string(k));
    vz::CopyToField(plan.Primemchan, std::string(k == 1 ? 998 : 5, 'z'));
    // Into the planning sheet's pages, which every writer gathers from.
    frame->m_pPlanirovanieDlg->SetPlan(plan);
    frame->m_pTubeNumberEdit->setText(QString::number(70 + k));
    auto cfg = Config();
    cfg->CompressV = 6 + k;
    cfg->Porogi.PrPorogY = 30 + k;
    cfg->DopChan.NomZazor = 4300 + k;
    cfg->Centre[0] = {k, -k};
    cfg->Calibration[0][0].amp = 1200 + k;
    Sheet().SetSysConfig(*cfg, 1);
    UnwDisplayConfig d = Display();
    d.CexWindows[0].MainChannel = k % 2;
    d.TimeFragment.ActiveTraces[1] = {1, k % 2};
    d.TimeFragment.BackColor = 0x123400 + k;
    d.ChanColors[3] = 0x00AB00 + k;
    frame->m_pUnwConfigDlg->SetDisplaySettings(d);
    frame->m_pUnwConfigDlg->GatherDisplaySettings();
  }

  CMainFrame* frame = nullptr;
  vz::MessageRecorder messages;
  std::vector<std::string> dialogs;
  std::string answer;
  fs::path file;
};

TEST_F(SettingsFileTest, ASettingsFileRoundTripsAllFiveRecords) {
  Run(r::ID_LAYOUT_SWEEP_PLANE_SETTINGS);
  frame->m_pCexUnwrapper[1]->setGeometry(QRect(20, 30, 520, 300));
  QApplication::processEvents();
  SetUpRecords(1);
  answer = file.string();
  Run(r::ID_SAVE_SETTINGS);
  ASSERT_EQ(dialogs.back(), "save VERLUN Data Files (*.cfg)|*.cfg||");
  ASSERT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  ASSERT_EQ(fs::file_size(file), 53724u);

  // What was in force when it was written.
  const HardwareRecord hw = frame->m_pConfigurationDlg->m_HardwareRecord;
  const PlanRecord plan = Host().GetPlanRecord();
  const auto cfg = Config();
  const UnwDisplayConfig display = Display();
  WindowLayout layout;
  frame->GetWindowLayout(layout);

  // The python reader, from the file alone.
  std::map<std::string, std::string> f = ReadWithPython(file);
  ASSERT_EQ(f["size"], "53724") << "the reader did not run";
  const std::map<std::string, std::string> expected = {
      {"hw.DopChan", std::to_string(hw.DopChan)},
      {"hw.AdcChannels", std::to_string(hw.AdcChannels)},
      {"hw.LayoutByte", "2"},
      {"hw.GeneralUsil", "16"},
      {"hw.DopChanUsil", std::to_string(hw.DopChanUsil)},
      {"hw.AdcFreq", "101"},
      {"plan.ATip", vz::FieldToUtf8(plan.ATip)},
      {"plan.BTip", vz::FieldToUtf8(plan.BTip)},
      {"plan.OborNomTrubi", "71"},
      {"plan.OborNomKontrola", "12-1"},
      {"plan.Operator", "Петров"},
      {"plan.Primemchan", std::string(998, 'z')},
      {"cfg.Centre0.x", "1"},
      {"cfg.Centre0.y", "-1"},
      {"cfg.Calibration0.amp", "1201"},
      {"cfg.Calibration0.phase", std::to_string(cfg->Calibration[0][0].phase)},
      {"cfg.CompressV", "7"},
      {"cfg.Porogi.FirstAngle", std::to_string(cfg->Porogi.FirstAngle)},
      {"cfg.Porogi.PrPorogY", "31"},
      {"cfg.DopChan.DopKoef", std::to_string(cfg->DopChan.DopKoef)},
      {"cfg.DopChan.NomZazor", "4301"},
      {"cfg.Vihod.Dlitelnost1", std::to_string(cfg->Vihod.Dlitelnost1)},
      {"cfg.Filter.MainTaps", std::to_string(cfg->Filter.MainTaps)},
      {"cfg.Filter.DecimVkl", std::to_string(cfg->Filter.DecimVkl)},
      {"cfg.Filter.HighPassVkl", std::to_string(cfg->Filter.HighPassVkl)},
      {"cfg.Filter.LowPassVkl", std::to_string(cfg->Filter.LowPassVkl)},
      {"disp.Cex0.MainChannel", "1"},
      {"disp.Cex1.MainChannel", std::to_string(display.CexWindows[1].MainChannel)},
      {"disp.Trace1.X", "1"},
      {"disp.Trace1.Y", "1"},
      {"disp.TimeFragment.BackColor", std::to_string(0x123401)},
      {"disp.ChanColor3", std::to_string(0x00AB01)},
      {"layout.TimeSweepRect", RectText(layout.TimeSweepRect)},
      {"layout.Cex1Rect", "20,30,540,330"},
      {"layout.FragmentRect", "0,0,0,0"},
      {"layout.SettingsRect", RectText(layout.SettingsRect)},
      {"layout.GapRect", "0,0,0,0"},
      {"layout.ReservedRect", "0,0,0,0"},
      {"layout.TimeSweepShow", "1"},
      {"layout.Cex1Show", "1"},
      {"layout.FragmentShow", "0"},
      {"layout.SettingsShow", "1"},
      {"layout.BarChartShow", "0"},
      {"layout.ReservedShow", "0"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(f[name], value) << name;
  EXPECT_NE(f["plan.ATip"], "") << "the date the file was written";

  // Another set-up and arrangement; the file brings the saved one back.
  SetUpRecords(2);
  Run(r::ID_LAYOUT_FOUR_PLANES);
  ASSERT_EQ(frame->m_pTimeUnwrapper, nullptr);
  int redraws = 0;
  const auto redraw = vz::Hooks().redrawUnwrappers;
  vz::Hooks().redrawUnwrappers = [&](int kind, int reset) {
    if (kind == 0 && reset == 1) ++redraws;
    if (redraw) redraw(kind, reset);
  };
  Run(r::ID_LOAD_SETTINGS);
  vz::Hooks().redrawUnwrappers = redraw;
  EXPECT_EQ(dialogs.back(), "open VERLUN Data Files (*.cfg)|*.cfg||");
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  HardwareRecord restored = hw;
  restored.Configured = 1;
  EXPECT_TRUE(SameBytes(frame->m_pConfigurationDlg->m_HardwareRecord, restored));
  EXPECT_EQ(frame->m_bBoardInit, 1);
  EXPECT_TRUE(SameBytes(Host().GetPlanRecord(), plan));
  {
    const auto loaded = Config();
    const auto* a = reinterpret_cast<const uint8_t*>(loaded.get());
    const auto* b = reinterpret_cast<const uint8_t*>(cfg.get());
    size_t differs = 0;
    while (differs < sizeof(SysConfiguration) && a[differs] == b[differs]) ++differs;
    EXPECT_EQ(differs, sizeof(SysConfiguration)) << "the configuration differs from byte " << differs;
  }
  EXPECT_TRUE(SameBytes(Display(), display));
  WindowLayout now;
  frame->GetWindowLayout(now);
  EXPECT_TRUE(SameBytes(now, layout));
  EXPECT_NE(frame->m_pCexUnwrapper[2], nullptr) << "planes 2 to 4 are not part of the file";
  EXPECT_EQ(redraws, 1) << "in analysis mode the settings are applied to the recording";
}

TEST_F(SettingsFileTest, BadFilesAreRefusedAndChangeNothing) {
  answer = file.string();
  Run(r::ID_SAVE_SETTINGS);
  std::vector<char> good(53724);
  std::ifstream(file, std::ios::binary).read(good.data(), 53724);
  SetUpRecords(2);
  const HardwareRecord hw = frame->m_pConfigurationDlg->m_HardwareRecord;
  const auto cfg = Config();
  const UnwDisplayConfig display = Display();
  std::vector<char> badGain = good;
  badGain[10] = 5;
  std::vector<char> badConfig = good;
  std::memset(badConfig.data() + 3556 + 992, 0, 4);  // CompressV 0
  struct Case {
    const char* name;
    std::vector<char> bytes;
    const char* says;
  } cases[] = {
      {"empty", {}, "в нём 0 байт вместо 53724"},
      {"one byte short", std::vector<char>(good.begin(), good.end() - 1), "в нём 53723 байт вместо 53724"},
      {"one byte long", [&] { auto v = good; v.push_back(0); return v; }(), "в нём 53725 байт вместо 53724"},
      {"a data-file header alone", std::vector<char>(good.begin(), good.begin() + 53584), "53584 байт"},
      {"hardware out of range", badGain, "аппаратные параметры"},
      {"configuration out of range", badConfig, "значения настроек"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    messages.Clear();
    Run(r::ID_LOAD_SETTINGS);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find(c.says), std::string::npos) << messages.Texts()[0];
    EXPECT_NE(messages.Texts()[0].find("Настройки не изменены."), std::string::npos);
    EXPECT_TRUE(SameBytes(frame->m_pConfigurationDlg->m_HardwareRecord, hw));
    EXPECT_TRUE(SameBytes(*Config(), *cfg));
    EXPECT_TRUE(SameBytes(Display(), display));
  }
  // A file that cannot be opened ends quietly; a cancelled dialog too.
  messages.Clear();
  answer = (fs::path(vz::test::TestHome()) / "missing.cfg").string();
  Run(r::ID_LOAD_SETTINGS);
  answer.clear();
  Run(r::ID_LOAD_SETTINGS);
  Run(r::ID_SAVE_SETTINGS);
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(SettingsFileTest, ASaveThatFailsKeepsTheOldFileAndSaysSo) {
  answer = file.string();
  Run(r::ID_SAVE_SETTINGS);
  ASSERT_EQ(fs::file_size(file), 53724u);
  // A folder where the file should be: nothing can be written there.
  const fs::path blocker = fs::path(vz::test::TestHome()) / "blocker";
  std::ofstream(blocker) << "a file where the folder would be";
  answer = (blocker / "setup.cfg").string();
  Run(r::ID_SAVE_SETTINGS);
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Невозможно сохранить данные в файл."}));
  EXPECT_EQ(fs::file_size(file), 53724u);
  // No temporary file is left beside the target.
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".setup.cfg"), std::string::npos) << e.path();
}

// The operator types a name into the real file dialog and presses Enter;
// whatever modal box follows instead of the dialog's end is closed, so that
// a refused name fails the test instead of holding it.
QPointer<QTimer> TypeIntoNextFileDialog(const QString& name, bool* typed) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  auto ticks = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, name, typed, ticks] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog && !*typed) {
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!edit) return;
      edit->setFocus();
      edit->clear();
      QTest::keyClicks(edit, name);
      *typed = true;
      // Enter from a tick of its own: a box it opens is closed by this poll.
      QTimer::singleShot(0, edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
      return;
    }
    if (*typed && modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) box->reject();
      else if (dialog) dialog->reject();
      return;
    }
    if ((*typed && !modal) || ++*ticks > 2000) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start();
  return poll;
}

// Names typed with a drive letter or backslashes land in the drive folders,
// as the program's fixed paths do, for saving and for loading.
TEST_F(SettingsFileTest, NamesTypedWithADriveLetterLandInTheDriveFolders) {
  const fs::path work = fs::path(vz::test::TestHome()) / "work";
  fs::create_directories(work);
  const fs::path kept = fs::current_path();
  fs::current_path(work);  // where the dialog opens
  vz::DisplayHost::SetFileDialogHook(nullptr);
  struct Case {
    const char* typed;
    fs::path expected;
  } cases[] = {
      {"d:\\typed.cfg", vz::DriveRoot() / "d" / "typed.cfg"},
      {"C:\\Sets\\..\\..\\x.cfg", vz::DriveRoot() / "c" / "x.cfg"},
      {"\\top", vz::DriveRoot() / "c" / "top.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    bool typed = false;
    QPointer<QTimer> poll = TypeIntoNextFileDialog(QString::fromUtf8(c.typed), &typed);
    Run(r::ID_SAVE_SETTINGS);
    while (poll) QTest::qWait(5);  // the poll reads `typed` until it ends
    EXPECT_TRUE(typed);
    EXPECT_TRUE(fs::exists(c.expected));
    if (fs::exists(c.expected)) {
      EXPECT_EQ(fs::file_size(c.expected), 53724u);
    }
  }
  for (const auto& e : fs::directory_iterator(work)) ADD_FAILURE() << "written in the working folder: " << e.path();

  // Loading by a typed drive name takes that file.
  SetUpRecords(1);
  bool typed = false;
  QPointer<QTimer> poll = TypeIntoNextFileDialog("d:\\typed.cfg", &typed);
  Run(r::ID_SAVE_SETTINGS);
  while (poll) QTest::qWait(5);
  SetUpRecords(2);
  ASSERT_EQ(frame->m_pConfigurationDlg->m_HardwareRecord.AdcFreq, 102);
  typed = false;
  poll = TypeIntoNextFileDialog("D:\\typed.cfg", &typed);
  Run(r::ID_LOAD_SETTINGS);
  while (poll) QTest::qWait(5);
  EXPECT_TRUE(typed);
  EXPECT_EQ(frame->m_pConfigurationDlg->m_HardwareRecord.AdcFreq, 101);
  EXPECT_EQ(vz::FieldToUtf8(Host().GetPlanRecord().Operator), "Петров");
  // Saving over the file typed again asked first.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Файл d:\\typed.cfg уже существует. Заменить его?"});
  fs::current_path(kept);
}

// The settings sheets' own file dialogs take a typed drive name as the
// frame's do: the file lands in the drive folder, not under that name in the
// dialog's folder.
TEST_F(SettingsFileTest, SettingsSheetsTakeATypedDriveNameAsTheFrameDoes) {
  const fs::path work = fs::path(vz::test::TestHome()) / "work";
  fs::create_directories(work);
  const fs::path kept = fs::current_path();
  fs::current_path(work);  // where the dialog opens
  vz::DisplayHost::SetFileDialogHook(nullptr);
  // Clicks a button of the modal dialog that is up, then closes that dialog
  // unless told to leave it up.
  auto clickInModal = [](const char* button, bool close = true) {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(modal, nullptr);
    auto* b = modal->findChild<QPushButton*>(button);
    ASSERT_TRUE(b && b->isEnabled()) << button;
    b->click();
    if (close) modal->reject();
  };
  struct Case {
    const char* sheet;
    const char* typed;
    const char* written;
    std::function<void()> save;
  } cases[] = {
      {"Программные настройки", "d:\\shift.clp", "d:\\shift.clp",
       [&] { frame->m_pSysPropertyFrame->findChild<QPushButton*>("SysParamsSave")->click(); }},
      {"Оборудование", "d:\\bench", "d:\\bench.clb",
       [&] {
         QTimer::singleShot(0, frame, [&] { clickInModal("HardwareButton1"); });  // "Сохранить"
         frame->OnCommand(r::ID_HARDWARE_SETTINGS);
       }},
      {"Градуировочная кривая", "d:\\Samples\\tube.cso", "d:\\Samples\\tube.cso",
       [&] {
         QTimer::singleShot(0, frame, [&] {
           // One measurement first: an empty table has nothing to save.
           QTimer::singleShot(0, frame, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept(); });
           clickInModal("Add", false);
           clickInModal("SaveSample");
         });
         Sheet().m_GraduirovkaDlg.findChild<QPushButton*>("Create")->click();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    messages.Clear();
    bool typed = false;
    QPointer<QTimer> poll = TypeIntoNextFileDialog(QString::fromUtf8(c.typed), &typed);
    c.save();
    while (poll) QTest::qWait(5);  // the poll ends by itself, after at most 2000 ticks
    EXPECT_TRUE(typed);
    EXPECT_TRUE(fs::is_regular_file(vz::MapPath(c.written))) << vz::MapPath(c.written);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  }
  for (const auto& e : fs::directory_iterator(work)) ADD_FAILURE() << "written in the working folder: " << e.path();
  fs::current_path(kept);
}

// A settings file takes the mode of the file it replaces; a new one is private.
TEST_F(SettingsFileTest, ASavedFileKeepsTheModeOfTheFileItReplaces) {
  auto mode = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 07777u;
  };
  answer = file.string();
  Run(r::ID_SAVE_SETTINGS);
  EXPECT_EQ(mode(file), 0600u) << "a new file";
  for (unsigned m : {0640u, 0644u, 0600u}) {
    ::chmod(file.c_str(), m);
    Run(r::ID_SAVE_SETTINGS);
    EXPECT_EQ(mode(file), m);
  }
  EXPECT_TRUE(messages.Texts().empty());
}

// After a load the windows show what the file holds and keep it: complex
// plane 1 its main channel, in its caption and its channel list, and the
// time sweep its traces and colours; the next "Старт" and "Стоп" leave them
// in the display record and the profile. A plane 2 open meanwhile keeps its
// own main channel (the file's has no effect there), its list and caption
// agreeing with the record.
TEST_F(SettingsFileTest, AfterALoadTheWindowsShowAndKeepWhatTheFileHolds) {
  frame->ToggleComplexPlane(2);
  ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
  ASSERT_NE(frame->m_pCexUnwrapper[2], nullptr);
  auto choose = [&](int plane, int channel) {
    QComboBox* list = frame->m_pCexUnwrapper[plane]->m_pDlgBar->m_ChannelCombo;
    list->setCurrentIndex(channel);
    emit list->activated(channel);
    QApplication::processEvents();
  };
  // The file: plane 1 on channel 1, the X trace of channel 2 shown, its own colours.
  choose(1, 1);
  choose(2, 2);
  UnwDisplayConfig d = Display();
  d.TimeFragment.ActiveTraces[1] = {1, 0};
  d.ChanColors[1] = 0x0000AB;
  frame->m_pUnwConfigDlg->SetDisplaySettings(d);
  frame->m_pUnwConfigDlg->GatherDisplaySettings();
  answer = file.string();
  Run(r::ID_SAVE_SETTINGS);
  ASSERT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  // The operator changes them, then loads the file.
  choose(1, 2);
  choose(2, 1);
  d = Display();
  d.TimeFragment.ActiveTraces[1] = {0, 1};
  d.ChanColors[1] = 0x00CD00;
  frame->m_pUnwConfigDlg->SetDisplaySettings(d);
  frame->m_pUnwConfigDlg->GatherDisplaySettings();
  ASSERT_EQ(Display().CexWindows[0].MainChannel, 2);
  Run(r::ID_LOAD_SETTINGS);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  auto expectKept = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const auto& [plane, channel] : {std::pair{1, 1}, std::pair{2, 1}}) {
      CCexUnwrapper* w = frame->m_pCexUnwrapper[plane];
      ASSERT_NE(w, nullptr) << plane;
      EXPECT_EQ(w->m_pDlgBar->m_ChannelCombo->currentIndex(), channel) << plane;
      EXPECT_EQ(w->m_pChannelLabel->text().toStdString(), "Канал " + std::to_string(channel)) << plane;
      EXPECT_EQ(Display().CexWindows[plane - 1].MainChannel, channel) << plane;
      EXPECT_EQ(vz::AppProfile().GetInt("UnwSysConfiguration", "CexGlavniyChan " + std::to_string(plane - 1), -1),
                channel)
          << plane;
    }
    EXPECT_EQ(Display().TimeFragment.ActiveTraces[1].X, 1);
    EXPECT_EQ(Display().TimeFragment.ActiveTraces[1].Y, 0);
    EXPECT_EQ(Display().ChanColors[1], 0x0000ABu);
  };
  expectKept("after the load");
  Run(r::ID_START);
  ASSERT_EQ(frame->m_bAcquiring, 1);
  expectKept("at Старт");
  Run(r::ID_STOP);
  expectKept("after Стоп");
}

TEST_F(SettingsFileTest, InControlModeLoadingClearsTheWindows) {
  answer = file.string();
  Run(r::ID_SAVE_SETTINGS);
  frame->OnAnalysisMode();
  ASSERT_EQ(frame->m_bAnalysisMode, 0);
  ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
  frame->m_pCexUnwrapper[1]->m_bClearRequest = 0;
  Run(r::ID_LOAD_SETTINGS);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->m_bClearRequest, 1);
}

}  // namespace
