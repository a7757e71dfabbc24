// The bar chart and the gap window on the simulated board: traces switched
// on in the display-settings sheet, the live bars while recording, and the
// analysis pictures after "Стоп".
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "acquisition/vxdtest.h"
#include "displays/ui/colorref.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/tfpage.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/ui/zazorunwrapper.h"
#include "tests/app/ui/liveframe_fixture.h"

namespace {

class BarWindowsLiveRun : public LiveFrameRun {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LiveFrameRun::SetUp());
    cfg = LiveRunConfig(false);
    frame->m_pSysPropertyFrame->Sheet()->SetSysConfig(cfg, 0);
    frame->m_bAdministrator = 1;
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
  if (frame->m_bAnalysisMode && frame->m_pTimeUnwrapper) {
    frame->RedrawUnwrappers(7, 0);
    frame->RedrawUnwrappers(8, 0);
    EXPECT_GT(Coloured(bars->Canvas(), QRect(0, 400, 600, 39)), 0) << "labels in analysis";
  }
}

}  // namespace
