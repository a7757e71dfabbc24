// The thresholds page in the main frame on the simulated board: the zone and
// the projection thresholds typed, spun and left, their clamps, the
// exclusive switches, the alarm and its duration, the colours, and the
// colour scheme that follows the Y thresholds byte for byte.
#include <QColorDialog>
#include <QTimer>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/ui/mainfrm.h"
#include "displays/colorscheme.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "settings/settingshooks.h"
#include "settings/sysconfigsheet.h"
#include "settings/ui/colorbutton.h"
#include "settings/ui/porogidlg.h"
#include "tests/settings/ui/pageframe_fixture.h"

namespace {

using pages_test::PageFrameTest;

class PorogiPage : public PageFrameTest {
protected:
    std::filesystem::path SchemePath() { return vz::SystemSchemePath(frame->m_strCurrentDir); }
    std::vector<uint8_t> SchemeBytes() {
        std::ifstream in(SchemePath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
        // Hex words as a dump shows them: bytes in file order.
        std::vector<uint8_t> bytes;
        for (uint32_t w : words)
            for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(w >> shift));
        return bytes;
    }
};

TEST_F(PorogiPage, TypedYThresholdsWriteTheColourSchemeByteForByte) {
    CPorogiDlg& page = Show(Sheet().m_PorogiDlg);
    ExpectLaidOutWhole(&page);
    TypeAndLeave(page.m_edY2, "1");
    TypeAndLeave(page.m_edY1, "0,5");
    EXPECT_EQ(Config().Porogi.PrPorogY, 125);
    EXPECT_EQ(Config().Porogi.PrPorogY2, 250);
    EXPECT_EQ(page.m_edY1->text(), "0,5");  // left within its bounds: not refilled
    const std::vector<uint8_t> defaults =
        Words({0x00000000, 0x00000000, 0x00000000, 0x00000000, 0xffffffff, 0x01000000, 0x06000000, 0xff000000,
               0x00000000, 0xffff0000, 0x3333f33e, 0x0000ff00, 0x9a99f93e, 0xffff0000, 0x3333033f, 0xff000000,
               0x6666063f, 0xff000000, 0x0000803f});
    ASSERT_EQ(defaults.size(), 76u);
    EXPECT_EQ(SchemeBytes(), defaults);

    // Threshold Y2 typed as 0: no peg for it, a yellow peg at 0.0.
    Type(page.m_edY2, "0");
    EXPECT_EQ(Config().Porogi.PrPorogY2, 0);
    const std::vector<uint8_t> noSecond = SchemeBytes();
    ASSERT_EQ(noSecond.size(), 60u);
    EXPECT_EQ(std::vector<uint8_t>(noSecond.begin() + 24, noSecond.begin() + 36),
              Words({0x04000000, 0xffff0000, 0x00000000}));
    EXPECT_EQ(std::vector<uint8_t>(noSecond.begin() + 36, noSecond.end()),
              Words({0x0000ff00, 0x9a99f93e, 0xffff0000, 0x3333033f, 0xff000000, 0x0000803f}));
    // "Сброс" of the projection thresholds leaves only the two ends.
    Click(page.m_btProjectionReset);
    EXPECT_EQ(Config().Porogi.PrPorogY, 0);
    EXPECT_EQ(SchemeBytes().size(), 44u);
    EXPECT_TRUE(messages.Texts().empty());

    // A spin step of threshold Y2 rewrites it as well.
    Up(page.m_spY2, 2);
    EXPECT_EQ(Config().Porogi.PrPorogY2, 50);
    CGradient scheme;
    ASSERT_TRUE(vz::ReadSchemeFile(SchemePath(), scheme));
    EXPECT_EQ(scheme, vz::MakeThresholdScheme(0, 50));
}

TEST_F(PorogiPage, AClpLoadAndAProfileLoadRewriteTheScheme) {
    Show(Sheet().m_PorogiDlg);
    SysConfiguration block = Config();
    block.Porogi.PrPorogY = 500;
    block.Porogi.PrPorogY2 = 1000;
    const auto clp = std::filesystem::path(vz::ProfilePath()).parent_path() / "thresholds.clp";
    std::string error;
    ASSERT_TRUE(WriteClpFile(clp, block, error)) << error;
    vz::Hooks().askOpenFileName = [&](const std::string&, const std::string&, const std::string&) { return clp.string(); };
    Click(frame->m_pSysPropertyFrame->findChild<QPushButton*>("SysParamsLoad"));
    vz::Hooks().askOpenFileName = nullptr;
    CGradient scheme;
    ASSERT_TRUE(vz::ReadSchemeFile(SchemePath(), scheme));
    EXPECT_EQ(scheme, vz::MakeThresholdScheme(500, 1000));
    EXPECT_EQ(Sheet().m_PorogiDlg.m_edY2->text(), "4,000");

    // The profile's thresholds in force after the frame is shown again.
    vz::AppProfile().WriteInt("PorogiSysConfiguration", "PrPorogY", 100);
    vz::AppProfile().WriteInt("PorogiSysConfiguration", "PrPorogY2", 200);
    frame->m_pSysPropertyFrame->hide();
    vz::AppProfile().WriteInt("PorogiSysConfiguration", "PrPorogY", 100);
    vz::AppProfile().WriteInt("PorogiSysConfiguration", "PrPorogY2", 200);
    frame->m_pSysPropertyFrame->show();
    ASSERT_TRUE(vz::ReadSchemeFile(SchemePath(), scheme));
    EXPECT_EQ(scheme, vz::MakeThresholdScheme(100, 200));
}

TEST_F(PorogiPage, LeavingAnEditClampsTheThresholdsAndRadii) {
    CPorogiDlg& page = Show(Sheet().m_PorogiDlg);
    TypeAndLeave(page.m_edX2, "30");
    EXPECT_EQ(page.m_edX2->text(), "20,000");
    EXPECT_EQ(Config().Porogi.PrPorogX2, 5000);
    TypeAndLeave(page.m_edX2, "2");
    TypeAndLeave(page.m_edX1, "3");
    EXPECT_EQ(page.m_edX1->text(), "2,000");
    EXPECT_EQ(Config().Porogi.PrPorogX, 500);
    // While typing, the value is stored as typed; a comma alone or a point is no number.
    Type(page.m_edX1, "1,25");
    EXPECT_EQ(Config().Porogi.PrPorogX, 313);  // 1,25 / 4 x 1000 = 312,5, rounded
    Type(page.m_edX1, "1.5");
    EXPECT_EQ(Config().Porogi.PrPorogX, 0);
    Leave(page.m_edX1);

    // The radii: no minus sign; radius 1 kept below radius 2.
    TypeAndLeave(page.m_edRadius2, "1");
    Type(page.m_edRadius1, "-1");
    EXPECT_EQ(Config().Porogi.Radius, 0);
    TypeAndLeave(page.m_edRadius1, "1,5");
    EXPECT_EQ(page.m_edRadius1->text(), "1,000");
    EXPECT_EQ(Config().Porogi.Radius, 250);
    Up(page.m_spRadius2, 3);
    EXPECT_EQ(page.m_edRadius2->text(), "1,300");
    EXPECT_EQ(Config().Porogi.Radius2, 325);

    // The centre angle takes a minus sign; both angles are clamped on leaving.
    TypeAndLeave(page.m_edCentreAngle, "-45");
    EXPECT_EQ(Config().Porogi.FirstAngle, -45);
    TypeAndLeave(page.m_edCentreAngle, "-200");
    EXPECT_EQ(page.m_edCentreAngle->text(), "-180");
    EXPECT_EQ(Config().Porogi.FirstAngle, -180);
    Down(page.m_spCentreAngle);
    EXPECT_EQ(Config().Porogi.FirstAngle, -180);
    TypeAndLeave(page.m_edOpening, "190");
    EXPECT_EQ(Config().Porogi.LastAngle, 180);
    Down(page.m_spOpening, 2);
    EXPECT_EQ(Config().Porogi.LastAngle, 178);
    Click(page.m_btZoneReset);
    const PorogiConfiguration p = Config().Porogi;
    EXPECT_EQ(p.FirstAngle, 0);
    EXPECT_EQ(p.LastAngle, 0);
    EXPECT_EQ(p.Radius, 0);
    EXPECT_EQ(p.Radius2, 0);
    EXPECT_EQ(page.m_edRadius2->text(), "0,000");
}

TEST_F(PorogiPage, ZoneAndProjectionExcludeEachOtherAndTheAlarmNeedsOne) {
    CPorogiDlg& page = Show(Sheet().m_PorogiDlg);
    ASSERT_EQ(Config().Porogi.PrPorogVkl, 1);  // the profile's default
    Click(page.m_chProjectionOn);
    EXPECT_EQ(Config().Porogi.PrPorogVkl, 0);
    EXPECT_EQ(Config().Porogi.bVkl, 0);
    Click(page.m_chAlarm);  // neither on: the alarm cannot be switched
    EXPECT_FALSE(page.m_chAlarm->isChecked());
    Click(page.m_chZoneOn);
    EXPECT_EQ(Config().Porogi.bVkl, 1);
    EXPECT_EQ(Config().Porogi.PrPorogVkl, 0);
    Click(page.m_chProjectionOn);
    EXPECT_EQ(Config().Porogi.bVkl, 0);
    EXPECT_FALSE(page.m_chZoneOn->isChecked());
    EXPECT_EQ(Config().Porogi.PrPorogVkl, 1);
    Click(page.m_chAlarm);
    EXPECT_TRUE(page.m_chAlarm->isChecked());
    EXPECT_EQ(Config().Porogi.bVklSignalize, 1);
    Click(page.m_chAlarm);
    EXPECT_EQ(Config().Porogi.bVklSignalize, 0);

    Choose(page.m_cbDuration, 2);
    EXPECT_EQ(Config().Porogi.ZadergkaIndex, 2);
    EXPECT_EQ(CPorogiDlg::DelayIndexToMs(Config().Porogi.ZadergkaIndex), 1500);
    EXPECT_EQ(CPorogiDlg::DelayIndexToMs(4), 0);

    const int32_t first = Config().Porogi.bUseFirstChannel;
    Click(page.m_chFirstChannel);
    EXPECT_EQ(Config().Porogi.bUseFirstChannel, first ? 0 : 1);
    const int32_t highlight = Config().Porogi.IsPorogColor;
    Click(page.m_chHighlight);
    EXPECT_EQ(Config().Porogi.IsPorogColor, highlight ? 0 : 1);
    Click(page.m_chInverse);
    EXPECT_EQ(Config().Porogi.bInv, 1);
}

// Outside analysis mode a threshold change asks the time sweep and the
// fragment for a whole new picture, and the alarm switch clears both
// windows' alarm states.
TEST_F(PorogiPage, OutsideAnalysisTheSweepAndTheFragmentFollowTheThresholds) {
    frame->OnAnalysisMode();
    ASSERT_EQ(frame->m_bAnalysisMode, 0);
    CFragmentUnwrapper* fragment = frame->OpenFragmentWindow();
    ASSERT_NE(fragment, nullptr);
    ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
    CPorogiDlg& page = Show(Sheet().m_PorogiDlg);
    fragment->m_bClear = 0;
    frame->m_pTimeUnwrapper->m_bClear = 0;
    TypeAndLeave(page.m_edY2, "1,5");
    EXPECT_EQ(fragment->m_bClear, 1);
    EXPECT_EQ(frame->m_pTimeUnwrapper->m_bClear, 1);

    fragment->m_nTraceLevel.fill(2);
    frame->m_pTimeUnwrapper->m_nTraceLevel.fill(1);
    Click(page.m_chAlarm);
    for (int32_t level : fragment->m_nTraceLevel) EXPECT_EQ(level, 0);
    for (int32_t level : frame->m_pTimeUnwrapper->m_nTraceLevel) EXPECT_EQ(level, 0);
}

TEST_F(PorogiPage, AColourChosenInTheDialogBecomesTheThresholdColour) {
    CPorogiDlg& page = Show(Sheet().m_PorogiDlg);
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QColorDialog*>(w)) {
                dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
                dialog->accept();
            }
        }
    });
    Click(page.m_btColour[2]);
    EXPECT_EQ(Config().Porogi.PorogColor3, 0x563412u);
    EXPECT_EQ(page.m_btColour[2]->Colour(), 0x563412u);
}

}  // namespace
