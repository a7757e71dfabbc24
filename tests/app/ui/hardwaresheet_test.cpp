// The hardware-settings sheet opened by its command in the main frame on the
// simulated board: "Отмена" after typed edits changes nothing (records,
// profile, the pages' values that the filter design and the autosave read),
// and the automatic autosave compression is shown on the page and kept by
// "OK".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "acquisition/vxdtest.h"
#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "app/userrights.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "processing/signalhelpers.h"
#include "resources/resource.h"
#include "settings/settingshooks.h"
#include "settings/sysconfiguration.h"
#include "settings/ui/autosavecfgdlg.h"
#include "settings/ui/bistrodeystviedlg.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/support/testhome.h"

namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces a spin's text by keys, as the operator types it.
void TypeInto(QSpinBox* spin, const char* text) {
  spin->setFocus();
  spin->findChild<QLineEdit*>()->selectAll();
  QTest::keyClicks(spin, text);
}

class HardwareSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    ASSERT_TRUE(theApp.InitInstance({}));
    frame = theApp.m_pMainFrame;
    sheet = frame->m_pConfigurationDlg;
    ASSERT_NE(sheet, nullptr);
    // An administrator: the pages are enabled.
    frame->SetUserRights(vz::JoinGroupList({"dk904-admins"}));
    // The hardware sections as the start-up left them.
    sheet->WriteProfileSettings();
  }
  void TearDown() override { theApp.DeleteMainFrame(); }

  // Opens the sheet by its command; `inside` runs while it is shown.
  void RunSheet(std::function<void()> inside) {
    bool ran = false;
    QTimer::singleShot(0, sheet, [&] {
      ran = true;
      ASSERT_TRUE(sheet->isVisible());
      inside();
    });
    frame->OnCommand(vz::res::ID_HARDWARE_SETTINGS);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(sheet->isVisible());
  }
  QPushButton* SheetButton(int id) {
    return sheet->findChild<QPushButton*>("HardwareButton" + QString::number(id));
  }
  // The additional channel's 15 Hz low-pass as the filtering page has it
  // designed: its interleave factor tells the rate it was designed for.
  int AdditionalInterleave() {
    auto record = std::make_unique<FilterDesign>();
    record->ZazorPassVkl = 1;
    record->ZazorPassV = 15;
    vz::Hooks().designFilters(*record);
    return record->DopInterleave;
  }
  static int InterleaveAt(int rateKhz) {
    const double f = 15.0 * 3 * 2 * CAcquisition::GetChannelCount(1) / (rateKhz * 1000.0);
    return std::max(1, static_cast<int>(0.015 / f));
  }

  CMainFrame* frame = nullptr;
  CConfigurationDlg* sheet = nullptr;
  vz::MessageRecorder messages;
};

