// The fragment window in a live run of the main frame on the simulated
// board: the menu command opens it, it draws the live signal, and after
// "Стоп" moving its sub-marker changes what complex plane 1 shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <algorithm>
#include <vector>

#include "app/ui/mainfrm.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/colorref.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "tests/app/ui/liveframe_fixture.h"

namespace {

constexpr COLORREF kBack = 0x302010;

class FragmentLiveRun : public LiveFrameRun {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LiveFrameRun::SetUp());
    frame->m_pSysPropertyFrame->Sheet()->SetSysConfig(LiveRunConfig(false), 0);
    ASSERT_NE(frame->m_pUnwConfigDlg, nullptr);
    UnwDisplayConfig& rec = frame->m_pUnwConfigDlg->LiveRecord();
    rec.TimeFragment.BackColor = kBack;
    for (auto& t : rec.TimeFragment.ActiveTraces) t = {0, 0};
    rec.TimeFragment.ActiveTraces[0] = {1, 1};
    for (auto& c : rec.ChanColors) c = 0x00FF00;
  }
  void CloseWindows() override {
    frame->CloseFragmentWindow();
    delete frame->m_pCexUnwrapper[1];
    frame->m_pCexUnwrapper[1] = nullptr;
    delete frame->m_pTimeUnwrapper;
    frame->m_pTimeUnwrapper = nullptr;
  }
  int Drawn(const QImage& img) const {
    const QRgb back = vz::ColorFromRef(kBack).rgb() | 0xFF000000u;
    const QRgb grey = vz::ColorFromRef(0x808080).rgb() | 0xFF000000u;
    int n = 0;
    for (int y = 31; y < img.height(); ++y)
      for (int x = 31; x < img.width() - 41; ++x) n += img.pixel(x, y) != back && img.pixel(x, y) != grey;
    return n;
  }
};

TEST_F(FragmentLiveRun, ShowsTheLiveSignalAndItsSubMarkerNarrowsPlaneOne) {
  // The menu command opens the window in the frame's multi-document area.
  frame->OnFragment();
  CFragmentUnwrapper* w = frame->m_pFragmentUnwrapper;
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(frame->MdiArea()->subWindowList().contains(w));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Фрагмент"));
  w->Client()->setFixedSize(700, 330);
  w->adjustSize();
  QApplication::processEvents();

  auto* sweep = new CTimeUnwrapper();
  frame->m_pTimeUnwrapper = sweep;
  sweep->RestoreState();
  sweep->show();
  frame->ToggleComplexPlane(1);
  ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);

  frame->OnStart();
  ASSERT_TRUE(frame->m_bRecording);
  for (int t = 0; t < 300; ++t) Tick(1 + t % 5);
  EXPECT_EQ(w->m_strRowLabels, (std::vector<std::string>{"1X", "1Y"}));
  EXPECT_GT(w->m_nSweepX + w->m_bScrolling * 1000, 40) << "the sweep moved on";
  EXPECT_GT(Drawn(w->Canvas()), 100);

  frame->OnStop();
  ASSERT_FALSE(frame->m_bRecording);
  if (!frame->m_bAnalysisMode) frame->OnAnalysisMode();
  ASSERT_TRUE(frame->m_bAnalysisMode);
  QApplication::processEvents();
  // The time sweep's marker over frames 150 .. 450 of the recording.
  sweep->DlgBar().m_nCompression = 1;
  sweep->m_nScrollPos = 0;
  sweep->m_nMarkerPos = 300;
  sweep->m_nMarkerHalfWidth = 150;
  for (int kind : {6, 1}) frame->RedrawUnwrappers(kind, 0);
  QApplication::processEvents();
  ASSERT_GT(w->m_nMarkerPos, 0);
  const QPoint before = frame->GetTimeSweepSpan();
  CCexUnwrapper* plane = frame->m_pCexUnwrapper[1];
  EXPECT_EQ(QPoint(plane->m_nSpanFirst, plane->m_nSpanLast), before);

  // Drag the sub-marker's centre 100 pixels to the left.
  const int x = 30 + w->m_nMarkerPos;
  w->OnLButtonDown(x, 150);
  ASSERT_EQ(w->m_bDragging, 1);
  w->OnMouseMove(x - 100, 150);
  w->OnLButtonUp();
  const QPoint after = frame->GetTimeSweepSpan();
  EXPECT_NE(after, before);
  EXPECT_LT(after.x(), before.x());
  // Plane 1 was redrawn over the narrowed span.
  EXPECT_EQ(QPoint(plane->m_nSpanFirst, plane->m_nSpanLast), after);

  // The command closes the window again and clears the frame's pointer.
  frame->OnFragment();
  EXPECT_EQ(frame->m_pFragmentUnwrapper, nullptr);
}

}  // namespace
