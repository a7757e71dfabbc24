// The additional-channel page in the main frame on the simulated board:
// "По максимуму" and "Центрир." on the live gap signal, their refusals, and
// the edits with their spins and clamps.
#include <QClipboard>
#include <QKeyEvent>
#include <QPushButton>
#include <cmath>
#include <cstdlib>

#include "acquisition/vxdtest.h"
#include "platform/numtext.h"
#include "settings/pagevalues.h"
#include "settings/ui/compressdlg.h"
#include "settings/ui/dopchandlg.h"
#include "settings/ui/kalibrovkadlg.h"
#include "tests/settings/ui/pageframe_fixture.h"

namespace {

using pages_test::PageFrameTest;

// A tube stays in the coil: the additional channel shows a steady gap.
class DopChanPage : public PageFrameTest {
protected:
    const char* Signal() const override { return "eddy"; }
    void ConfigureBoard(lcomp::ISimulator& board) override {
        board.Configure("noise_mv", "0");
        board.Configure("drift_mv", "0");
        board.Configure("tube_s", "1000000");
        board.Configure("defects_per_tube", "0");
        board.Configure("gap_v", "1.5");
    }
    void SetUp() override {
        PageFrameTest::SetUp();
        FilterDesign& filter = Sheet().m_CompressDlg.filter;
        filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;
        filter.DecimVkl = 0;
    }
    QPoint DopPoint() {
        return frame->GetChannelPoint(static_cast<uint8_t>(vz::DopChanPairIndex(CAcquisition::GetChannelCount(1))));
    }
};

TEST_F(DopChanPage, ByMaximumPutsTheLivePointOnMinusYBeyondTheThreshold) {
    CDopChanDlg& page = Show(Sheet().m_DopChanDlg);
    ExpectLaidOutWhole(&page);
    TypeAndLeave(page.m_edThreshold, "2");
    ASSERT_EQ(Config().DopChan.NomZazor, 2000);
    frame->OnStart();
    ASSERT_TRUE(frame->m_bAcquiring);
    Run(300);
    const QPoint before = DopPoint();
    ASSERT_GT(std::abs(before.y()), 1000) << "the gap of the tube in the coil";
    Click(page.m_btMaximum);
    EXPECT_TRUE(messages.Texts().empty());
    const DopChanConfiguration d = Config().DopChan;
    EXPECT_EQ(d.DopKoef % 10, 0) << "a multiple of 0,01";
    EXPECT_GE(d.DopSdvig, -180);
    EXPECT_LE(d.DopSdvig, 180);
    EXPECT_EQ(page.m_edKoef->text(), QString::fromStdString(vz::FormatFixed(d.DopKoef / 1000.0, 3)));
    Run(300);
    const double target = 1.2 * 2000 / 4 * 6.5536;  // 1,2 x the threshold, in counts
    const QPoint after = DopPoint();
    // The gain is kept in steps of 0,01 and the shift in whole degrees.
    EXPECT_NEAR(after.y(), -target, (0.01 / (d.DopKoef / 1000.0) + 0.01) * target);
    EXPECT_NEAR(after.x(), 0, 0.02 * target);

    // "Центрир." brings the live point onto the origin (within half a millivolt).
    Click(page.m_btCentre);
    Run(300);
    const QPoint centred = DopPoint();
    EXPECT_LE(std::abs(centred.x()), 4 * d.DopKoef / 1000 + 1);
    EXPECT_LE(std::abs(centred.y()), 4 * d.DopKoef / 1000 + 1);
    EXPECT_NE(Config().DopChan.DopCentreY, 0);

    // A point at the origin gives no direction: refused, nothing changes.
    const SysConfiguration kept = Config();
    Click(page.m_btMaximum);
    ASSERT_EQ(messages.Texts().size(), 1u);
    EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::Stop);
    const SysConfiguration after2 = Config();
    EXPECT_EQ(std::memcmp(&kept.DopChan, &after2.DopChan, offsetof(DopChanConfiguration, CurrentZazor)), 0);
    frame->OnStop();
}

