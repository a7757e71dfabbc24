// The bar chart and the gap window on the simulated board: traces switched
// on in the display-settings sheet, the live bars while recording, and the
// analysis pictures after "Стоп".
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <QComboBox>
#include <filesystem>
#include <fstream>

#include "acquisition/vrnheader.h"
#include "acquisition/vxdtest.h"
#include "displays/ui/dlgbar.h"
#include "app/ui/frameacquisitionhost.h"
#include "app/userrights.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "displays/gapchart.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/tfpage.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/ui/zazorunwrapper.h"
#include "tests/app/ui/liveframe_fixture.h"

namespace {

// The acquisition object asks the frame for the display record, as in the
// program.
struct FrameDisplayHost : FakeHost {
  CFrameAcquisitionHost* frameHost = nullptr;
  UnwDisplayConfig GetDisplaySettings() override { return frameHost->GetDisplaySettings(); }
  UnwDisplayConfig GatherDisplaySettings() override { return frameHost->GatherDisplaySettings(); }
};

class BarWindowsLiveRun : public LiveFrameRun {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LiveFrameRun::SetUp());
    cfg = LiveRunConfig(false);
    frame->m_pSysPropertyFrame->Sheet()->SetSysConfig(cfg, 0);
    frame->SetUserRights(vz::JoinGroupList({"dk904-admins"}));
    ASSERT_NE(frame->m_pUnwConfigDlg, nullptr);
    UnwDisplayConfig rec{};
    rec.TimeFragment.BackColor = 0x000000;
    for (auto& c : rec.ChanColors) c = 0x00FF00;
    frame->m_pUnwConfigDlg->SetDisplaySettings(rec);
    frame->m_pUnwConfigDlg->GatherDisplaySettings();
    frame->m_pUnwConfigDlg->SaveDisplaySettingsToProfile();
  }
  void CloseWindows() override {
    if (frame->m_pColumnUnwrapper) frame->OnBarChart();
    if (frame->m_pZazorUnwrapper) frame->OnGap();
    if (frame->m_pCexUnwrapper[1]) frame->ToggleComplexPlane(1);
    delete frame->m_pTimeUnwrapper;
    frame->m_pTimeUnwrapper = nullptr;
  }
  // The display record in the header of the recording file.
  static bool RecordingDisplay(UnwDisplayConfig& out) {
    std::ifstream in(vz::MapPath("c:\\verluntemp.tmp"), std::ios::binary);
    VrnHeader h;
    if (!in.read(reinterpret_cast<char*>(h.bytes), sizeof(h.bytes))) return false;
    out = h.Display();
    return true;
  }
  static int Coloured(const QImage& img, QRect r) {
    const QRgb green = 0xFF00FF00, red = 0xFFFF0000;
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) == green || img.pixel(x, y) == red;
    return n;
  }
};

TEST_F(BarWindowsLiveRun, TracesChosenInTheSheetShowLiveAndAfterStop) {
  // "Выбрать все Y" and "Применить" in the sheet.
  CUnwConfigDlg* sheet = frame->m_pUnwConfigDlg;
  sheet->show();
  QApplication::processEvents();
  QTest::mouseClick(sheet->TFPage()->SelectAllYButton(), Qt::LeftButton);
  QTest::mouseClick(sheet->Button(3), Qt::LeftButton);  // "OK"
  UnwDisplayConfig live{};
  sheet->GetDisplaySettings(live);
  ASSERT_EQ(live.TimeFragment.ActiveTraces[0].Y, 1);

  frame->OnBarChart();
  frame->OnGap();
  CColumnUnwrapper* bars = frame->m_pColumnUnwrapper;
  CZazorUnwrapper* gap = frame->m_pZazorUnwrapper;
  ASSERT_NE(bars, nullptr);
  ASSERT_NE(gap, nullptr);
  bars->Client()->setFixedSize(600, 440);
  gap->Client()->setFixedSize(120, 440);
  QApplication::processEvents();
  frame->OnStart();
  ASSERT_TRUE(frame->m_bRecording);
  for (int t = 0; t < 60; ++t) Tick(1 + t % 5);
  // The Y of every main channel and of the additional channel.
  EXPECT_EQ(bars->m_nBars, CAcquisition::GetChannelCount(2) + 1);
  EXPECT_GT(bars->m_nPointsDrawn, 0);
  EXPECT_GT(Coloured(bars->Canvas(), QRect(90, 0, 420, 400)), 0) << "live bars";
  EXPECT_EQ(gap->m_nBufferedFrames, 0);
  EXPECT_LE(gap->m_nBarTop, 400);
  frame->OnStop();
  QApplication::processEvents();
  // "Стоп" puts the frame into analysis mode with the time sweep open.
  ASSERT_TRUE(frame->m_bAnalysisMode);
  CTimeUnwrapper* sweep = frame->m_pTimeUnwrapper;
  ASSERT_NE(sweep, nullptr);
  ASSERT_FALSE(sweep->isHidden());
  sweep->Client()->setFixedSize(700, 330);
  QApplication::processEvents();
  const int recorded = static_cast<int>(vz::DisplayHost::ProcessedFileFrames());
  ASSERT_GT(recorded, 20);
  // The marker over the middle of the recording; the gap window shows the
  // last data channel's Y of the centre frame with its sign reversed.
  const int n = vz::DisplayHost::ChannelCount(1);
  ASSERT_GT(n, 0);
  const int centre = recorded / 2;
  std::array<int16_t, 48> one{};
  ASSERT_GT(vz::DisplayHost::ReadAnalysisData(one.data(), int64_t{centre} * 6 * n, int64_t{6} * n), 0);
  const int gapValue = -one[3 * (n - 1) + 1];
  sweep->DlgBar().m_nCompression = 1;
  sweep->m_nScrollPos = 0;
  sweep->m_nMarkerPos = centre;
  sweep->m_nMarkerHalfWidth = recorded / 4;
  for (int kind : {6, 1, 7, 8}) frame->RedrawUnwrappers(kind, 0);
  QApplication::processEvents();
  const QPoint span = frame->GetTimeSweepSpan();
  ASSERT_EQ((span.x() + span.y()) / 2, centre);
  const QImage& trace = sweep->Canvas();
  EXPECT_GT(Coloured(trace, trace.rect()), 50) << "the recorded traces in the time sweep";
  EXPECT_GT(Coloured(bars->Canvas(), QRect(90, 0, 420, 400)), 0) << "bars at the marker centre";
  EXPECT_GT(Coloured(bars->Canvas(), QRect(0, 400, 600, 39)), 0) << "labels in analysis";
  // The gap of the centre frame and its value line under the bar.
  EXPECT_EQ(gap->m_nBarTop, vz::GapValueToBarTop(std::max(gapValue, 0), 400));
  if (gapValue > 0) {
    EXPECT_GT(Coloured(gap->Canvas(), QRect(0, 0, 120, 400)), 0) << "the gap bar";
  }
  int text = 0;
  const QImage& gi = gap->Canvas();
  for (int y = 411; y < 428; ++y)
    for (int x = 0; x < gi.width(); ++x) text += gi.pixel(x, y) != 0xFF000000u;
  EXPECT_GT(text, 20) << "the gap's value line";
}

