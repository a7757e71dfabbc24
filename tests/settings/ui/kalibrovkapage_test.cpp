// The calibration page in the main frame on the simulated board: a
// recording of defects of one amplitude and phase, calibrated by
// peak-to-peak and by maximum; the refusals that change nothing; the edits.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

#include "acquisition/vxdtest.h"
#include "displays/cexplane.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/unwdisplayconfig.h"
#include "platform/numtext.h"
#include "resources/resource.h"
#include "settings/ui/centredlg.h"
#include "settings/ui/compressdlg.h"
#include "settings/ui/kalibrovkadlg.h"
#include "tests/settings/ui/pageframe_fixture.h"

namespace {

using pages_test::PageFrameTest;

// Figure-eight defects of 2 V along 40 degrees on both main channels.
class KalibrovkaPage : public PageFrameTest {
protected:
    const char* Signal() const override { return "eddy"; }
    void ConfigureBoard(lcomp::ISimulator& board) override {
        board.Configure("noise_mv", "0");
        board.Configure("drift_mv", "0");
        board.Configure("tube_s", "0.5");
        board.Configure("gap_s", "0.1");
        board.Configure("defects_per_tube", "4");
        board.Configure("defect_ms", "20");
        board.Configure("defect_min_mv", "2000");
        board.Configure("defect_max_mv", "2000");
        board.Configure("defect_phase", "40");
    }
    void SetUp() override {
        PageFrameTest::SetUp();
        FilterDesign& filter = Sheet().m_CompressDlg.filter;
        filter.HighPassVkl = filter.LowPassVkl = filter.ZazorPassVkl = 0;
        filter.DecimVkl = 0;
        frame->ToggleComplexPlane(1);
        ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
        frame->m_pCexUnwrapper[1]->showNormal();
        frame->m_nActiveCex = 1;
        SetPlaneChannel(1);
    }
    void SetPlaneChannel(int channel) {
        UnwDisplayConfig display{};
        frame->m_pUnwConfigDlg->GetDisplaySettings(display);
        display.CexWindows[0].MainChannel = channel;
        frame->m_pUnwConfigDlg->SetDisplaySettings(display);
        frame->m_pUnwConfigDlg->GatherDisplaySettings();
    }
    // The time sweep's marker over the whole recording.
    void MarkWholeRecording() {
        CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
        ASSERT_NE(sweep, nullptr);
        const int c = std::max(1, sweep->Compression());
        const int64_t frames = (std::filesystem::file_size(vz::MapPath("c:\\verlundfil.tmp")) -
                                CAcquisition::GetVrnHeaderSize()) / (6 * CAcquisition::GetChannelCount(1));
        sweep->m_nScrollPos = 0;
        sweep->m_nMarkerHalfWidth = static_cast<int32_t>(frames / c / 2 + 1);
        sweep->m_nMarkerPos = sweep->m_nMarkerHalfWidth;
        const QPoint span = frame->GetTimeSweepSpan();
        ASSERT_LE(span.x(), 0);
        ASSERT_GE(span.y(), frames);
        recordFrames = frames;
    }
    // The processed recording of a channel: peak-to-peak or largest point.
    vz::PeakResult Measure(int channel, bool peakToPeak) {
        std::vector<int16_t> frames(static_cast<size_t>(recordFrames) * 3 * CAcquisition::GetChannelCount(1));
        const int got = frame->m_pAcquisition->ReadTempFrames(frames.data(), 0, static_cast<int>(frames.size() * 2), 1);
        const int n = CAcquisition::GetChannelCount(1);
        return peakToPeak ? vz::FindPeakToPeak(frames.data(), got, n, channel, {}, {})
                          : vz::FindMaxPoint(frames.data(), got, n, channel, {});
    }
    static double Length(const vz::PeakResult& r, bool peakToPeak) {
        const double dx = peakToPeak ? r.point2.x - r.point1.x : r.point1.x;
        const double dy = peakToPeak ? r.point2.y - r.point1.y : r.point1.y;
        return std::sqrt(dx * dx + dy * dy);
    }
    // The plane's phase of the measured vector, degrees.
    static double Phase(const vz::PeakResult& r, bool peakToPeak) {
        const double dx = peakToPeak ? r.point2.x - r.point1.x : r.point1.x;
        const double dy = peakToPeak ? r.point2.y - r.point1.y : r.point1.y;
        return -std::atan2(dy, dx) * 180 / 3.141592653589793;
    }
    // The gain is stored in thousandths and processing truncates after the
    // rotation and after the gain: the amplitude comes within half a step of
    // the gain and two counts.
    static double AmplitudeTolerance(int32_t reference, int32_t koef) { return reference * 0.5 / koef + 2.0; }
    static double AngleDistance(double a, double b, double period) {
        double d = std::fmod(std::fabs(a - b), period);
        return std::min(d, period - d);
    }
    int64_t recordFrames = 0;
};

TEST_F(KalibrovkaPage, PeakToPeakBringsTheRecordingToTheReference) {
    Record(4000);
    MarkWholeRecording();
    SetPlaneChannel(1);
    CKalibrovkaDlg& page = Show(Sheet().m_KalibrovkaDlg);
    ExpectLaidOutWhole(&page);
    EXPECT_EQ(page.m_cbChannel->count(), 3) << "the board's two channels, then \"все\"";
    EXPECT_EQ(page.method, 1) << "the page always starts with peak-to-peak";
    EXPECT_EQ(page.m_gbMethod->title(), "От пика до пика");
    const vz::PeakResult before = Measure(0, true);
    ASSERT_TRUE(before.found);
    Choose(page.m_cbChannel, 0);
    Click(page.m_btCalibrate);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    const CalibrationEntry ref = Config().Calibration[1][0];
    const vz::PeakResult after = Measure(0, true);
    EXPECT_NEAR(Length(after, true), ref.amp, AmplitudeTolerance(ref.amp, Config().Calibration[0][0].koef));
    EXPECT_LE(AngleDistance(Phase(after, true), ref.phase, 180), 1.0);
    EXPECT_EQ(page.m_edKoef->text().toStdString(),
              vz::FormatFixed(Config().Calibration[0][0].koef / 1000.0, 3));
}

TEST_F(KalibrovkaPage, ByMaximumCalibratesEveryChannel) {
    Record(4000);
    MarkWholeRecording();
    CKalibrovkaDlg& page = Show(Sheet().m_KalibrovkaDlg);
    Choose(page.m_cbMethod, 2);
    EXPECT_EQ(page.m_gbMethod->title(), "Максимальный сигнал");
    EXPECT_FALSE(page.m_chShowMarker->isEnabled());
    Choose(page.m_cbChannel, 2);  // "все"
    Click(page.m_btCalibrate);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    const CalibrationEntry ref = Config().Calibration[2][0];
    for (int c = 0; c < 2; ++c) {
        const vz::PeakResult after = Measure(c, false);
        EXPECT_NEAR(Length(after, false), ref.amp, AmplitudeTolerance(ref.amp, Config().Calibration[0][c].koef)) << c;
        EXPECT_LE(AngleDistance(Phase(after, false), ref.phase, 360), 1.0) << c;
    }
}

TEST_F(KalibrovkaPage, ARefusedCalibrationChangesNothing) {
    CKalibrovkaDlg& page = Show(Sheet().m_KalibrovkaDlg);
    Sheet().m_CentreDlg.smesh[0] = CfgPoint{100, 100};
    const SysConfiguration before = Config();
    Click(page.m_btCalibrate);  // nothing recorded yet
    Record(1000);
    SetPlaneChannel(2);  // the plane shows another channel
    Choose(page.m_cbChannel, 0);
    Click(page.m_btCalibrate);
    frame->m_pCexUnwrapper[1]->close();
    QApplication::processEvents();
    Click(page.m_btCalibrate);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{
                                    "Калибровка не возможна!\nОтсутствуют данные контроля",
                                    "Калибровка не возможна!\nКанал должен быть выбран на комплексной плоскости",
                                    "Калибровка не возможна!\nНеобходимо открыть окно комплексной плоскости"}));
    for (const auto& e : messages.Entries()) EXPECT_EQ(e.icon, vz::MsgIcon::Stop);
    const SysConfiguration after = Config();
    EXPECT_EQ(std::memcmp(&before.Smesh, &after.Smesh, sizeof before.Smesh), 0);
    EXPECT_EQ(std::memcmp(&before.Calibration, &after.Calibration, sizeof before.Calibration), 0);
}

