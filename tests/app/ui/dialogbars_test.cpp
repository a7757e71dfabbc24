// The dialog bars of the time sweep and the complex plane as the operator
// uses them in the shown main frame, on a recording of the simulated board:
// no control covers another and no text is cut, a click on a spin's arrows
// steps its value, the arrow keys in the edit step it too, a typed
// compression is taken when confirmed, and a plane's compression leaves the
// sweep's view alone.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <string>
#include <vector>

#include "displays/ui/dlgbar.h"
#include "displays/dlgbarrules.h"
#include "displays/ui/cexunwrapper.h"
#include "processing/decimation.h"
#include "resources/ids_displays.h"
#include "tests/app/ui/recordedframe_fixture.h"

namespace {

using namespace vz::res;

uint64_t FileSize(const char* windowsName) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(vz::MapPath(windowsName), ec);
  return ec ? 0 : size;
}

uint64_t RecordedFrames() {
  return (FileSize("c:\\verlundfil.tmp") - static_cast<uint64_t>(CAcquisition::GetVrnHeaderSize())) / 96;
}

// Every shown control of the bar inside the bar, clear of the others, and
// every label and check box as wide as its text.
void ExpectLaidOut(const CDlgBar& bar, const std::string& name) {
  SCOPED_TRACE(name);
  std::vector<QWidget*> shown;
  for (QWidget* w : bar.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->isVisibleTo(&bar)) shown.push_back(w);
  ASSERT_GE(shown.size(), 4u);
  for (size_t i = 0; i < shown.size(); ++i) {
    const QRect r = shown[i]->geometry();
    EXPECT_TRUE(bar.rect().contains(r)) << shown[i]->objectName().toStdString();
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(r.intersects(shown[j]->geometry()))
          << shown[i]->objectName().toStdString() << " covers " << shown[j]->objectName().toStdString();
    QString text;
    if (auto* label = qobject_cast<QLabel*>(shown[i])) text = label->text();
    if (auto* check = qobject_cast<QCheckBox*>(shown[i])) text = check->text();
    if (!text.isEmpty()) {
      EXPECT_GE(r.width(), shown[i]->sizeHint().width()) << "cut: " << text.toStdString();
    }
  }
  ASSERT_NE(bar.parentWidget(), nullptr);
  EXPECT_LE(bar.geometry().right(), bar.parentWidget()->width()) << "the bar fits its window";
}

// A click at the middle of one arrow of a spin, delivered to whatever
// control lies there.
void ClickArrow(CDlgBar& bar, CDlgBarSpin* spin, bool up) {
  QToolButton* arrow = up ? spin->Up() : spin->Down();
  const QPoint at = arrow->mapTo(&bar, arrow->rect().center());
  QWidget* hit = bar.childAt(at);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit, arrow) << "the arrow is under the pointer, not " << hit->objectName().toStdString();
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&bar, at));
  QApplication::processEvents();
}

class DialogBars : public RecordedFrame {};