// Plane 1's main channel chosen in its dialog bar goes into the header of
// the recording at "Стоп" and outlives "Выход" and a restart.
TEST_F(BarWindowsLiveRun, PlaneOneChannelChosenInItsBarIsInTheRecordingHeader) {
  frame->ToggleComplexPlane(1);
  CCexUnwrapper* plane = frame->m_pCexUnwrapper[1];
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(plane->m_pDlgBar, nullptr);
  QComboBox* combo = plane->m_pDlgBar->m_ChannelCombo;
  ASSERT_NE(combo, nullptr);
  ASSERT_GT(combo->count(), 3);
  CFrameAcquisitionHost frameHost(frame.get());
  FrameDisplayHost displayHost;
  static_cast<FakeHost&>(displayHost) = host;
  displayHost.frameHost = &frameHost;
  acq->SetHost(&displayHost);
  UnwDisplayConfig before{};
  frame->m_pUnwConfigDlg->GetDisplaySettings(before);
  // Down the list by keys to an item other than the stored one.
  const int target = before.CexWindows[0].MainChannel == 3 ? 2 : 3;
  combo->setFocus();
  while (combo->currentIndex() < target) QTest::keyClick(combo, Qt::Key_Down);
  while (combo->currentIndex() > target) QTest::keyClick(combo, Qt::Key_Up);
  ASSERT_EQ(combo->currentIndex(), target);
  UnwDisplayConfig chosen{};
  frame->m_pUnwConfigDlg->GetDisplaySettings(chosen);
  ASSERT_EQ(chosen.CexWindows[0].MainChannel, target) << "the choice reached the live record";

  frame->OnStart();
  ASSERT_TRUE(frame->m_bRecording);
  for (int t = 0; t < 20; ++t) Tick(1 + t % 5);
  frame->OnStop();
  QApplication::processEvents();
  UnwDisplayConfig header{};
  ASSERT_TRUE(RecordingDisplay(header));
  ASSERT_EQ(header.ChanColors[0], 0x00FF00u) << "the display record of this run";
  EXPECT_EQ(header.CexWindows[0].MainChannel, target);

  // "Выход" and a restart: a new frame's sheet reads the profile.
  StopFrame();
  acq->SetHost(&host);
  CloseWindows();
  vz::DisplayHost::SetFrame(nullptr);
  ReleaseFrame();
  vz::ResetProfilesForTests();
  ASSERT_NO_FATAL_FAILURE(SetUpBoardAndFrame(true));
  vz::DisplayHost::SetFrame(frame.get());
  if (!frame->m_pSysPropertyFrame) frame->m_pSysPropertyFrame = new CSysPropertyFrame(frame->MdiArea());
  ASSERT_NE(frame->m_pUnwConfigDlg, nullptr);
  UnwDisplayConfig after{};
  frame->m_pUnwConfigDlg->GatherDisplaySettings();
  frame->m_pUnwConfigDlg->GetDisplaySettings(after);
  EXPECT_EQ(after.CexWindows[0].MainChannel, target);
  frame->ToggleComplexPlane(1);
  ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->m_pDlgBar->m_ChannelCombo->currentIndex(), target);
}

}  // namespace
