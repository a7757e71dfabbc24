// The pages of the hardware-settings sheet: the autosave page's switches and
// spins, the sampling-rate page's spin and per-channel rate, and the pages
// that are built but never shown.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "settings/settingshooks.h"
#include "settings/ui/configurationdlg.h"
#include "tests/settings/ui/settingsui_fixture.h"

namespace {

// An empty profile and no main frame unless a test installs one.
class HardwareSheetPages : public settings_test::CleanProfileTest {};

}  // namespace

TEST_F(HardwareSheetPages, AutoSaveControlsFollowTheUseAndAutoSwitches) {
    int computations = 0;
    vz::Hooks().computeAutoSaveCompression = [&computations] { ++computations; };
    CAutoSaveCfgDlg page;
    struct Case {
        int use, automatic;
        bool others, compression;  // enabled: dir, portion, "Авто", database; compression
    } cases[] = {
        {0, 0, false, false},
        {0, 1, false, false},
        {1, 1, true, false},
        {1, 0, true, true},
    };
    for (const Case& c : cases) {
        page.use = c.use;
        page.compressionAuto = c.automatic;
        page.UpdateControls();
        SCOPED_TRACE(testing::Message() << "use " << c.use << ", auto " << c.automatic);
        EXPECT_TRUE(page.UseBox()->isEnabled());
        EXPECT_EQ(page.DirEdit()->isEnabled(), c.others);
        EXPECT_EQ(page.PortionSpin()->isEnabled(), c.others);
        EXPECT_EQ(page.AutoBox()->isEnabled(), c.others);
        EXPECT_EQ(page.DatabaseBox()->isEnabled(), c.others);
        EXPECT_EQ(page.CompressionSpin()->isEnabled(), c.compression);
    }
    EXPECT_EQ(computations, 0);  // refilling the controls runs no handler

    // The operator's clicks: "Авто" on disables the compression and runs the
    // portion computation; off enables it again.
    page.AutoBox()->click();
    EXPECT_EQ(page.compressionAuto, 1);
    EXPECT_FALSE(page.CompressionSpin()->isEnabled());
    EXPECT_EQ(computations, 1);
    page.AutoBox()->click();
    EXPECT_EQ(page.compressionAuto, 0);
    EXPECT_TRUE(page.CompressionSpin()->isEnabled());
    EXPECT_EQ(computations, 1);
    // "Автоматическое сохранение данных" off leaves only itself enabled.
    page.UseBox()->click();
    EXPECT_EQ(page.use, 0);
    EXPECT_FALSE(page.DirEdit()->isEnabled());
    EXPECT_FALSE(page.CompressionSpin()->isEnabled());
    EXPECT_TRUE(page.UseBox()->isEnabled());
}

TEST_F(HardwareSheetPages, PortionAndCompressionSpins) {
    CAutoSaveCfgDlg page;
    page.compressionAuto = 0;
    page.UpdateControls();
    QSpinBox* portion = page.PortionSpin();
    struct Step {
        int from, steps, to;
    } portionSteps[] = {
        {125, 1, 130},   // typed 125 stays until the spin: 135 rounded down
        {125, -1, 110},  // 115 rounded down
        {10, -1, 10},    // never below 10
        {15, -1, 10},
        {120, 1, 130},
    };
    for (const Step& s : portionSteps) {
        portion->setValue(s.from);
        EXPECT_EQ(page.portionTime, s.from) << "typed " << s.from;
        portion->stepBy(s.steps);
        EXPECT_EQ(page.portionTime, s.to) << s.from << " by " << s.steps;
    }
    QSpinBox* compression = page.CompressionSpin();
    const Step compressionSteps[] = {{1000, 1, 1000}, {1, -1, 1}, {7, 1, 8}, {7, -1, 6}};
    for (const Step& s : compressionSteps) {
        compression->setValue(s.from);
        compression->stepBy(s.steps);
        EXPECT_EQ(page.compression, s.to) << s.from << " by " << s.steps;
    }
}

TEST_F(HardwareSheetPages, TotalRateSpinStaysWithinItsRange) {
    CChannelsDlg channels;
    CBistrodeystvieDlg page(&channels);
    const struct {
        int from, steps, to;
    } steps[] = {{400, 1, 400}, {1, -1, 1}, {150, 1, 151}, {150, -1, 149}};
    for (const auto& s : steps) {
        page.TotalRate()->setValue(s.from);
        page.TotalRate()->stepBy(s.steps);
        EXPECT_EQ(page.SpeedIndex, s.to) << s.from << " by " << s.steps;
    }
}