// A recording whose processed frames pass 2^28 bytes (a sparse file: zeros,
// and on channel 1 two points behind that bound), the time sweep fitted to
// it by "По окну" and its marker over all of it (a wide sweep): peak-to-peak measures the
// whole span, read in pieces, whatever points the plane kept from an
// earlier search; a span without signal gives the gain 1 back and keeps the
// shift.
TEST_F(KalibrovkaPage, ASpanPastTwoToThe28BytesIsMeasuredWhole) {
    Record(200);
    SetPlaneChannel(1);
    CKalibrovkaDlg& page = Show(Sheet().m_KalibrovkaDlg);
    Choose(page.m_cbChannel, 0);
    const int n = CAcquisition::GetChannelCount(1);
    const int64_t frameBytes = 6 * n;
    const int64_t bound = (int64_t{1} << 28) / frameBytes + 1;  // the first frame past 2^28 bytes
    const int64_t frames = bound + 40000;
    struct Case {
        const char* name;
        bool points;
        int32_t koef, sdvig;
    };
    // From (-1000, -2000) to (1000, 2000): 4472 counts at -63 degrees, so
    // 1638 / 4472 x 1500 and 20 - (-63 - 90).
    const Case cases[] = {{"two points", true, 549, 173}, {"no signal", false, 1000, 20}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        page.tables[0][0].koef = 1500;
        page.tables[0][0].sdvig = 20;
        // The processed file made long and sparse.
        const auto path = vz::MapPath("c:\\verlundfil.tmp");
        const int64_t header = CAcquisition::GetVrnHeaderSize();
        std::filesystem::resize_file(path, static_cast<uintmax_t>(header));
        std::filesystem::resize_file(path, static_cast<uintmax_t>(header + frames * frameBytes));
        if (tc.points) {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            for (const auto& [at, x, y] : {std::tuple{bound + 1000, -1000, -2000}, std::tuple{bound + 5000, 1000, 2000}}) {
                const int16_t xy[2] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
                file.seekp(header + at * frameBytes);
                file.write(reinterpret_cast<const char*>(xy), sizeof xy);
            }
            ASSERT_TRUE(file.good());
        }
        // A time sweep wide enough for the whole recording at a compression
        // of at most 500, "По окну", then its marker over all of it.
        CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
        frame->resize(7000, 960);
        sweep->setGeometry(0, 0, 6600, 300);
        QApplication::processEvents();
        if (frame->m_bFitMode) frame->CommandAction(vz::res::ID_FIT_TO_WINDOW)->trigger();
        frame->CommandAction(vz::res::ID_FIT_TO_WINDOW)->trigger();
        ASSERT_GT(sweep->Compression(), 100);
        sweep->DlgBar().m_nFragment = static_cast<int32_t>(frames);
        sweep->m_nMarkerPos = 1;
        sweep->RedrawNow();
        const QPoint span = frame->GetTimeSweepSpan();
        ASSERT_LT(span.x(), 1000);
        ASSERT_GT(span.y(), bound + 5000);
        ASSERT_GT((int64_t{span.y()} - span.x()) * frameBytes, int64_t{1} << 28);
        // What an earlier search left on the plane.
        CCexUnwrapper* plane = frame->m_pCexUnwrapper[1];
        plane->m_ptPeak1[0] = {0, 0};
        plane->m_ptPeak2[0] = {300, 0};
        messages.Clear();
        Click(page.m_btCalibrate);
        EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
        EXPECT_EQ(Config().Calibration[0][0].koef, tc.koef);
        EXPECT_EQ(Config().Calibration[0][0].sdvig, tc.sdvig);
    }
}

