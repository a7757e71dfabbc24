// The bar chart, the fragment and the gap window in the shown main frame on
// a recording of the simulated board: which frame the bars show, the bar
// chart's right margin at an odd width, the fragment's read-outs after a
// resize, and the gap window's value line at its fixed width.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>
#include <array>
#include <fstream>
#include <vector>

#include "app/ui/barwindows.h"
#include "displays/columnchart.h"
#include "displays/ui/colorref.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/zazorunwrapper.h"
#include "platform/ui/qtplatform.h"
#include "processing/signalhelpers.h"
#include "resources/resource.h"
#include "settings/hardwarerecord.h"
#include "settings/pagevalues.h"
#include "tests/app/ui/recordedframe_fixture.h"

namespace {

constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kBlue = 0xFF0000;

class AnalysisWindows : public RecordedFrame {
 protected:
  void SetUp() override {
    vz::InstallFontSubstitutions();
    RecordedFrame::SetUp();
    if (HasFatalFailure()) return;
    SetBackground(kBlack);
  }
  void TearDown() override {
    if (frame) {
      frame->CloseFragmentWindow();
      vz::CloseBarChart(*frame);
      vz::CloseGapWindow(*frame);
    }
    RecordedFrame::TearDown();
  }
  void Command(int id) {
    QAction* a = frame->CommandAction(id);
    if (a) a->trigger();
    else frame->OnCommand(id);
    QApplication::processEvents();
  }
  void SetBackground(COLORREF colour) {
    UnwDisplayConfig d{};
    frame->m_pUnwConfigDlg->GetDisplaySettings(d);
    d.TimeFragment.BackColor = colour;
    for (uint32_t& c : d.ChanColors) c = 0x00FF00;
    frame->m_pUnwConfigDlg->SetDisplaySettings(d);
    frame->m_pUnwConfigDlg->GatherDisplaySettings();
  }
  // The time sweep's marker over `half` decimated frames either side of `centre`.
  void PlaceSweepMarker(int centre, int half) {
    Sweep()->m_nMarkerPos = centre;
    Sweep()->m_nMarkerHalfWidth = half;
    for (int kind : {5, 6, 7, 1}) frame->RedrawUnwrappers(kind, 0);
    QApplication::processEvents();
  }
  CColumnUnwrapper* OpenBars(int width, int height) {
    // The smallest range, so that the recording's bars stay below the top.
    QComboBox* range = frame->m_pDiapazonCombo;
    if (range) {
      range->setFocus();
      QTest::keyClick(range, Qt::Key_Home);
    }
    Command(vz::res::ID_BAR_CHART);
    CColumnUnwrapper* w = frame->m_pColumnUnwrapper;
    if (!w) return nullptr;
    w->showNormal();
    w->Client()->setFixedSize(width, height);
    w->adjustSize();
    QApplication::processEvents();
    return w;
  }
  // One frame of the processed recording, 3 values a data channel.
  std::vector<int16_t> ProcessedFrame(int64_t index) const {
    const int n = vz::DisplayHost::ChannelCount(1);
    std::vector<int16_t> f(static_cast<size_t>(3 * n), 0);
    std::ifstream in(vz::MapPath("c:\\verlundfil.tmp"), std::ios::binary);
    in.seekg(CAcquisition::GetVrnHeaderSize() + index * 6 * n);
    in.read(reinterpret_cast<char*>(f.data()), static_cast<std::streamsize>(f.size() * 2));
    return f;
  }
  // The bar heights the analysis picture gives a frame: its channels rotated
  // with the configuration in force, the active traces in bar order.
  std::vector<int> ExpectedBarHeights(int64_t index, int bottom, int scale) const {
    const std::vector<int16_t> f = ProcessedFrame(index);
    const int n = vz::DisplayHost::ChannelCount(1);
    SysConfiguration sys{};
    vz::DisplayHost::GetSysConfig(sys);
    const bool raw = sys.Porogi.PrPorogVkl && sys.Porogi.bVklIsDefectEx;
    HardwareRecord hw{};
    sys.DopChan.GapKorrKoef = 1000;
    if (vz::DisplayHost::GetHardwareRecord(hw) && hw.DopChan && sys.DopChan.DopVklKorr) {
      const int a = vz::DopChanPairIndex(n);
      int y = f[3 * a + 1];
      if (!raw) y = vz::RotateChannel(f[3 * a], f[3 * a + 1], 15, sys).y;
      sys.DopChan.GapKorrKoef = vz::GapCorrection(y, sys);
    }
    UnwDisplayConfig d{};
    frame->m_pUnwConfigDlg->GetDisplaySettings(d);
    std::vector<int> heights;
    for (const vz::BarTrace& t : vz::ActiveBarTraces(d.TimeFragment, n)) {
      int x = f[3 * t.channel], y = f[3 * t.channel + 1];
      if (!raw) {
        const vz::SignalPoint p = vz::RotateChannel(x, y, t.channel, sys);
        x = p.x;
        y = p.y;
      }
      const int v = std::clamp(t.component ? y : x, -32768, 32767);
      heights.push_back(bottom - vz::ValueToBarTop(v, bottom, scale));
    }
    return heights;
  }
  // The coloured rows in the middle column of every bar of the picture.
  static std::vector<int> DrawnBarHeights(const CColumnUnwrapper& w, int bars) {
    const QImage& img = w.Canvas();
    const vz::BarGeometry g = vz::MakeBarGeometry(img.width(), img.height(), bars);
    const QRgb back = vz::ColorFromRef(kBlack).rgb();
    std::vector<int> heights;
    for (int k = 0; k < bars; ++k) {
      int n = 0;
      for (int y = 0; y < g.bottom; ++y) n += img.pixel(g.BarLeft(k) + g.barWidth / 2, y) != back;
      heights.push_back(n);
    }
    return heights;
  }
};

// With the fragment open its sub-marker narrows what the fragment and the
// gap show; the bars stay on the frame under the time sweep's own marker,
// also while the operator drags the sub-marker with the mouse.
TEST_F(AnalysisWindows, TheBarChartShowsTheFrameUnderTheTimeSweepsMarker) {
  CColumnUnwrapper* bars = OpenBars(600, 440);
  ASSERT_NE(bars, nullptr);
  PlaceSweepMarker(300, 120);
  const int64_t c = Sweep()->Compression();
  const int64_t shown = (int64_t{Sweep()->m_nScrollPos} + 300) * c;
  const vz::BarGeometry g = bars->Geometry();
  const std::vector<int> expected = ExpectedBarHeights(shown, g.bottom, bars->m_nScale);
  ASSERT_EQ(expected.size(), 4u);
  bars->RedrawNow(false);
  EXPECT_EQ(DrawnBarHeights(*bars, 4), expected) << "fragment closed";

  Command(vz::res::ID_FRAGMENT);
  CFragmentUnwrapper* fragment = frame->m_pFragmentUnwrapper;
  ASSERT_NE(fragment, nullptr);
  fragment->showNormal();
  fragment->Client()->setFixedSize(700, 330);
  fragment->adjustSize();
  QApplication::processEvents();
  fragment->RedrawNow();
  const QPoint narrowed = frame->GetTimeSweepSpan();
  const int64_t narrowedMiddle = (int64_t{narrowed.x()} + narrowed.y()) / 2;
  ASSERT_NE(narrowedMiddle, shown);
  ASSERT_NE(ExpectedBarHeights(narrowedMiddle, g.bottom, bars->m_nScale), expected)
      << "the recording differs at the two frames";
  bars->RedrawNow(false);
  EXPECT_EQ(DrawnBarHeights(*bars, 4), expected) << "fragment open";

  // Drag the sub-marker's centre 150 pixels to the left.
  const int x = 30 + fragment->m_nMarkerPos;
  QTest::mousePress(fragment->Client(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 150));
  ASSERT_EQ(fragment->m_bDragging, 1);
  QMouseEvent move(QEvent::MouseMove, QPointF(x - 150, 150), fragment->Client()->mapToGlobal(QPointF(x - 150, 150)),
                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fragment->Client(), &move);
  QTest::mouseRelease(fragment->Client(), Qt::LeftButton, Qt::NoModifier, QPoint(x - 150, 150));
  QApplication::processEvents();
  ASSERT_NE(frame->GetTimeSweepSpan(), narrowed);
  EXPECT_EQ(DrawnBarHeights(*bars, 4), expected) << "after the drag";
  bars->RedrawNow(false);
  EXPECT_EQ(DrawnBarHeights(*bars, 4), expected) << "repainted after the drag";
  EXPECT_TRUE(messages.Texts().empty());
}

// At a client width whose tenth is odd the right margin starts at
// trunc(W - 1.5 x w10): every column of the picture is painted, none keeps
// the black of the new canvas between the plot and the margin.
TEST_F(AnalysisWindows, TheBarChartsRightMarginMeetsThePlotAtAnOddTenth) {
  for (const int width : {592, 600, 618}) {
    SCOPED_TRACE(width);
    SetBackground(kBlue);
    CColumnUnwrapper* bars = OpenBars(width, 440);
    ASSERT_NE(bars, nullptr);
    PlaceSweepMarker(300, 120);
    bars->RedrawNow(false);
    const QImage& img = bars->Canvas();
    ASSERT_EQ(img.width(), width);
    const vz::BarGeometry g = bars->Geometry();
    const QRgb black = vz::ColorFromRef(kBlack).rgb();
    for (int x = 0; x < img.width(); ++x) {
      int unpainted = 0;
      for (int y = 0; y < g.bottom; ++y) unpainted += img.pixel(x, y) == black;
      EXPECT_EQ(unpainted, 0) << "column " << x;
    }
    vz::CloseBarChart(*frame);
  }
}

// After a resize the read-outs are those of the compression and the
// sub-marker this paint draws: another paint at the same size changes
// none of them. In a narrow window the sub-marker stays inside the plot.
TEST_F(AnalysisWindows, TheFragmentsReadOutsFollowTheMarkerThePaintDraws) {
  PlaceSweepMarker(300, 200);
  Command(vz::res::ID_FRAGMENT);
  CFragmentUnwrapper* w = frame->m_pFragmentUnwrapper;
  ASSERT_NE(w, nullptr);
  w->showNormal();
  w->Client()->setFixedSize(900, 330);
  w->adjustSize();
  QApplication::processEvents();
  w->RedrawNow();
  ASSERT_FALSE(w->m_strReadouts.empty());
  for (const int width : {500, 260, 100, 800}) {
    SCOPED_TRACE(width);
    w->Client()->setFixedSize(width, 330);
    w->adjustSize();
    QApplication::processEvents();
    ASSERT_EQ(w->Canvas().width(), width);
    const std::vector<std::string> readouts = w->m_strReadouts;
    const int k = w->Compression();
    const int pos = w->m_nMarkerPos, half = w->m_nMarkerHalfWidth;
    const int plotRight = width - 30 - 40;  // the read-out strip's left edge
    EXPECT_GE(pos - half, 0);
    EXPECT_LE(pos + half, plotRight);
    w->RedrawNow();
    EXPECT_EQ(w->Compression(), k);
    EXPECT_EQ(w->m_nMarkerPos, pos);
    EXPECT_EQ(w->m_strReadouts, readouts);
  }
}

// The gap window keeps its 150 pixels; its value line is broken rather than
// cut at the window's edge.
TEST_F(AnalysisWindows, TheGapWindowsValueLineIsNotCut) {
  Command(vz::res::ID_GAP);
  CZazorUnwrapper* gap = frame->m_pZazorUnwrapper;
  ASSERT_NE(gap, nullptr);
  gap->showNormal();
  QApplication::processEvents();
  ASSERT_EQ(gap->width(), 150);
  PlaceSweepMarker(300, 120);
  gap->RedrawNow();
  const QImage& img = gap->Canvas();
  ASSERT_EQ(img.width(), gap->Client()->width());
  const QRgb back = vz::ColorFromRef(kBlack).rgb();
  const int H = img.height();
  int text = 0;
  for (int y = H - 39; y < H; ++y) {  // below the plot's bottom line
    for (int x = 0; x < img.width(); ++x) text += img.pixel(x, y) != back;
    for (int x = img.width() - 3; x < img.width(); ++x)
      EXPECT_EQ(img.pixel(x, y), back) << "text reaches the edge at row " << y;
  }
  EXPECT_GT(text, 100) << "the value line is drawn";

}

}  // namespace