TEST_F(DopChanPage, WithoutTheAdditionalChannelBothCommandsRefuse) {
    CDopChanDlg& page = Show(Sheet().m_DopChanDlg);
    const SysConfiguration before = Config();
    const int32_t dop = CurrentChannelLayout.DopChan;
    CurrentChannelLayout.DopChan = 0;
    Click(page.m_btCentre);
    Click(page.m_btMaximum);
    CurrentChannelLayout.DopChan = dop;
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Дополнительный канал отключен. Центрирование невозможно",
                                                          "Дополнительный канал отключен. Калибровка невозможна"}));
    const SysConfiguration after = Config();
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(DopChanPage, EditsKeepTheirRanges) {
    CDopChanDlg& page = Show(Sheet().m_DopChanDlg);
    Type(page.m_edKoef, "40");
    EXPECT_EQ(Config().DopChan.DopKoef, 30000);
    EXPECT_EQ(page.m_edKoef->text(), "30,000");
    // The decimals are typed into the value shown: the edit takes no comma.
    Click(page.m_btCalibrationReset);
    ASSERT_EQ(page.m_edKoef->text(), "1,000");
    page.m_edKoef->end(false);
    QTest::keyClick(page.m_edKoef, Qt::Key_Backspace);
    QTest::keyClicks(page.m_edKoef, "1");
    EXPECT_EQ(page.m_edKoef->text(), "1,001");
    EXPECT_EQ(Config().DopChan.DopKoef, 1001);
    Up(page.m_spKoef, 2);
    EXPECT_EQ(page.m_edKoef->text(), "1,021");
    EXPECT_EQ(Config().DopChan.DopKoef, 1021);
    Type(page.m_edSdvig, "-45");
    EXPECT_EQ(Config().DopChan.DopSdvig, -45);
    Type(page.m_edSdvig, "200");
    EXPECT_EQ(Config().DopChan.DopSdvig, 180);
    Up(page.m_spSdvig);
    EXPECT_EQ(Config().DopChan.DopSdvig, 180);
    Click(page.m_btCalibrationReset);
    EXPECT_EQ(Config().DopChan.DopKoef, 1000);
    EXPECT_EQ(Config().DopChan.DopSdvig, 0);
    // The threshold: a spin step is 0,1; no minus sign; kept within 20 (5 V).
    TypeAndLeave(page.m_edThreshold, "1");
    Up(page.m_spThreshold, 3);
    EXPECT_EQ(page.m_edThreshold->text(), "1,3");
    EXPECT_EQ(Config().DopChan.NomZazor, 1300);
    Type(page.m_edThreshold, "-1");
    EXPECT_EQ(Config().DopChan.NomZazor, 1000);
    TypeAndLeave(page.m_edThreshold, "99999999");
    EXPECT_EQ(Config().DopChan.NomZazor, 20000);
    // The delays: 0..5000 ms in steps of 10.
    Type(page.m_edDelayStart, "7000");
    EXPECT_EQ(Config().DopChan.DalayStart, 5000.0);
    Down(page.m_spDelayStart, 2);
    EXPECT_EQ(Config().DopChan.DalayStart, 4980.0);
    Type(page.m_edDelayStop, "25");
    Down(page.m_spDelayStop, 3);
    EXPECT_EQ(Config().DopChan.DelayStop, 0.0);
    Click(page.m_btCentreReset);
    EXPECT_EQ(Config().DopChan.DopCentreX, 0);
}

}  // namespace

namespace {

// The digits-only edits of the calibration page and of this page take
// digits from the keyboard and nothing else: a letter, a sign or a comma
// typed, or a paste holding one, leaves the text and the value as they
// are (no fallback value is put in force); digits are taken as typed.
TEST_F(PageFrameTest, DigitsOnlyEditsTakeNothingButDigitsFromTheKeyboard) {
    Record(200);  // in analysis mode a taken value would process the recording again
    CKalibrovkaDlg& calibration = Show(Sheet().m_KalibrovkaDlg);
    Choose(calibration.m_cbChannel, 0);
    CDopChanDlg& dop = Sheet().m_DopChanDlg;
    struct Case {
        const char* name;
        bool calibrationPage;
        CValueEdit* CDopChanDlg::*dopEdit;  // on the additional-channel page
        double (*value)(const SysConfiguration&);
    } cases[] = {
        {"Коэффициент", true, nullptr, [](const SysConfiguration& c) { return double(c.Calibration[0][0].koef); }},
        {"Коэффициент:", false, &CDopChanDlg::m_edKoef, [](const SysConfiguration& c) { return double(c.DopChan.DopKoef); }},
        {"Порог срабатывания:", false, &CDopChanDlg::m_edThreshold,
         [](const SysConfiguration& c) { return double(c.DopChan.NomZazor); }},
        {"Задержка включения", false, &CDopChanDlg::m_edDelayStart, [](const SysConfiguration& c) { return c.DopChan.DalayStart; }},
        {"Задержка выключения", false, &CDopChanDlg::m_edDelayStop, [](const SysConfiguration& c) { return c.DopChan.DelayStop; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CValueEdit* edit = c.calibrationPage ? Show(calibration).m_edKoef : Show(dop).*c.dopEdit;
        TypeAndLeave(edit, "2");
        const QString shown = edit->text();
        const double value = c.value(Config());
        edit->setFocus();
        edit->end(false);
        for (const char* key : {"a", "Ж", "-", "+", ",", ".", " ", "e"}) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(key));
            QApplication::sendEvent(edit, &press);
            EXPECT_EQ(edit->text(), shown) << key;
            EXPECT_EQ(c.value(Config()), value) << key;
        }
        QApplication::clipboard()->setText("1,5");
        QTest::keySequence(edit, QKeySequence::Paste);
        EXPECT_EQ(edit->text(), shown) << "a paste with a comma";
        QApplication::clipboard()->setText("1");
        edit->home(false);
        QTest::keySequence(edit, QKeySequence::Paste);
        EXPECT_EQ(edit->text(), "1" + shown) << "a paste of digits";
        TypeAndLeave(edit, "3");
        EXPECT_NE(c.value(Config()), value) << "digits are taken";
    }
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

}  // namespace
