/*
 * Checks the settings sheet, its frame and the hardware dialog on their own, with hooks taking the
 * place of the main frame and the file dialogs. A test usually seeds the profile or installs hooks
 * first and then builds the window, because construction already reads both. It next edits page
 * fields or clicks buttons found by object name, and compares page records, the profile and
 * written files. Hook lambdas capture test locals by reference, so changing a local steers the
 * next call; the fixture puts the saved hooks back afterwards.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "settings/hardwareconfig.h"
#include "settings/settingshooks.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "tests/support/testhome.h"
#include "tests/settings/ui/settingsui_fixture.h"

namespace {

// Every test starts with an empty profile and no main frame.
class SettingsUi : public settings_test::CleanProfileTest {
protected:
    // Creates the directory but not the file, so a name no test has written stands for a missing
    // file. The directory is not emptied between tests, so names must not clash.
    static std::filesystem::path File(const std::string& name) {
        const auto dir = std::filesystem::path(vz::test::TestHome()) / "settings_ui";
        std::filesystem::create_directories(dir);
        return dir / name;
    }
    // Pages initialise on their first showing, so each tab is made current and its events are
    // processed before the next one. Without this, checks of Initialised() would fail for tabs
    // never opened.
    static void ShowAllTabs(QTabWidget* tabs) {
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
        }
    }
};

// Searches all descendants, not only direct children, and gives null for an unknown name. Callers
// click the result at once, so a renamed button crashes the test instead of failing an
// expectation.
QPushButton* Button(QWidget* parent, const QString& name) {
    return parent->findChild<QPushButton*>(name);
}

}  // namespace

TEST_F(SettingsUi, SheetTabsInOrderAndGraduationOnlyInMetrologyMode) {
    CSystemConfigDlg sheet;
    QTabWidget* tabs = sheet.Tabs();
    // The trailing spaces belong to the tab texts, and the comparison is exact.
    const QStringList expected = {"Центр", "Калибровка", "Фильтрация    ", "Пороги     ",
                                  "Доп.канал", "Выход"};
    // Asserted, not just expected, because the loop below indexes the list of expected names by
    // tab number.
    ASSERT_EQ(tabs->count(), expected.size());
    for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(tabs->tabText(i), expected[i]) << i;
    EXPECT_EQ(tabs->indexOf(&sheet.m_GraduirovkaDlg), -1);
    EXPECT_EQ(tabs->indexOf(&sheet.m_SmesiDlg), -1);

    // Metrology mode appends one tab after the six fixed ones, hence index 6. The mixing page gets
    // no tab in either mode.
    sheet.SetMetrologyMode(true);
    ASSERT_EQ(tabs->count(), 7);
    EXPECT_EQ(tabs->tabText(6), QString("Градуировка") + QString(14, ' '));
    EXPECT_EQ(tabs->widget(6), &sheet.m_GraduirovkaDlg);
    sheet.SetMetrologyMode(true);  // once only
    EXPECT_EQ(tabs->count(), 7);
    sheet.SetMetrologyMode(false);
    EXPECT_EQ(tabs->count(), 6);
    EXPECT_EQ(tabs->indexOf(&sheet.m_SmesiDlg), -1);
}

TEST_F(SettingsUi, OperatorsSeeTheGuardedPagesDisabledAdministratorsEnabled) {
    // A new sheet for each kind of user, with the rights set before anything is shown. The pages
    // must therefore keep the lock through their own first initialisation.
    for (bool administrator : {false, true}) {
        CSystemConfigDlg sheet;
        sheet.SetMetrologyMode(true);
        sheet.SetAdministrator(administrator);
        sheet.show();
        ShowAllTabs(sheet.Tabs());
        CSettingsPage* guarded[] = {&sheet.m_CentreDlg, &sheet.m_KalibrovkaDlg,
                                    &sheet.m_CompressDlg, &sheet.m_PorogiDlg,
                                    &sheet.m_DopChanDlg, &sheet.m_VihodDlg};
        for (CSettingsPage* page : guarded) {
            EXPECT_TRUE(page->Initialised());
            EXPECT_EQ(page->isEnabled(), administrator) << page->metaObject()->className();
        }
        // The graduation page is not guarded: it stays enabled for the operator as well.
        EXPECT_TRUE(sheet.m_GraduirovkaDlg.isEnabled());
    }
    // The hardware pages follow the same rule.
    for (bool administrator : {false, true}) {
        // This dialog is never shown, so the rights have to reach its pages without any showing.
        CConfigurationDlg dlg;
        dlg.SetAdministrator(administrator);
        EXPECT_EQ(dlg.m_ChannelsDlg.isEnabled(), administrator);
        EXPECT_EQ(dlg.m_BistrodeystvieDlg.isEnabled(), administrator);
        EXPECT_EQ(dlg.m_AutoSaveCfgDlg.isEnabled(), administrator);
    }
}

TEST_F(SettingsUi, SheetLoadsTheProfileAndGetSysConfigSeesPageEdits) {
    // Written before the sheet is built, since its constructor loads the profile. The real number
    // is stored with a decimal comma, and "190,000000" must be read as 190.
    vz::AppProfile().WriteInt("PorogiSysConfiguration", "PrPorogY", 321);
    vz::AppProfile().WriteString("CompressSysConfiguration", "LowFPassV", "190,000000");
    CSystemConfigDlg sheet;
    EXPECT_EQ(sheet.m_PorogiDlg.rec.PrPorogY, 321);
    SysConfiguration cfg;
    sheet.GetSysConfig(cfg);
    EXPECT_EQ(cfg.Porogi.PrPorogY, 321);
    EXPECT_DOUBLE_EQ(cfg.Filter.LowFPassV, 190);
    // The record is changed directly, without a widget. The second GetSysConfig must collect the
    // pages' records afresh and not return an earlier copy.
    sheet.m_VihodDlg.rec.Zadergka2 = 700;
    sheet.GetSysConfig(cfg);
    EXPECT_EQ(cfg.Vihod.Zadergka2, 700);
}

TEST_F(SettingsUi, FrameHidesAfterOkAndCancelAndShowsThePagesAsBefore) {
    CSysPropertyFrame frame;
    CSystemConfigDlg* sheet = frame.Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(frame.isVisible());
    frame.show();
    EXPECT_EQ(vz::AppProfile().GetInt("MainFrame", "SysPropFrameOpened", -1), 1);
    ShowAllTabs(sheet->Tabs());
    // Index 3 is the thresholds page. It is chosen so that the checks after reopening can tell a
    // kept tab from a reset to the first.
    sheet->Tabs()->setCurrentIndex(3);

    // The two buttons are OK and Cancel. The same result is expected of both: the frame hides, the
    // opened flag becomes 0 and the edited threshold is in the profile, so Cancel here does not
    // undo page edits.
    for (const char* button : {"SheetButton3", "SheetButton4"}) {
        sheet->m_PorogiDlg.rec.PrPorogX2 = 444;
        Button(sheet, button)->click();
        EXPECT_FALSE(frame.isVisible()) << button;
        EXPECT_EQ(vz::AppProfile().GetInt("MainFrame", "SysPropFrameOpened", -1), 0);
        EXPECT_EQ(vz::AppProfile().GetInt("PorogiSysConfiguration", "PrPorogX2", -1), 444);

        frame.show();
        QApplication::processEvents();
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->Tabs()->count(), 6);
        EXPECT_EQ(sheet->Tabs()->currentIndex(), 3);
        EXPECT_EQ(sheet->m_PorogiDlg.rec.PrPorogX2, 444);
        EXPECT_TRUE(sheet->m_PorogiDlg.Initialised());
    }

    // Closing only hides and remembers the place.
    frame.close();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_TRUE(vz::AppProfile().HasKey("SysPropertyFrame", "Rectangle"));
    EXPECT_EQ(vz::AppProfile().GetInt("SysPropertyFrame", "WinState", -1), 1);
}

TEST_F(SettingsUi, FrameRestoresItsRememberedPlace) {
    // The place is read during construction, so it has to be in the profile beforehand. Only the
    // left and top corner, 40 and 30, is compared.
    vz::WriteProfileRect(vz::Rect{40, 30, 400, 500}, "SysPropertyFrame", "Rectangle");
    CSysPropertyFrame frame;
    EXPECT_EQ(frame.pos(), QPoint(40, 30));
}

TEST_F(SettingsUi, ClpSaveAndLoadThroughTheFrame) {
    const auto good = File("frame.clp");
    // Both file hooks return whatever this holds at the moment of the click, so each step below
    // picks its file by assigning it first.
    std::filesystem::path chosen;
    vz::Hooks().askSaveFileName = [&](const std::string& filter, const std::string& ext, const std::string&) {
        EXPECT_EQ(filter, "VERLUN Data Files (*.clp)|*.clp||");
        EXPECT_EQ(ext, "clp");
        return chosen.string();
    };
    vz::Hooks().askOpenFileName = [&](const std::string&, const std::string&, const std::string&) {
        return chosen.string();
    };
    // Counted from before the frame is built. The total of 1 after the load therefore also shows
    // that neither construction nor saving asked for a redraw.
    int redraws = 0;
    vz::Hooks().redrawUnwrappers = [&](int kind, int reset) {
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(reset, 1);
        ++redraws;
    };
    CSysPropertyFrame frame;
    CSystemConfigDlg& sheet = *frame.Sheet();
    sheet.m_DopChanDlg.rec.NomZazor = 3300;
    sheet.m_KalibrovkaDlg.method = 2;
    sheet.m_CentreDlg.centre[5] = {12, 13};

    vz::MessageRecorder messages;
    chosen = good;
    Button(&frame, "SysParamsSave")->click();
    ASSERT_TRUE(std::filesystem::exists(good));
    // Pins the length of the saved block, so a change to the layout of the configuration
    // structures shows up here.
    EXPECT_EQ(std::filesystem::file_size(good), 49424u);

    // Spoils one value on each of three pages, so that the load has to bring every one of them
    // back and cannot pass on leftovers.
    sheet.m_DopChanDlg.rec.NomZazor = 1;
    sheet.m_KalibrovkaDlg.method = 0;
    sheet.m_CentreDlg.centre[5] = {0, 0};
    Button(&frame, "SysParamsLoad")->click();
    EXPECT_EQ(sheet.m_DopChanDlg.rec.NomZazor, 3300);
    EXPECT_EQ(sheet.m_KalibrovkaDlg.method, 2);
    EXPECT_EQ(sheet.m_CentreDlg.centre[5].x, 12);
    EXPECT_EQ(redraws, 1);
    EXPECT_TRUE(messages.Entries().empty());

    // A short file is refused with a message and changes nothing.
    chosen = File("short.clp");
    // The temporary stream closes at the end of this statement, so the five bytes are on disk
    // before the load is clicked.
    std::ofstream(chosen, std::ios::binary) << "short";
    sheet.m_DopChanDlg.rec.NomZazor = 2;
    Button(&frame, "SysParamsLoad")->click();
    EXPECT_EQ(sheet.m_DopChanDlg.rec.NomZazor, 2);
    ASSERT_EQ(messages.Entries().size(), 1u);
    EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::Exclamation);

    // A missing file: nothing changes, no message.
    chosen = File("missing.clp");
    Button(&frame, "SysParamsLoad")->click();
    EXPECT_EQ(messages.Entries().size(), 1u);

    // A save that cannot be written is reported, never silent.
    chosen = File("frame.clp") / "inside.clp";
    Button(&frame, "SysParamsSave")->click();
    ASSERT_EQ(messages.Entries().size(), 2u);
    EXPECT_NE(messages.Entries()[1].text.find("Невозможно"), std::string::npos);
}

TEST_F(SettingsUi, ApplyOnlyRedrawsUntilSomethingWasRecorded) {
    bool analysis = true, stopped = true, opened = false;
    int processed = 0;
    std::vector<std::pair<int, int>> redraws;
    auto& hooks = vz::Hooks();
    hooks.isAnalysisMode = [&] { return analysis; };
    hooks.boardStopped = [&] { return stopped; };
    hooks.openedFromFile = [&] { return opened; };
    hooks.processRecordAgain = [&] { ++processed; };
    hooks.redrawUnwrappers = [&](int k, int r) { redraws.emplace_back(k, r); };
    CSysPropertyFrame frame;
    // Drops any redraws requested while the frame was being built, leaving only those of
    // ApplySettings.
    redraws.clear();

    frame.ApplySettings();
    EXPECT_EQ(processed, 0);
    // In analysis mode with nothing opened from a file, exactly two redraws are asked for, in this
    // order: kind 0 with a reset, then kind 5 without one.
    EXPECT_EQ(redraws, (std::vector<std::pair<int, int>>{{0, 1}, {5, 0}}));

    // With a record opened from a file, applying the settings also processes it again, unless
    // m_bReprocess is 0.
    opened = true;
    frame.ApplySettings();
    EXPECT_EQ(processed, 1);
    frame.m_bReprocess = 0;  // the calibration command runs
    frame.ApplySettings();
    EXPECT_EQ(processed, 1);

    // Outside analysis mode ApplySettings asks for no redraw at all.
    analysis = false;
    redraws.clear();
    frame.ApplySettings();
    EXPECT_TRUE(redraws.empty());
}

TEST_F(SettingsUi, HardwareEditsSurviveTabSwitchesAndCancelChangesNothing) {
    CConfigurationDlg dlg;
    // The profile is empty, so these are the defaults. The 31 channels are 15 pairs and the
    // additional channel: 2 x 15 + 1.
    dlg.ReadProfileSettings();
    EXPECT_EQ(dlg.m_HardwareRecord.AdcFreq, 150);
    EXPECT_EQ(dlg.m_HardwareRecord.AdcChannels, 31);
    EXPECT_EQ(dlg.m_HardwareRecord.GeneralUsil, 4);
    const QStringList tabs = {"Усиление", "Быстродействие", "Автосохранение"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.Tabs()->tabText(i), tabs[i]);
    const HardwareRecord before = dlg.m_HardwareRecord;
    // Set only in the dialog's own settings, not in the profile or on a page. It must survive
    // Cancel as 1, while OK later replaces it with the page's 0.
    dlg.m_AutoSaveSettings.AutoSaveUseMySQL = 1;

    dlg.show();
    QApplication::processEvents();
    QComboBox* gain = dlg.m_ChannelsDlg.GeneralGain();
    gain->setCurrentIndex(3);
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the test emits it itself.
    emit gain->activated(3);
    dlg.Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    dlg.m_BistrodeystvieDlg.TotalRate()->setValue(200);
    dlg.Tabs()->setCurrentIndex(2);
    QApplication::processEvents();
    dlg.m_AutoSaveCfgDlg.CompressionSpin()->setValue(9);
    dlg.Tabs()->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(gain->currentIndex(), 3);
    EXPECT_EQ(dlg.m_ChannelsDlg.GeneralUsil, 3);
    EXPECT_EQ(dlg.m_BistrodeystvieDlg.SpeedIndex, 200);
    EXPECT_EQ(dlg.m_AutoSaveCfgDlg.compression, 9);

    Button(&dlg, "HardwareButton4")->click();
    EXPECT_FALSE(dlg.isVisible());
    // Compares the whole record byte by byte, so fields not named in this test are covered too.
    EXPECT_EQ(std::memcmp(&dlg.m_HardwareRecord, &before, sizeof before), 0);
    EXPECT_EQ(dlg.m_AutoSaveSettings.AutoSaveUseMySQL, 1);
    // Cancel must not even create the key; a default value written to the profile would fail here.
    EXPECT_FALSE(vz::AppProfile().HasKey("SpeedHardwareConfig", "SpeedIndex"));

    // The next opening shows the profile's values again; OK puts edits into force.
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.m_BistrodeystvieDlg.TotalRate()->value(), 150);
    // Index 1 is the default gain of 4, so the index 3 chosen before Cancel is gone.
    EXPECT_EQ(gain->currentIndex(), 1);
    dlg.m_BistrodeystvieDlg.TotalRate()->setValue(250);
    Button(&dlg, "HardwareButton3")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_HardwareRecord.AdcFreq, 250);
    EXPECT_EQ(vz::AppProfile().GetInt("SpeedHardwareConfig", "SpeedIndex", -1), 250);
    EXPECT_EQ(dlg.m_AutoSaveSettings.AutoSaveUseMySQL, 0);
}

TEST_F(SettingsUi, ClbLoadThenCancelLeavesRecordAndProfile) {
    const auto path = File("hw.clb");
    HardwareRecord stored;
    stored.DopChan = 1;
    stored.AdcChannels = 9;
    stored.LayoutByte = 2;
    stored.GeneralUsil = 64;
    stored.DopChanUsil = 16;
    stored.AdcFreq = 300;
    std::string error;
    ASSERT_TRUE(WriteClbFile(path, stored, error));
    // Captured by reference by both hooks, so later assignments redirect the load and the save.
    std::filesystem::path chosen = path;
    vz::Hooks().askOpenFileName = [&](const std::string& filter, const std::string&, const std::string&) {
        EXPECT_EQ(filter, "VERLUN Data Files (*.clb)|*.clb||");
        return chosen.string();
    };
    vz::Hooks().askSaveFileName = [&](const std::string&, const std::string&, const std::string&) {
        return chosen.string();
    };

    CConfigurationDlg dlg;
    dlg.ReadProfileSettings();
    const HardwareRecord before = dlg.m_HardwareRecord;
    dlg.show();
    QApplication::processEvents();
    Button(&dlg, "HardwareButton2")->click();
    // Nine ADC channels with the additional one present leave eight, which makes 4 pairs: (9 - 1)
    // / 2. The gain of 64 is entry 3 of the list.
    EXPECT_EQ(dlg.m_ChannelsDlg.NChan, 4);
    EXPECT_EQ(dlg.m_ChannelsDlg.GeneralGain()->currentIndex(), 3);
    EXPECT_EQ(dlg.m_BistrodeystvieDlg.TotalRate()->value(), 300);
    Button(&dlg, "HardwareButton4")->click();
    // Loading fills only the pages; the record in force and the profile wait for OK.
    EXPECT_EQ(std::memcmp(&dlg.m_HardwareRecord, &before, sizeof before), 0);
    EXPECT_FALSE(vz::AppProfile().HasKey("ChannelsHardwareConfig", "NChan"));

    // A record out of range is refused with a message and changes nothing.
    vz::MessageRecorder messages;
    // A rate of 0 is written without complaint, so the range check belongs to the loading side.
    // The page keeps the 150 it got from the profile when shown again.
    stored.AdcFreq = 0;
    chosen = File("bad.clb");
    ASSERT_TRUE(WriteClbFile(chosen, stored, error));
    dlg.show();
    QApplication::processEvents();
    Button(&dlg, "HardwareButton2")->click();
    EXPECT_EQ(dlg.m_BistrodeystvieDlg.SpeedIndex, 150);
    ASSERT_EQ(messages.Entries().size(), 1u);

    // Saving writes the record built from the pages, 16 bytes.
    chosen = File("saved.clb");
    Button(&dlg, "HardwareButton1")->click();
    EXPECT_EQ(std::filesystem::file_size(chosen), 16u);
    EXPECT_TRUE(dlg.m_strSavePath.empty());
    dlg.reject();
}

TEST_F(SettingsUi, HardwareOkRedesignsFiltersOnlyWhenASwitchIsOn) {
    int designs = 0;
    vz::Hooks().designFilters = [&](FilterDesign&) { ++designs; };
    std::string prepared;
    vz::Hooks().prepareAutoSaveDir = [&](const std::string& dir) {
        prepared = dir;
        return true;
    };
    CSystemConfigDlg sheet;
    CConfigurationDlg dlg;
    // Building the sheet or the dialog may already design the filters, so counting starts here.
    designs = 0;
    sheet.m_CompressDlg.filter.HighPassVkl = 0;
    sheet.m_CompressDlg.filter.LowPassVkl = 0;
    sheet.m_CompressDlg.filter.ZazorPassVkl = 0;
    dlg.show();
    dlg.OnOK();
    EXPECT_EQ(designs, 0);
    EXPECT_EQ(prepared, "C:\\Verlun_RZB_data");
    // One switch is enough. The dialog is not handed the sheet in this test, yet its OK has to see
    // the switches set there.
    sheet.m_CompressDlg.filter.ZazorPassVkl = 1;
    dlg.show();
    dlg.OnOK();
    EXPECT_EQ(designs, 1);
}

TEST_F(SettingsUi, ThresholdHelpersForTheAlarmAndTheColourScheme) {
    // Indexes outside 0 to 3, on either side, give a delay of 0 ms.
    const std::pair<int, int> delays[] = {{0, 10}, {1, 500}, {2, 1500}, {3, 5000}, {4, 0}, {-1, 0}};
    for (auto [index, ms] : delays) EXPECT_EQ(CPorogiDlg::DelayIndexToMs(index), ms) << index;
    // The scheme runs downwards from +20 to -20, so the position is (20 - v) / 40: for 1.0 that is
    // 19 / 40 = 0.475. A value beyond the end, such as 30, is held at 0.
    const std::pair<double, double> positions[] = {{20, 0.0}, {0, 0.5}, {-20, 1.0}, {1.0, 0.475},
                                                   {0.5, 0.4875}, {-0.5, 0.5125}, {30, 0.0}};
    for (auto [v, pos] : positions) EXPECT_DOUBLE_EQ(CPorogiDlg::ValueToSchemePosition(v), pos) << v;

    // The thresholds page shows the default thresholds as 0.5 and 1.0.
    CSystemConfigDlg sheet;
    // Fills the page's values without showing it.
    sheet.m_PorogiDlg.EnsureInitialised();
    EXPECT_DOUBLE_EQ(sheet.m_PorogiDlg.y1, 0.5);
    EXPECT_DOUBLE_EQ(sheet.m_PorogiDlg.y2, 1.0);
}

TEST_F(SettingsUi, GraduationPhaseAndDepthTexts) {
    CGraduirovkaDlg page;
    // Phases are brought into 0 to 180, both ends included: -30 + 180 = 150 and 200 - 180 = 20,
    // while 180 itself stays and does not become 0.
    const std::pair<int, int> phases[] = {{-30, 150}, {200, 20}, {180, 180}, {0, 0}};
    for (auto [in, out] : phases) {
        page.SetPhase(in);
        EXPECT_EQ(page.phase, out) << in;
    }
    page.EnsureInitialised();
    EXPECT_EQ(page.depthText, "0,0");  // "Нет кривой"
    EXPECT_EQ(page.typeText, "Н");

    page.curveCount = 1;
    // The selection counts from one, so 1 means curves[0].
    page.selectedCurve = 1;
    GradCurve& c = page.curves[0];
    // A curve with its hole point at phase 90, a flat inner part and an outer line rising by one
    // tenth per degree from 60. Depths are reckoned in tenths and shown with a decimal comma.
    c = GradCurve{0, 0, 90, 3, 1, 60, 0, 1, 1, 0, "Кривая1", ""};
    struct Case {
        int phase;
        const char* text;
    } cases[] = {
        {90, "> 3,0"},  // the hole point
        {80, "0,0"},    // inner part: 0 + 0 x phase
        {120, "> 3,0"}, // outer: 1 x (120 - 60) = 60 tenths
    };
    for (const Case& k : cases) {
        page.SetPhase(k.phase);
        EXPECT_EQ(page.depthText, k.text) << k.phase;
    }
    c.InnerSlope = 0.1;  // 0.1 x 63 = 6.3 -> 6 tenths
    page.SetPhase(63);
    EXPECT_EQ(page.depthText, "0,6");
    c.HoleFlag = 0;  // no hole point: the outer formula everywhere
    c.OuterPhaseOrigin = 60;
    page.SetPhase(90);  // 1 x 30 = 30 tenths
    EXPECT_EQ(page.depthText, "3,0");
    // 1 x 31 = 31 tenths is past the limit of 30, while exactly 30 above is still shown as a
    // number.
    page.SetPhase(91);
    EXPECT_EQ(page.depthText, "> 3,0");
}

TEST_F(SettingsUi, FrameLivesInTheMdiAreaAndClosingOnlyHidesIt) {
    QMdiArea area;
    area.resize(1400, 900);
    area.show();
    // Not deleted here: the frame becomes a subwindow of the area, which destroys it at the end of
    // the test. It must therefore not delete itself on closing, as it is used again below.
    auto* frame = new CSysPropertyFrame(&area);
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList().front(), frame);
    EXPECT_FALSE(frame->isVisible());
    frame->ShowAsRestored();
    QApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->pos(), QPoint(786, 0));  // the default place
    frame->move(100, 50);
    frame->close();
    QApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(area.subWindowList().size(), 1);  // still there
    vz::Rect r;
    // The fallback is an all-zero rectangle, so 100 and 50 can only come from the place stored on
    // closing.
    vz::GetProfileRect(r, "SysPropertyFrame", "Rectangle", vz::Rect{});
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(vz::AppProfile().GetInt("MainFrame", "SysPropFrameOpened", -1), 0);
}

TEST_F(SettingsUi, MixingPageComputesTheCurrentMixFromTwoChannels) {
    CSmesiDlg page;
    // Channel numbers in AutoMix count from one, while the hook's index counts from zero: channel
    // 1 is the first point, channel 2 the second.
    const CfgPoint points[] = {{3000, 4000}, {-2500, 0}, {0, 0}, {0, 0}};
    vz::Hooks().channelPoint = [&points](int channel, int32_t& x, int32_t& y) {
        x = points[channel].x;
        y = points[channel].y;
        return true;
    };
    page.currentMix = 1;
    EXPECT_EQ(page.AutoMix(1, 2), 1);
    // The amplitudes are 5000, from 3000 and 4000, and 2500. Their ratio of 2.0 is kept in
    // thousandths as 2000. The shift is in whole degrees: the first point lies at 53.13 degrees,
    // giving -53.
    EXPECT_EQ(page.made[1].koef, 2000);
    EXPECT_EQ(page.made[1].shift, -53);
    EXPECT_EQ(page.made[1].mainChannel, 1);
    EXPECT_EQ(page.made[1].auxChannel, 2);
    // The result goes both to the computed mix and to the edited copy, and to the page's displayed
    // values as well.
    EXPECT_EQ(page.edited[1].koef, 2000);
    EXPECT_EQ(page.edited[1].shift, -53);
    EXPECT_DOUBLE_EQ(page.coefficient, 2.0);
    EXPECT_EQ(page.shift, -53);
    EXPECT_EQ(page.made[0].koef, 1000);  // other mixes untouched

    // "нет" names no channel: nothing is computed.
    page.currentMix = 2;
    // Channel 0 in either place stops the computation: 0 is returned, and mix 2 keeps its default
    // coefficient of 1000 and no main channel.
    EXPECT_EQ(page.AutoMix(0, 2), 0);
    EXPECT_EQ(page.AutoMix(1, 0), 0);
    EXPECT_EQ(page.made[2].koef, 1000);
    EXPECT_EQ(page.made[2].mainChannel, 0);
}
