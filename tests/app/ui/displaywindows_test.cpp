// The display windows in the shown main frame on a recording of the
// simulated board: the analysis picture follows a resize, "Каскад" leaves
// every window a usable size, the time sweep has no close box, and the
// sweep's read-outs fit their margin.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <filesystem>
#include <map>

#include "displays/timesweep.h"
#include "displays/ui/cexunwrapper.h"
#include "platform/ui/qtplatform.h"
#include "processing/decimation.h"
#include "resources/resource.h"
#include "tests/app/ui/recordedframe_fixture.h"

namespace {

uint64_t RecordedFrames() {
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(vz::MapPath("c:\\verlundfil.tmp"), ec);
  return ec ? 0 : (size - static_cast<uint64_t>(CAcquisition::GetVrnHeaderSize())) / 96;
}

class DisplayWindows : public RecordedFrame {
 protected:
  void SetUp() override {
    // Text is drawn with the faces the program substitutes at start-up.
    vz::InstallFontSubstitutions();
    RecordedFrame::SetUp();
  }
};

// In fit mode the recording fills the sweep at any size; otherwise the
// picture is drawn again for the new size at the compression chosen.
TEST_F(DisplayWindows, AResizeDrawsTheAnalysisPictureForTheNewSize) {
  CTimeUnwrapper* sweep = Sweep();
  const uint64_t frames = RecordedFrames();
  ASSERT_GT(frames, 1000u);
  ASSERT_EQ(frame->m_bFitMode, 1);
  const int before = sweep->ClientWidth();
  EXPECT_EQ(sweep->DlgBar().m_nCompression, vz::FitCompression(frames, before));
  sweep->showMaximized();
  QApplication::processEvents();
  QApplication::processEvents();
  const int wide = sweep->ClientWidth();
  ASSERT_GT(wide, before + 200);
  const int c = sweep->DlgBar().m_nCompression;
  EXPECT_EQ(c, vz::FitCompression(frames, wide)) << "refitted to the new width";
  EXPECT_EQ(sweep->Canvas().size(), sweep->Client()->size());
  EXPECT_EQ(sweep->HScrollBar()->maximum(), static_cast<int>(vz::DecimatedFrames(frames, c)));
  // The smallest compression at which the whole recording fits the plot.
  EXPECT_LE(vz::DecimatedFrames(frames, c), static_cast<uint64_t>(wide - 70));
  ASSERT_GT(c, 1);
  EXPECT_GT(vz::DecimatedFrames(frames, c - 1), static_cast<uint64_t>(wide - 70));

  // Out of fit mode a resize keeps the compression and redraws at the new size.
  frame->OnFitToWindow();
  ASSERT_EQ(frame->m_bFitMode, 0);
  const int kept = sweep->DlgBar().m_nCompression;
  sweep->showNormal();
  sweep->setGeometry(10, 10, 700, 420);
  QApplication::processEvents();
  EXPECT_EQ(sweep->DlgBar().m_nCompression, kept);
  EXPECT_EQ(sweep->Canvas().size(), sweep->Client()->size());
  EXPECT_EQ(sweep->m_readoutBoxes.empty(), false);
  for (const QRect& box : sweep->m_readoutBoxes) EXPECT_LE(box.right(), sweep->ClientWidth() - 1);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

// The labels of the length axis stand clear of each other and of the
// read-outs, at any width of the sweep.
TEST_F(DisplayWindows, TheAxisLabelsStandClearOfEachOther) {
  CTimeUnwrapper* sweep = Sweep();
  for (int width : {600, 700, 800, 900, 1000, 1100, 1200}) {
    SCOPED_TRACE(width);
    sweep->setGeometry(0, 0, width, 500);
    QApplication::processEvents();
    QApplication::processEvents();
    sweep->RedrawNow();
    const std::vector<QRect>& labels = sweep->m_axisLabelBoxes;
    EXPECT_GE(labels.size(), 2u);
    for (size_t i = 0; i < labels.size(); ++i) {
      for (size_t j = i + 1; j < labels.size(); ++j)
        EXPECT_FALSE(labels[i].intersects(labels[j])) << i << " and " << j;
      for (const QRect& r : sweep->m_readoutBoxes) EXPECT_FALSE(labels[i].intersects(r));
      EXPECT_LE(labels[i].right(), sweep->ClientWidth() - vz::kSweepReadoutWidth);
    }
  }
}

TEST_F(DisplayWindows, CascadeLeavesEveryWindowAUsableSize) {
  CCexUnwrapper* plane = frame->m_pCexUnwrapper[1];
  ASSERT_NE(plane, nullptr);
  plane->showNormal();
  ASSERT_NE(frame->m_pSysPropertyFrame, nullptr);
  frame->m_pSysPropertyFrame->show();
  QApplication::processEvents();
  std::map<QMdiSubWindow*, QSize> sizes;
  for (QMdiSubWindow* w : frame->MdiArea()->subWindowList())
    if (w->isVisible()) sizes[w] = w->size();
  ASSERT_GE(sizes.size(), 3u);
  QAction* cascade = frame->CommandAction(vz::res::ID_WINDOW_CASCADE);
  ASSERT_NE(cascade, nullptr);
  cascade->trigger();
  QApplication::processEvents();
  const QRect area = frame->MdiArea()->viewport()->rect();
  std::vector<int> tops;
  for (const auto& [w, size] : sizes) {
    SCOPED_TRACE(w->windowTitle().toStdString());
    EXPECT_TRUE(area.contains(w->geometry())) << "inside the area";
    tops.push_back(w->y());
    if (w == frame->m_pSysPropertyFrame) {
      EXPECT_EQ(w->size(), size) << "a window without a sizing border keeps its size";
      continue;
    }
    EXPECT_GE(w->width(), area.width() * 2 / 3);
    EXPECT_GE(w->height(), area.height() * 2 / 3);
  }
  std::sort(tops.begin(), tops.end());
  EXPECT_EQ(std::adjacent_find(tops.begin(), tops.end()), tops.end()) << "each one lower than the one behind";
  EXPECT_GE(Sweep()->ClientWidth(), area.width() / 2);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

// The title bar's buttons as the style lays them out for a window's flags.
QRect TitleButton(QMdiSubWindow* w, QStyle::SubControl control) {
  QStyleOptionTitleBar opt;
  opt.initFrom(w);
  opt.titleBarFlags = w->windowFlags();
  opt.titleBarState = static_cast<int>(w->windowState());
  opt.subControls = QStyle::SC_All;
  opt.rect = QRect(0, 0, w->width(), w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, w));
  return w->style()->subControlRect(QStyle::CC_TitleBar, &opt, control, w);
}

TEST_F(DisplayWindows, TheTimeSweepShowsNoCloseBoxAndStaysOpen) {
  CTimeUnwrapper* sweep = Sweep();
  EXPECT_TRUE(TitleButton(sweep, QStyle::SC_TitleBarCloseButton).isEmpty());
  EXPECT_FALSE(TitleButton(sweep, QStyle::SC_TitleBarMaxButton).isEmpty());
  EXPECT_FALSE(TitleButton(sweep, QStyle::SC_TitleBarMinButton).isEmpty());
  // A plane may be closed: it has its close box.
  ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
  EXPECT_FALSE(TitleButton(frame->m_pCexUnwrapper[1], QStyle::SC_TitleBarCloseButton).isEmpty());
  sweep->close();
  QApplication::processEvents();
  EXPECT_EQ(frame->m_pTimeUnwrapper, sweep);
  EXPECT_TRUE(sweep->isVisible());

  // Maximised, a window's buttons stand in the menu bar: the plane's three,
  // the sweep's two, the rightmost of which restores it.
  frame->m_pCexUnwrapper[1]->showMaximized();
  QApplication::processEvents();
  QApplication::processEvents();
  QWidget* planeButtons = frame->menuBar()->cornerWidget(Qt::TopRightCorner);
  ASSERT_NE(planeButtons, nullptr);
  const int three = planeButtons->sizeHint().width();
  sweep->showMaximized();
  QApplication::processEvents();
  QApplication::processEvents();
  QWidget* sweepButtons = frame->menuBar()->cornerWidget(Qt::TopRightCorner);
  ASSERT_NE(sweepButtons, nullptr);
  EXPECT_LT(sweepButtons->sizeHint().width(), three - 10);
  EXPECT_GT(sweepButtons->sizeHint().width(), three / 2);
  QTest::mouseClick(sweepButtons, Qt::LeftButton, {}, QPoint(sweepButtons->width() - 4, sweepButtons->height() / 2));
  QApplication::processEvents();
  EXPECT_FALSE(sweep->isMaximized());
  EXPECT_TRUE(sweep->isVisible());
  EXPECT_EQ(frame->m_pTimeUnwrapper, sweep);
}

// The read-outs of height-14 text stand inside the sweep's right margin.
TEST_F(DisplayWindows, TheSweepsReadOutsFitTheirMargin) {
  CTimeUnwrapper* sweep = Sweep();
  sweep->RedrawNow();
  ASSERT_FALSE(sweep->m_readoutBoxes.empty());
  ASSERT_EQ(sweep->m_readoutBoxes.size(), sweep->m_strReadouts.size());
  const int right = sweep->Canvas().width();
  const QRect margin(right - vz::kSweepReadoutWidth, 0, vz::kSweepReadoutWidth, sweep->Canvas().height());
  bool negative = false;
  for (size_t i = 0; i < sweep->m_readoutBoxes.size(); ++i) {
    EXPECT_TRUE(margin.contains(sweep->m_readoutBoxes[i])) << sweep->m_strReadouts[i];
    EXPECT_LE(sweep->m_readoutBoxes[i].height(), 14);
    negative = negative || sweep->m_strReadouts[i].front() == '-';
  }
  EXPECT_TRUE(negative) << "a negative value, the widest there is, was shown";
}

}  // namespace