TEST_F(DialogBars, NoControlCoversAnotherNoTextIsCutAndTheArrowsStep) {
  CCexUnwrapper* plane = frame->m_pCexUnwrapper[1];
  ASSERT_NE(plane, nullptr);
  plane->showNormal();
  QApplication::processEvents();
  for (bool analysis : {true, false}) {
    if (!analysis) frame->OnAnalysisMode();  // control mode: the fragment controls go
    ASSERT_EQ(frame->m_bAnalysisMode, analysis ? 1 : 0);
    QApplication::processEvents();
    CDlgBar& sweepBar = Sweep()->DlgBar();
    CDlgBar& planeBar = *plane->m_pDlgBar;
    ExpectLaidOut(sweepBar, analysis ? "time sweep, analysis" : "time sweep, control");
    ExpectLaidOut(planeBar, analysis ? "plane, analysis" : "plane, control");
    EXPECT_EQ(sweepBar.Control(IDC_FRAGMENT_EDIT)->isVisibleTo(&sweepBar), analysis);

    // The compression spin of each bar: up, then down, and nothing else toggles.
    for (CDlgBar* bar : {&sweepBar, &planeBar}) {
      const bool cscan = sweepBar.m_CScan->isChecked();
      const int before = bar->m_nCompression = 20;
      bar->UpdateData(false);
      ClickArrow(*bar, bar->m_CompressionSpin, true);
      EXPECT_EQ(bar->m_nCompression, before + 1);
      EXPECT_EQ(bar->m_CompressionEdit->text(), QString::number(before + 1));
      ClickArrow(*bar, bar->m_CompressionSpin, false);
      EXPECT_EQ(bar->m_nCompression, before);
      EXPECT_EQ(sweepBar.m_CScan->isChecked(), cscan) << "the C-scan box is left alone";
      // The arrow keys in the edit step the spin.
      QTest::keyClick(bar->m_CompressionEdit, Qt::Key_Up);
      EXPECT_EQ(bar->m_nCompression, before + 1);
      QTest::keyClick(bar->m_CompressionEdit, Qt::Key_Down);
      QTest::keyClick(bar->m_CompressionEdit, Qt::Key_Down);
      EXPECT_EQ(bar->m_nCompression, before - 1);
    }
    if (analysis) {
      // The fragment spin of the sweep's bar.
      sweepBar.m_nFragment = 100;
      sweepBar.UpdateData(false);
      ClickArrow(sweepBar, sweepBar.m_FragmentSpin, true);
      EXPECT_EQ(sweepBar.m_nFragment, 101);
      ClickArrow(sweepBar, sweepBar.m_FragmentSpin, false);
      EXPECT_EQ(sweepBar.m_nFragment, 100);
      QTest::keyClick(sweepBar.m_FragmentEdit, Qt::Key_Down);
      EXPECT_EQ(sweepBar.m_nFragment, 99);
    }
  }
  frame->OnAnalysisMode();
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

TEST_F(DialogBars, APlanesCompressionLeavesTheSweepsViewAlone) {
  CCexUnwrapper* plane = frame->m_pCexUnwrapper[1];
  ASSERT_NE(plane, nullptr);
  plane->showNormal();
  QApplication::processEvents();
  CDlgBar& sweepBar = Sweep()->DlgBar();
  ASSERT_GT(RecordedFrames(), 1000u);
  Sweep()->SetScrollPosition(40);
  plane->m_pDlgBar->m_nCompression = 1;
  plane->m_pDlgBar->UpdateData(false);
  const int sweepCompression = sweepBar.m_nCompression;
  ClickArrow(*plane->m_pDlgBar, plane->m_pDlgBar->m_CompressionSpin, true);
  EXPECT_EQ(plane->m_pDlgBar->m_nCompression, 2);
  EXPECT_EQ(Sweep()->m_nScrollPos, 40);
  EXPECT_EQ(sweepBar.m_nCompression, sweepCompression);
  // The sweep's own compression rescales its view to the same place of the recording.
  ClickArrow(sweepBar, sweepBar.m_CompressionSpin, true);
  EXPECT_EQ(Sweep()->m_nScrollPos,
            vz::ScrollAfterCompression(40, static_cast<int64_t>(RecordedFrames()), sweepCompression + 1,
                                       sweepCompression));
}

TEST_F(DialogBars, ATypedCompressionIsTakenWhenConfirmed) {
  CDlgBar& bar = Sweep()->DlgBar();
  QLineEdit* edit = bar.m_CompressionEdit;
  ASSERT_TRUE(edit->isEnabled());
  const uint64_t frames = RecordedFrames();
  const uint64_t header = static_cast<uint64_t>(CAcquisition::GetVrnHeaderSize());
  const int kept = bar.m_nCompression;
  edit->selectAll();
  QTest::keyClicks(edit, "37");
  EXPECT_EQ(edit->text(), "37") << "the typed text stays while it is typed";
  EXPECT_EQ(bar.m_nCompression, kept);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(bar.m_nCompression, 37);
  EXPECT_EQ(edit->text(), "37");
  EXPECT_EQ(frame->m_bFitMode, 0);
  EXPECT_EQ(FileSize(CAcquisition::kCompDataName), header + vz::DecimatedFrames(frames, 37) * 96)
      << "the display file made again at the typed compression";
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();

  // Beyond the bound of analysis mode: the message, and the value kept shown.
  edit->selectAll();
  QTest::keyClicks(edit, "1001");
  QTest::keyClick(edit, Qt::Key_Enter);
  EXPECT_EQ(bar.m_nCompression, 37);
  EXPECT_EQ(edit->text(), "37");
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Введите целое число от 1 до 1000."});
  messages.Clear();

  // Leaving the field confirms it as well.
  edit->selectAll();
  QTest::keyClicks(edit, "1000");
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(bar.m_nCompression, 1000);
  EXPECT_EQ(FileSize(CAcquisition::kCompDataName), header + vz::DecimatedFrames(frames, 1000) * 96);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

}  // namespace
