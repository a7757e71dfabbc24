// The range combo box "Диапазон" of the main toolbar, driven with the mouse
// and the keyboard: a choice sets one scale for complex plane 1 and the time
// sweep (planes 2 to 4 keep their own), and closing the list without a new
// choice still applies the current one.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <filesystem>

#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "app/ui/barwindows.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/columnunwrapper.h"
#include "displays/ui/fragmentunwrapper.h"
#include "displays/ui/zazorunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "settings/settingshooks.h"
#include "settings/ui/kalibrovkadlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"
#include "settings/ui/valueedit.h"

namespace {

// A fresh main frame for each test, with plane 2 opened beside plane 1 and set to scale 4. The
// first two tests drive the box to 1000, so a 4 still there at the end shows that plane 2 was left
// out.
class RangeComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    // The profile goes before InitInstance so that nothing an earlier test saved reaches the new
    // frame; the error code keeps an absent file from throwing.
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    ASSERT_TRUE(theApp.InitInstance({}));
    // Borrowed: the application object holds the frame, and TearDown has it deleted there.
    frame = theApp.m_pMainFrame;
    frame->showNormal();
    frame->resize(1400, 1000);
    QApplication::processEvents();
    combo = frame->m_pDiapazonCombo;
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(frame->m_pCexUnwrapper[1], nullptr);
    ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
    frame->ToggleComplexPlane(2);
    ASSERT_NE(frame->m_pCexUnwrapper[2], nullptr);
    frame->m_pCexUnwrapper[2]->m_nScale = 4;
  }
  void TearDown() override { theApp.DeleteMainFrame(); }
  // Opens the list with a click on the box.
  QAbstractItemView* OpenList() {
    QTest::mouseClick(combo, Qt::LeftButton);
    QApplication::processEvents();
    QAbstractItemView* view = combo->view();
    // ASSERT macros return without a value and cannot be used in this function, so a list that
    // stays shut is recorded here and the test runs on.
    EXPECT_TRUE(view->isVisible()) << "the list did not open";
    return view;
  }

  CMainFrame* frame = nullptr;
  QComboBox* combo = nullptr;
  // Built before SetUp runs, so it is in place during start-up as well.
  vz::MessageRecorder messages;
};

TEST_F(RangeComboTest, AChoiceScalesPlaneOneAndTheSweepTogether) {
  ASSERT_EQ(frame->m_bAnalysisMode, 1);
  vz::OpenBarChart(*frame, 1);
  vz::OpenGapWindow(*frame, 1);
  ASSERT_NE(frame->OpenFragmentWindow(), nullptr);
  ASSERT_NE(frame->m_pColumnUnwrapper, nullptr);
  ASSERT_NE(frame->m_pZazorUnwrapper, nullptr);
  int applied = 0;
  // The hook in force is kept and called on from the counting one, which holds references to
  // locals of this test. It must be put back before the test ends, so no ASSERT may stand between
  // the two assignments.
  const auto redraw = vz::Hooks().redrawUnwrappers;
  vz::Hooks().redrawUnwrappers = [&](int kind, int reset) {
    // Only kind 0 with reset 1 counts; other redraws pass through uncounted.
    if (kind == 0 && reset == 1) ++applied;
    if (redraw) redraw(kind, reset);
  };
  QAbstractItemView* view = OpenList();
  // The last entry, chosen with the keyboard.
  QTest::keyClick(view, Qt::Key_End);
  QTest::keyClick(view, Qt::Key_Return);
  QApplication::processEvents();
  vz::Hooks().redrawUnwrappers = redraw;
  EXPECT_FALSE(view->isVisible());
  // Counted from 0, so the tenth and last entry, which gives scale 1000.
  EXPECT_EQ(combo->currentIndex(), 9);
  EXPECT_EQ(frame->m_nDiapazonIndex, 9);
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->m_nScale, 1000);
  EXPECT_EQ(frame->m_pTimeUnwrapper->m_nScale, 1000);
  EXPECT_EQ(frame->m_pFragmentUnwrapper->m_nScale, 1000);
  EXPECT_EQ(frame->m_pColumnUnwrapper->m_nScale, 1000);
  EXPECT_EQ(frame->m_pZazorUnwrapper->m_nGapScale, 4) << "the gap bar keeps its fixed scale";
  EXPECT_EQ(frame->m_pCexUnwrapper[2]->m_nScale, 4) << "plane 2 keeps its own scale";
  EXPECT_EQ(applied, 1) << "in analysis mode the settings are applied to the recording";
  EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(RangeComboTest, ClosingTheListWithoutAChoiceStillAppliesInControlMode) {
  combo->setCurrentIndex(9);
  // The start is in analysis mode, so this call switches to control mode.
  frame->OnAnalysisMode();
  ASSERT_EQ(frame->m_bAnalysisMode, 0);
  // Set away from the entry's 1000 by hand, with the clear flags lowered after the mode switch, so
  // that the checks below depend on what closing the list does.
  frame->m_pCexUnwrapper[1]->m_nScale = 1;
  frame->m_pTimeUnwrapper->m_nScale = 1;
  frame->m_pCexUnwrapper[1]->m_bClearRequest = 0;
  frame->m_pTimeUnwrapper->m_bClear = 0;
  QAbstractItemView* view = OpenList();
  QTest::keyClick(view, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(combo->currentIndex(), 9);
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->m_nScale, 1000);
  EXPECT_EQ(frame->m_pTimeUnwrapper->m_nScale, 1000);
  EXPECT_EQ(frame->m_pCexUnwrapper[2]->m_nScale, 4);
  EXPECT_EQ(frame->m_pCexUnwrapper[1]->m_bClearRequest, 1) << "control mode clears the windows";
  EXPECT_EQ(frame->m_pTimeUnwrapper->m_bClear, 1);
}

// With the calibration page shown, the close-up takes the typed reference
// amplitude for the new scale, as its edit's change would.
TEST_F(RangeComboTest, OnTheCalibrationPageTheReferenceAmplitudeIsTakenAgain) {
  CSysPropertyFrame* settings = frame->m_pSysPropertyFrame;
  ASSERT_NE(settings, nullptr);
  settings->show();
  CSystemConfigDlg& sheet = *settings->Sheet();
  sheet.Tabs()->setCurrentWidget(&sheet.m_KalibrovkaDlg);
  QApplication::processEvents();
  ASSERT_EQ(sheet.ActivePage(), &sheet.m_KalibrovkaDlg);
  CKalibrovkaDlg& page = sheet.m_KalibrovkaDlg;
  ASSERT_NE(page.m_edAmplitude, nullptr);
  const int32_t before = page.tables[page.method][0].amp;
  // Silences the edit, so setText cannot hand the amplitude over by its own change signal; closing
  // the list is left to do it.
  QSignalBlocker quiet(page.m_edAmplitude);
  page.m_edAmplitude->setText("2,5");
  QAbstractItemView* view = OpenList();
  QTest::keyClick(view, Qt::Key_Escape);
  QApplication::processEvents();
  // Equality alone would also hold if neither value had moved; the comparison with the earlier
  // amplitude rules that out.
  EXPECT_EQ(page.tables[page.method][0].amp, page.refAmplitude);
  EXPECT_NE(page.tables[page.method][0].amp, before) << "the typed amplitude was taken";
}

}  // namespace