TEST_F(KalibrovkaPage, EditsKeepTheirRangesAndTheResetsRestoreUnity) {
    CKalibrovkaDlg& page = Show(Sheet().m_KalibrovkaDlg);
    Choose(page.m_cbChannel, 1);
    TypeAndLeave(page.m_edKoef, "40");
    EXPECT_EQ(page.m_edKoef->text(), "30,000");
    EXPECT_EQ(Config().Calibration[0][1].koef, 30000);
    // The decimals are typed into the value shown: the edit takes no comma.
    Click(page.m_btReset);
    ASSERT_EQ(page.m_edKoef->text(), "1,000");
    page.m_edKoef->end(false);
    for (int i = 0; i < 3; ++i) QTest::keyClick(page.m_edKoef, Qt::Key_Backspace);
    QTest::keyClicks(page.m_edKoef, "5");
    EXPECT_EQ(page.m_edKoef->text(), "1,5");
    EXPECT_EQ(Config().Calibration[0][1].koef, 1500);
    Up(page.m_spKoef, 3);
    EXPECT_EQ(Config().Calibration[0][1].koef, 1530);
    Type(page.m_edSdvig, "-30");
    EXPECT_EQ(Config().Calibration[0][1].sdvig, -30);
    TypeAndLeave(page.m_edSdvig, "-200");
    EXPECT_EQ(Config().Calibration[0][1].sdvig, -180);
    Down(page.m_spSdvig);
    EXPECT_EQ(Config().Calibration[0][1].sdvig, -180);
    // "все": the common entry 15.
    Choose(page.m_cbChannel, 2);
    Up(page.m_spSdvig, 5);
    EXPECT_EQ(Config().Calibration[0][15].sdvig, 5);
    Click(page.m_btReset);
    EXPECT_EQ(Config().Calibration[0][15].sdvig, 0);
    EXPECT_EQ(Config().Calibration[0][1].sdvig, -180);
    Click(page.m_btResetAll);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(Config().Calibration[m][1].koef, 1000);
        EXPECT_EQ(Config().Calibration[m][1].sdvig, 0);
    }
    // The reference amplitude: 41 is taken as 40 (10 V), a minus sign as 0.
    TypeAndLeave(page.m_edAmplitude, "41");
    EXPECT_EQ(page.m_edAmplitude->text(), "40,000");
    EXPECT_EQ(Config().Calibration[1][0].amp, 65536);
    TypeAndLeave(page.m_edAmplitude, "-3");
    EXPECT_EQ(page.m_edAmplitude->text(), "0,000");
    Up(page.m_spAmplitude, 4);
    EXPECT_EQ(page.m_edAmplitude->text(), "0,400");
    EXPECT_EQ(Config().Calibration[1][0].amp, 655);
    Type(page.m_edPhase, "-90");
    EXPECT_EQ(Config().Calibration[1][0].phase, -90);
    Up(page.m_spPhase, 2);
    EXPECT_EQ(Config().Calibration[1][0].phase, -88);
    Click(page.m_btMethodReset);
    EXPECT_EQ(Config().Calibration[1][0].amp, 0);
    EXPECT_EQ(Config().Calibration[1][0].phase, 0);
    const int phaseSwitch = page.calibratePhase;
    Click(page.m_chCalibratePhase);
    EXPECT_NE(page.calibratePhase, phaseSwitch);
    const int gainSwitch = page.calibrateGain;
    Click(page.m_chCalibrateGain);
    EXPECT_NE(page.calibrateGain, gainSwitch);
    Choose(page.m_cbMethod, 0);
    EXPECT_EQ(page.m_gbMethod->title(), "Метка");
    EXPECT_TRUE(page.m_chShowMarker->isEnabled());
    const int marker = page.showMarker;
    Click(page.m_chShowMarker);
    EXPECT_NE(page.showMarker, marker);
}

}  // namespace
