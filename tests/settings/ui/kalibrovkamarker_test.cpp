// Calibration by the marker ("Метка") in the main frame on the simulated
// board: the operator places the marker on complex plane 1 while the
// calibration page is shown, calibrates, and the channel's point of the
// recording lies on the marker.
#include <QComboBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>

#include "acquisition/vxdtest.h"
#include "displays/cexplane.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/unwdisplayconfig.h"
#include "settings/pagevalues.h"
#include "settings/ui/compressdlg.h"
#include "settings/ui/kalibrovkadlg.h"
#include "tests/settings/ui/pageframe_fixture.h"

namespace {

using pages_test::PageFrameTest;

class KalibrovkaMarker : public PageFrameTest {
protected:
    const char* Signal() const override { return "eddy"; }
    void ConfigureBoard(lcomp::ISimulator& board) override {
        board.Configure("noise_mv", "0");
        board.Configure("drift_mv", "300");
        board.Configure("drift_s", "1000000");
        board.Configure("tube_s", "0.01");
        board.Configure("gap_s", "1000000");
        board.Configure("defects_per_tube", "0");
    }
    void SetUp() override {
        PageFrameTest::SetUp();
        FilterDesign& filter = Sheet().m_CompressDlg.filter;
        filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;
        filter.DecimVkl = 0;
        frame->ToggleComplexPlane(1);
        ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
        frame->m_pCexUnwrapper[1]->showNormal();
        frame->m_pCexUnwrapper[1]->resize(520, 480);
        frame->m_nActiveCex = 1;
        QApplication::processEvents();
    }
    // Plane 1 shows channel 1 (the recording's "Стоп" reads the display
    // settings again, so this comes after it).
    void ShowChannelOnPlane() {
        UnwDisplayConfig display{};
        frame->m_pUnwConfigDlg->GetDisplaySettings(display);
        display.CexWindows[0].MainChannel = 1;
        frame->m_pUnwConfigDlg->SetDisplaySettings(display);
        frame->m_pUnwConfigDlg->GatherDisplaySettings();
    }
    // The raw point of channel 0 in the middle of the sweep's span, as the
    // configuration in force turns it.
    QPoint ProcessedPoint() {
        const QPoint span = frame->GetTimeSweepSpan();
        const int64_t m = (int64_t{span.x()} + span.y()) / 2;
        const SamplePair s =
            frame->m_pAcquisition->ReadTempSamples(vz::FrameValueIndex(m, CAcquisition::GetChannelCount(1), 0), 0);
        return frame->RotateChannel(s.x, s.y, 0, Config());
    }
    static void Press(QWidget* w, QPoint p) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
};

TEST_F(KalibrovkaMarker, TheChannelsPointLandsOnTheMarker) {
    Record(1500);
    ShowChannelOnPlane();
    CKalibrovkaDlg& page = Show(Sheet().m_KalibrovkaDlg);
    Choose(page.m_cbMethod, 0);
    Choose(page.m_cbChannel, 0);
    ASSERT_EQ(page.m_gbMethod->title(), "Метка");
    CCexUnwrapper* plane = frame->m_pCexUnwrapper[1];
    const QRect c = plane->ClientRect();
    // Up and to the right of the centre; the first click only takes the focus.
    const QPoint marker(c.width() / 2 + 60, c.height() / 2 - 80);
    Press(plane->Client(), marker);
    Press(plane->Client(), marker);
    EXPECT_EQ(CCexUnwrapper::MarkerPosition(), marker);
    const QPoint before = ProcessedPoint();
    Click(page.m_btCalibrate);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    const QPoint after = ProcessedPoint();
    ASSERT_NE(before, after);
    // The marker in plane counts, and its direction on the screen.
    const QPoint target = frame->ScreenToPlane(marker, 1);
    const double targetLength = std::hypot(target.x(), target.y());
    EXPECT_NEAR(std::hypot(after.x(), after.y()), targetLength, 0.01 * targetLength + 2);
    const int ax = plane->ValueToPixels(after.x()), ay = plane->ValueToPixels(after.y());
    const double pointAngle = std::atan2(ay, ax) * 180 / 3.141592653589793;
    const double markerAngle = std::atan2(marker.y() - (c.height() + 19) / 2, marker.x() - c.width() / 2) * 180 /
                               3.141592653589793;
    double diff = std::fabs(pointAngle - markerAngle);
    diff = std::min(diff, 360 - diff);
    EXPECT_LE(diff, 2.0) << "point at " << pointAngle << ", marker at " << markerAngle;
}

}  // namespace