TEST_F(HardwareSheetPages, PasiveRateIsThePagesRateOnlyWhenThePageWasShown) {
    // With a main frame the sampling-rate page divides by 2 x 15 main
    // channels (5.000 kHz at 150 kHz); the sheet's profile read divides by
    // 2 x (15 + 1) (4.688 kHz).
    vz::Hooks().isAnalysisMode = [] { return false; };
    CConfigurationDlg dlg;
    auto ok = [&dlg] { dlg.findChild<QPushButton*>("HardwareButton3")->click(); };
    auto pasiveRate = [] { return vz::AppProfile().GetInt("SpeedHardwareConfig", "PasiveRate", -1); };

    // Never shown in this opening.
    dlg.show();
    QApplication::processEvents();
    ok();
    EXPECT_EQ(pasiveRate(), 4688);

    // Shown by switching to its tab.
    dlg.show();
    QApplication::processEvents();
    dlg.Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(dlg.m_BistrodeystvieDlg.perChannelRate, 5.0);
    ok();
    EXPECT_EQ(pasiveRate(), 5000);

    // Shown because the sheet opens on its tab.
    dlg.show();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(dlg.m_BistrodeystvieDlg.perChannelRate, 5.0);
    ok();
    EXPECT_EQ(pasiveRate(), 5000);

    // Back to the first tab before the next opening: never shown again.
    dlg.Tabs()->setCurrentIndex(0);
    dlg.show();
    QApplication::processEvents();
    ok();
    EXPECT_EQ(pasiveRate(), 4688);
}

TEST_F(HardwareSheetPages, AnEmptyAutosaveFolderIsRefusedAtOk) {
    vz::MessageRecorder messages;
    vz::Hooks().isAnalysisMode = [] { return true; };
    CConfigurationDlg dlg;
    dlg.show();
    QApplication::processEvents();
    const std::string kept = dlg.m_AutoSaveSettings.AutoSaveDir;
    ASSERT_FALSE(kept.empty());
    // The operator clears "Каталог сохранения" with autosave on and presses "OK".
    dlg.Tabs()->setCurrentWidget(&dlg.m_AutoSaveCfgDlg);
    QLineEdit* edit = dlg.m_AutoSaveCfgDlg.DirEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_TRUE(edit->text().isEmpty());
    dlg.Tabs()->setCurrentIndex(0);  // the operator looks at another page before "OK"
    dlg.findChild<QPushButton*>("HardwareButton3")->click();
    QApplication::processEvents();
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_NE(messages.Texts()[0].find("Каталог сохранения"), std::string::npos);
    EXPECT_TRUE(dlg.isVisible()) << "the sheet stays open";
    EXPECT_EQ(dlg.Tabs()->currentWidget(), &dlg.m_AutoSaveCfgDlg) << "on the autosave page";
    EXPECT_EQ(dlg.m_AutoSaveSettings.AutoSaveDir, kept);
    EXPECT_EQ(vz::AppProfile().GetString("AutoSaveCfg", "AutoSaveDir", "none"), "none") << "nothing written";
    // A folder typed in is taken.
    QTest::keyClicks(edit, "D:\\Parts");
    dlg.findChild<QPushButton*>("HardwareButton3")->click();
    QApplication::processEvents();
    EXPECT_EQ(messages.Texts().size(), 1u);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_AutoSaveSettings.AutoSaveDir, "D:\\Parts");
    // With autosave off the folder does not matter.
    dlg.show();
    QApplication::processEvents();
    dlg.m_AutoSaveCfgDlg.UseBox()->click();
    edit->clear();
    dlg.findChild<QPushButton*>("HardwareButton3")->click();
    EXPECT_EQ(messages.Texts().size(), 1u);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(HardwareSheetPages, HarmonicsAndGainPagesAreBuiltButNeverOffered) {
    CConfigurationDlg dlg;
    EXPECT_EQ(dlg.Tabs()->count(), 3);
    EXPECT_EQ(dlg.Tabs()->indexOf(&dlg.m_HarmonicsDlg), -1);
    EXPECT_EQ(dlg.Tabs()->indexOf(&dlg.m_UsilenieDlg), -1);
    dlg.show();
    QApplication::processEvents();
    for (int i = 0; i < dlg.Tabs()->count(); ++i) dlg.Tabs()->setCurrentIndex(i);
    QApplication::processEvents();
    EXPECT_FALSE(dlg.m_HarmonicsDlg.isVisible());
    EXPECT_FALSE(dlg.m_UsilenieDlg.isVisible());
    // Their construction values.
    EXPECT_EQ(dlg.m_HarmonicsDlg.freqCode, 1);
    EXPECT_EQ(dlg.m_HarmonicsDlg.current, 0);
    for (int h = 1; h <= 128; ++h) {
        const HarmonicRecord& r = dlg.m_HarmonicsDlg.table[h];
        ASSERT_EQ(r.freqCode, 1) << h;
        for (int o = 0; o < 11; ++o) {
            ASSERT_EQ(r.amplitude[o], 1) << h;
            ASSERT_EQ(r.phase[o], 1) << h;
        }
    }
    EXPECT_EQ(dlg.m_UsilenieDlg.gainTextA, "откл.");
    EXPECT_EQ(dlg.m_UsilenieDlg.gainTextB, "откл.");
    EXPECT_EQ(dlg.m_UsilenieDlg.gainCodeA + dlg.m_UsilenieDlg.compensationB, 0);
    dlg.reject();
}