TEST_F(HardwareSheetTest, CancelAfterTypedEditsChangesNothing) {
  ASSERT_NE(InterleaveAt(150), InterleaveAt(400));
  ASSERT_EQ(AdditionalInterleave(), InterleaveAt(150));
  const HardwareRecord record = sheet->m_HardwareRecord;
  const AutoSaveSettings autoSave = sheet->m_AutoSaveSettings;
  ASSERT_EQ(sheet->m_AutoSaveCfgDlg.compressionAuto, 1);
  const std::string profile = FileText(vz::ProfilePath());

  RunSheet([&] {
    sheet->Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    TypeInto(sheet->m_BistrodeystvieDlg.TotalRate(), "400");
    EXPECT_EQ(sheet->m_BistrodeystvieDlg.SpeedIndex, 400);
    sheet->Tabs()->setCurrentIndex(2);
    QApplication::processEvents();
    // Every typed change of the portion runs the automatic compression.
    TypeInto(sheet->m_AutoSaveCfgDlg.PortionSpin(), "300");
    TypeInto(sheet->m_AutoSaveCfgDlg.CompressionSpin(), "7");
    SheetButton(4)->click();  // "Отмена"
  });

  EXPECT_EQ(std::memcmp(&sheet->m_HardwareRecord, &record, sizeof record), 0);
  EXPECT_EQ(sheet->m_AutoSaveSettings.AutoSaveCompression, autoSave.AutoSaveCompression);
  EXPECT_EQ(sheet->m_AutoSaveSettings.AutoSavePortionTime, autoSave.AutoSavePortionTime);
  EXPECT_EQ(FileText(vz::ProfilePath()), profile);
  EXPECT_EQ(sheet->m_BistrodeystvieDlg.SpeedIndex, 150);
  EXPECT_EQ(sheet->m_AutoSaveCfgDlg.portionTime, 120);
  // The next design is for the rate in force.
  EXPECT_EQ(AdditionalInterleave(), InterleaveAt(150));
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

TEST_F(HardwareSheetTest, AutomaticCompressionIsShownAndKeptByOK) {
  CSystemConfigDlg* settings = frame->m_pSysPropertyFrame->Sheet();
  ASSERT_NE(settings, nullptr);
  const int expected =
      vz::ComputeAutoSavePortion(150, settings->m_CompressDlg.compressV,
                                 2 * CAcquisition::GetChannelCount(0), 240, true, 1)
          .compression;
  ASSERT_GT(expected, 1);

  RunSheet([&] {
    sheet->Tabs()->setCurrentIndex(2);
    QApplication::processEvents();
    ASSERT_TRUE(sheet->m_AutoSaveCfgDlg.AutoBox()->isChecked());
    TypeInto(sheet->m_AutoSaveCfgDlg.PortionSpin(), "240");
    EXPECT_EQ(sheet->m_AutoSaveCfgDlg.CompressionSpin()->value(), expected);
    // Not in force before "OK".
    EXPECT_EQ(vz::AppProfile().GetInt("AutoSaveCfg", "AutoSavePortionTime", -1), 120);
    SheetButton(3)->click();  // "OK"
  });

  EXPECT_EQ(sheet->m_AutoSaveSettings.AutoSavePortionTime, 240);
  EXPECT_EQ(sheet->m_AutoSaveSettings.AutoSaveCompression, expected);
  EXPECT_EQ(sheet->m_AutoSaveCfgDlg.compression, expected);
  EXPECT_EQ(vz::AppProfile().GetInt("AutoSaveCfg", "AutoSaveCompression", -1), expected);
  EXPECT_EQ(vz::AppProfile().GetInt("AutoSaveCfg", "AutoSavePortionTime", -1), 240);
}

// A "Каталог сохранения" typed outside the drive folders is refused by "OK"
// with a message naming it; the sheet stays open and nothing is put into
// force. A drive path with ".." is taken: it stays on its drive.
TEST_F(HardwareSheetTest, ATypedAutoSaveFolderOutsideTheDrivesIsRefused) {
  const std::string outside = (std::filesystem::path(vz::test::TestHome()) / "elsewhere").string();
  const std::string kept = sheet->m_AutoSaveSettings.AutoSaveDir;
  bool stayedOpen = false;
  RunSheet([&] {
    sheet->Tabs()->setCurrentIndex(2);
    QApplication::processEvents();
    QLineEdit* dir = sheet->m_AutoSaveCfgDlg.DirEdit();
    dir->setFocus();
    dir->selectAll();
    QTest::keyClicks(dir, QString::fromStdString(outside));
    SheetButton(3)->click();  // "OK"
    stayedOpen = sheet->isVisible();
    dir->selectAll();
    QTest::keyClicks(dir, "D:\\Parts\\..\\..\\Series");
    SheetButton(3)->click();
  });
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find(outside), std::string::npos) << messages.Texts()[0];
  EXPECT_NE(messages.Texts()[0].find("Каталог сохранения"), std::string::npos) << messages.Texts()[0];
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_NE(kept, "D:\\Parts\\..\\..\\Series");
  EXPECT_EQ(sheet->m_AutoSaveSettings.AutoSaveDir, "D:\\Parts\\..\\..\\Series");
  EXPECT_EQ(vz::AppProfile().GetString("AutoSaveCfg", "AutoSaveDir"), "D:\\Parts\\..\\..\\Series");
  EXPECT_TRUE(std::filesystem::is_directory(vz::DriveRoot() / "d" / "Series"));
}

