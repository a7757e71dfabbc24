// The fragment window in a live run of the main frame on the simulated
// board: the menu command opens it, it draws the live signal, and after
// "Стоп" moving its sub-marker changes what complex plane 1 shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <set>
#include <vector>

#include "app/ui/mainfrm.h"
#include "app/userrights.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/colorref.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/tfpage.h"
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
  int Drawn(const QImage& img, COLORREF background = kBack) const {
    const QRgb back = vz::ColorFromRef(background).rgb() | 0xFF000000u;
    const QRgb grey = vz::ColorFromRef(0x808080).rgb() | 0xFF000000u;
    int n = 0;
    for (int y = 31; y < img.height(); ++y)
      for (int x = 31; x < img.width() - 41; ++x) n += img.pixel(x, y) != back && img.pixel(x, y) != grey;
    return n;
  }
  // Rows of the canvas drawn as a solid grey line over most of the plot.
  static std::set<int> GreyLines(const QImage& img) {
    const QRgb grey = vz::ColorFromRef(0x808080).rgb() | 0xFF000000u;
    std::set<int> rows;
    for (int y = 30; y < img.height(); ++y) {
      int n = 0;
      for (int x = 30; x < img.width(); ++x) n += img.pixel(x, y) == grey;
      if (n * 10 > (img.width() - 30) * 6) rows.insert(y);
    }
    return rows;
  }
  // Where the strip chart puts the threshold lines of 1X and 1Y at the
  // window's present range and height: X has none set (its lines lie on the
  // row's middle), Y has 65 and 131 counts.
  static std::set<int> ThresholdLines(CFragmentUnwrapper& w) {
    const int h = (w.Canvas().height() - 30) / 2;
    std::set<int> rows;
    for (int v : {0, 65, -65, 131, -131}) {
      if (v == 0) rows.insert(w.SampleToY(0, 0, h));
      else rows.insert(w.SampleToY(v, 1, h));
    }
    return rows;
  }
};

// While the strip chart scrolls, the operator steps the main frame's range
// list with the keyboard and the window is made larger: the threshold lines
// move to the new range and height, none stays behind.
TEST_F(FragmentLiveRun, StripChartLinesFollowTheRangeListAndTheWindowSize) {
  frame->OnFragment();
  CFragmentUnwrapper* w = frame->m_pFragmentUnwrapper;
  ASSERT_NE(w, nullptr);
  w->Client()->setFixedSize(500, 330);
  w->adjustSize();
  QApplication::processEvents();
  QComboBox* range = frame->m_pDiapazonCombo;
  ASSERT_NE(range, nullptr);
  range->setFocus();
  while (range->currentIndex() < 6) QTest::keyClick(range, Qt::Key_Down);
  frame->OnStart();
  ASSERT_TRUE(frame->m_bRecording);
  for (int t = 0; t < 400 && !w->m_bScrolling; ++t) Tick(5);
  ASSERT_TRUE(w->m_bScrolling);
  for (int t = 0; t < 5; ++t) Tick(5);
  const std::set<int> before = GreyLines(w->Canvas());
  EXPECT_EQ(before, ThresholdLines(*w));

  QTest::keyClick(range, Qt::Key_Down);
  ASSERT_EQ(range->currentIndex(), 7);
  for (int t = 0; t < 5; ++t) Tick(5);
  ASSERT_TRUE(w->m_bScrolling);
  const std::set<int> wider = GreyLines(w->Canvas());
  EXPECT_NE(wider, before);
  EXPECT_EQ(wider, ThresholdLines(*w)) << "range 7";

  w->Client()->setFixedSize(560, 410);
  w->adjustSize();
  QApplication::processEvents();
  for (int t = 0; t < 5; ++t) Tick(5);
  ASSERT_TRUE(w->m_bScrolling);
  EXPECT_EQ(GreyLines(w->Canvas()), ThresholdLines(*w)) << "410 pixels high";
  frame->OnStop();
}

// "Применить" of the display-settings sheet during a recording with a new
// row layout: the fragment starts its sweep again on an empty frame in the
// new rows instead of joining the old rows' traces to the new ones.
TEST_F(FragmentLiveRun, ApplyOfTheDisplaySheetStartsTheSweepAgainInTheNewRows) {
  frame->SetUserRights(vz::JoinGroupList({"dk904-admins"}));
  frame->OnFragment();
  CFragmentUnwrapper* w = frame->m_pFragmentUnwrapper;
  ASSERT_NE(w, nullptr);
  w->Client()->setFixedSize(700, 330);
  w->adjustSize();
  QApplication::processEvents();
  frame->OnStart();
  ASSERT_TRUE(frame->m_bRecording);
  for (int t = 0; t < 60; ++t) Tick(5);
  ASSERT_FALSE(w->m_bScrolling);
  ASSERT_GT(w->m_nSweepX, 100);
  ASSERT_GT(Drawn(w->Canvas()), 100);
  ASSERT_EQ(w->m_strRowLabels, (std::vector<std::string>{"1X", "1Y"}));

  // The sheet as its command opens it, without the modal loop: every X
  // trace switched on, then "Применить".
  CUnwConfigDlg* sheet = frame->m_pUnwConfigDlg;
  sheet->show();
  QApplication::processEvents();
  QTest::mouseClick(sheet->TFPage()->SelectAllXButton(), Qt::LeftButton);
  QTest::mouseClick(sheet->Button(5), Qt::LeftButton);
  sheet->hide();
  UnwDisplayConfig applied{};
  sheet->GetDisplaySettings(applied);
  Tick(5);
  EXPECT_EQ(w->m_nSweepX, 30) << "the sweep starts again at the left";
  EXPECT_EQ(Drawn(w->Canvas(), applied.TimeFragment.BackColor), 0) << "on an empty frame";
  EXPECT_GT(w->m_strRowLabels.size(), 2u);
  for (int t = 0; t < 20; ++t) Tick(5);
  EXPECT_GT(Drawn(w->Canvas(), applied.TimeFragment.BackColor), 100) << "and draws the signal in the new rows";
  frame->OnStop();
}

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

  // Drag the sub-marker's centre 100 pixels to the left with the mouse.
  const int x = 30 + w->m_nMarkerPos;
  QTest::mousePress(w->Client(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 150));
  ASSERT_EQ(w->m_bDragging, 1);
  QMouseEvent move(QEvent::MouseMove, QPointF(x - 100, 150), w->Client()->mapToGlobal(QPointF(x - 100, 150)),
                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w->Client(), &move);
  QTest::mouseRelease(w->Client(), Qt::LeftButton, Qt::NoModifier, QPoint(x - 100, 150));
  EXPECT_EQ(w->m_bDragging, 0);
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
