// The centring page in the main frame on the simulated board: "Центр" of
// the toolbar on a live signal, "Всё" on a recording, the refusal of a
// saturated signal, and the offset edits with their spins and clamps.
#include <QAction>
#include <QComboBox>
#include <cstdlib>

#include "acquisition/vxdtest.h"
#include "displays/ui/timeunwrapper.h"
#include "resources/resource.h"
#include "settings/pagevalues.h"
#include "settings/ui/centredlg.h"
#include "settings/ui/compressdlg.h"
#include "tests/settings/ui/pageframe_fixture.h"

namespace {

using pages_test::PageFrameTest;

// A steady signal: each main channel rests at its own balance point, no
// tube and no defect, no noise.
class CentrePage : public PageFrameTest {
protected:
    const char* Signal() const override { return "eddy"; }
    void ConfigureBoard(lcomp::ISimulator& board) override {
        board.Configure("noise_mv", "0");
        board.Configure("drift_mv", DriftMv());
        board.Configure("drift_s", "1000000");
        board.Configure("tube_s", "0.01");
        board.Configure("gap_s", "1000000");
        board.Configure("defects_per_tube", "0");
    }
    virtual const char* DriftMv() const { return "250"; }
    void SetUp() override {
        PageFrameTest::SetUp();
        FilterDesign& filter = Sheet().m_CompressDlg.filter;
        filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;
        filter.DecimVkl = 0;
    }
    int Channels() const { return CAcquisition::GetChannelCount(2); }
    // Centres are whole millivolts: a centred point lies within half a
    // millivolt (3,3 counts at gain 1) of the origin, plus the truncation
    // of the rotation.
    static constexpr int kHalfMillivolt = 4;
};

TEST_F(CentrePage, TheToolbarsCentreBringsEveryLiveChannelOntoTheOrigin) {
    CCentreDlg& page = Show(Sheet().m_CentreDlg);
    ExpectLaidOutWhole(&page);
    ASSERT_EQ(Channels(), 2);
    EXPECT_EQ(page.m_cbChannel->count(), 2) << "the list offers the board's main channels";
    frame->OnStart();
    ASSERT_TRUE(frame->m_bAcquiring);
    Run(400);
    int farthest = 0;
    for (int c = 0; c < Channels(); ++c) {
        const QPoint p = frame->GetChannelPoint(static_cast<uint8_t>(c));
        farthest = std::max({farthest, std::abs(p.x()), std::abs(p.y())});
    }
    ASSERT_GT(farthest, 100) << "the balance points lie off the origin";
    frame->CommandAction(vz::res::ID_CENTRE)->trigger();
    Run(400);
    for (int c = 0; c < Channels(); ++c) {
        const QPoint p = frame->GetChannelPoint(static_cast<uint8_t>(c));
        EXPECT_LE(std::abs(p.x()), kHalfMillivolt) << c;
        EXPECT_LE(std::abs(p.y()), kHalfMillivolt) << c;
    }
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_NE(Config().Centre[0].x, 0);
    frame->OnStop();
}

TEST_F(CentrePage, AllChannelsOfARecordingAreCentredUnderTheSweepsMarker) {
    Record(1500);
    CCentreDlg& page = Show(Sheet().m_CentreDlg);
    Click(page.m_btCentreAll);
    const SysConfiguration cfg = Config();
    CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
    ASSERT_NE(sweep, nullptr);
    const int64_t f = (int64_t{sweep->m_nScrollPos} + sweep->m_nMarkerPos) * sweep->Compression();
    const int m = CAcquisition::GetChannelCount(1);
    for (int c = 0; c < Channels(); ++c) {
        const SamplePair s = frame->m_pAcquisition->ReadTempSamples(vz::FrameValueIndex(f, m, c), 0);
        ASSERT_TRUE(s.x != 0 || s.y != 0) << c;
        const QPoint p = frame->RotateChannel(s.x, s.y, c, cfg);
        EXPECT_LE(std::abs(p.x()), kHalfMillivolt) << c;
        EXPECT_LE(std::abs(p.y()), kHalfMillivolt) << c;
    }
    // "Сброс" of the centre: the current channel, then all.
    Choose(page.m_cbChannel, 1);
    Click(page.m_btResetCurrent);
    EXPECT_EQ(Config().Centre[1].x, 0);
    EXPECT_EQ(Config().Centre[1].y, 0);
    EXPECT_NE(Config().Centre[0].x, 0);
    EXPECT_EQ(page.m_edCentreX->text(), "0,000");
    Click(page.m_btResetAll);
    EXPECT_EQ(Config().Centre[0].x, 0);
}

// The offsets take a minus sign, are clamped to 20 (5 V) on leaving and
// moved by 0,1 per arrow step.
TEST_F(CentrePage, OffsetEditsAndTheirArrows) {
    CCentreDlg& page = Show(Sheet().m_CentreDlg);
    Type(page.m_edSmeshX, "-1");
    EXPECT_EQ(Config().Smesh[0].x, -250);
    TypeAndLeave(page.m_edSmeshY, "25");
    EXPECT_EQ(page.m_edSmeshY->text(), "20,000");
    EXPECT_EQ(Config().Smesh[0].y, 5000);
    TypeAndLeave(page.m_edSmeshX, "-19,95");
    Down(page.m_spSmeshX, 2);
    EXPECT_EQ(page.m_edSmeshX->text(), "-20,000");
    EXPECT_EQ(Config().Smesh[0].x, -5000);
    Up(page.m_spSmeshX, 3);
    EXPECT_EQ(page.m_edSmeshX->text(), "-19,700");
    EXPECT_EQ(Config().Smesh[0].x, -4925);
    // The other channel keeps its own offsets; "Сброс" clears them.
    Choose(page.m_cbChannel, 1);
    EXPECT_EQ(page.m_edSmeshX->text(), "0,000");
    Up(page.m_spSmeshY);
    EXPECT_EQ(Config().Smesh[1].y, 25);
    Click(page.m_btSmeshResetCurrent);
    EXPECT_EQ(Config().Smesh[1].y, 0);
    EXPECT_EQ(Config().Smesh[0].x, -4925);
    Click(page.m_btSmeshResetAll);
    EXPECT_EQ(Config().Smesh[0].x, 0);
    EXPECT_EQ(Config().Smesh[0].y, 0);
}

// A signal at the limit of the converter: centring refuses and changes
// nothing, neither the page, nor the configuration, nor the profile.
class SaturatedCentrePage : public CentrePage {
protected:
    const char* DriftMv() const override { return "2000"; }
};

TEST_F(SaturatedCentrePage, ARefusedCentringChangesNothing) {
    // The largest gain drives the balance points to the limit.
    for (int c = 0; c < 2; ++c) Sheet().m_KalibrovkaDlg.tables[0][c].koef = 30000;
    CCentreDlg& page = Show(Sheet().m_CentreDlg);
    Type(page.m_edSmeshX, "1");
    Record(1500);
    Sheet().SaveToProfile();
    const SysConfiguration before = Config();
    const std::string profileBefore = vz::AppProfile().GetString("CentreSysConfiguration", "0 CentreX", "?");
    const QString shown = page.m_edCentreX->text();
    Click(page.m_btCentreAll);
    ASSERT_EQ(messages.Texts(),
              std::vector<std::string>{"Сигнал выходит за границы диапазона. Центрирование невозможно"});
    EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::Stop);
    Click(page.m_btCentreCurrent);
    EXPECT_EQ(messages.Texts().size(), 2u);
    const SysConfiguration after = Config();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    Sheet().SaveToProfile();
    EXPECT_EQ(vz::AppProfile().GetString("CentreSysConfiguration", "0 CentreX", "?"), profileBefore);
    EXPECT_EQ(page.m_edCentreX->text(), shown);
    EXPECT_EQ(page.m_edSmeshX->text(), "1");
}

}  // namespace