// A typed number that its edit cannot hold is never cut to one it can:
// confirmed (Enter, or leaving the edit), it is refused with the page's
// message and the edit and its member keep the value they had before.
TEST_F(HardwareSheetTest, ATypedNumberThatDoesNotFitIsRefusedAndTheValueKept) {
  RunSheet([&] {
    CAutoSaveCfgDlg& autoSave = sheet->m_AutoSaveCfgDlg;
    sheet->Tabs()->setCurrentIndex(2);
    QApplication::processEvents();
    autoSave.AutoBox()->click();  // the compression typed by hand
    ASSERT_TRUE(autoSave.CompressionSpin()->isEnabled());
    struct Case {
      int tab;
      QSpinBox* spin;
      const int* member;
      const char* typed;
      bool enter;  // confirmed by Enter, else by leaving the edit
      const char* message;
    } cases[] = {
        {1, sheet->m_BistrodeystvieDlg.TotalRate(), &sheet->m_BistrodeystvieDlg.SpeedIndex, "401", true,
         "Введите целое число от 1 до 400."},
        {1, sheet->m_BistrodeystvieDlg.TotalRate(), &sheet->m_BistrodeystvieDlg.SpeedIndex, "99999999", false,
         "Введите целое число от 1 до 400."},
        {1, sheet->m_BistrodeystvieDlg.TotalRate(), &sheet->m_BistrodeystvieDlg.SpeedIndex, "-5", true,
         "Введите целое число от 1 до 400."},
        {1, sheet->m_BistrodeystvieDlg.TotalRate(), &sheet->m_BistrodeystvieDlg.SpeedIndex, "0", true,
         "Введите целое число от 1 до 400."},
        {2, autoSave.PortionSpin(), &autoSave.portionTime, "864000", true, "Введите целое число от 1 до 86400."},
        {2, autoSave.PortionSpin(), &autoSave.portionTime, "-30", false, "Введите целое число от 1 до 86400."},
        {2, autoSave.CompressionSpin(), &autoSave.compression, "1001", true, "Введите целое число от 1 до 1000."},
        {2, autoSave.CompressionSpin(), &autoSave.compression, "-1", false, "Введите целое число от 1 до 1000."},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      sheet->Tabs()->setCurrentIndex(c.tab);
      QApplication::processEvents();
      const int before = *c.member;
      ASSERT_EQ(c.spin->value(), before);
      messages.Clear();
      TypeInto(c.spin, c.typed);
      if (c.enter) {
        QTest::keyClick(c.spin, Qt::Key_Return);
      } else {
        sheet->Tabs()->setFocus();
      }
      QApplication::processEvents();
      EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(*c.member, before);
      EXPECT_EQ(c.spin->value(), before);
      EXPECT_EQ(c.spin->text(), QString::number(before) + c.spin->suffix());
    }
    // A number that fits is taken as typed.
    messages.Clear();
    sheet->Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    TypeInto(sheet->m_BistrodeystvieDlg.TotalRate(), "399");
    QTest::keyClick(sheet->m_BistrodeystvieDlg.TotalRate(), Qt::Key_Return);
    EXPECT_EQ(sheet->m_BistrodeystvieDlg.SpeedIndex, 399);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    SheetButton(4)->click();
  });
}

TEST_F(HardwareSheetTest, SavedHardwareFileGetsItsExtensionInAFolderWithADot) {
  const std::filesystem::path folder = std::filesystem::path(vz::test::TestHome()) / "board.v2";
  std::filesystem::create_directories(folder);
  vz::Hooks().askSaveFileName = [&](const std::string&, const std::string&, const std::string&) {
    return (folder / "bench").string();
  };
  RunSheet([&] {
    SheetButton(1)->click();  // "Сохранить"
    SheetButton(4)->click();
  });
  vz::Hooks().askSaveFileName = nullptr;
  EXPECT_TRUE(std::filesystem::exists(folder / "bench.clb"));
  EXPECT_EQ(std::filesystem::file_size(folder / "bench.clb"), 16u);
  EXPECT_FALSE(std::filesystem::exists(folder / "bench"));
}

// A save that failed leaves its name for the next one: the frame's dialog
// opens in that file's folder with the name proposed.
TEST_F(HardwareSheetTest, TheSaveDialogStartsAtTheNameOfASaveThatFailed) {
  const std::filesystem::path folder = std::filesystem::path(vz::test::TestHome()) / "boards";
  std::filesystem::create_directories(folder / "taken.clb");  // a folder where the file would be
  const vz::SettingsHooks::AskFileNameCall framesDialog = vz::Hooks().askSaveFileName;
  ASSERT_TRUE(framesDialog);
  vz::Hooks().askSaveFileName = [&](const std::string&, const std::string&, const std::string&) {
    return (folder / "taken.clb").string();
  };
  QString shownFolder, shownName;
  RunSheet([&] {
    SheetButton(1)->click();  // "Сохранить": the write fails
    ASSERT_EQ(messages.Texts().size(), 1u);
    vz::Hooks().askSaveFileName = framesDialog;
    QTimer::singleShot(0, sheet, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      shownFolder = dialog->directory().absolutePath();
      shownName = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
      dialog->reject();
    });
    SheetButton(1)->click();  // "Сохранить" again
    SheetButton(4)->click();
  });
  EXPECT_EQ(shownFolder.toStdString(), folder.string());
  EXPECT_EQ(shownName.toStdString(), "taken.clb");
}

}  // namespace
