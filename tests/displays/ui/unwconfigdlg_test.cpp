// The display-settings sheet in a main frame: its tabs, the pages' enabling
// by the channel layout, the colour chooser, "Отмена", "Применить" and the
// operator's lock.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <optional>

#include "displays/ui/cexpage.h"
#include "displays/ui/colorchooser.h"
#include "displays/ui/colorspage.h"
#include "displays/ui/colorswatch.h"
#include "displays/ui/tfpage.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/dlgbar.h"
#include "app/userrights.h"
#include <QComboBox>
#include "framesheet_fixture.h"

namespace {

// Fixture for the sheet tests: an administrator's rights, 15 main channels and a scripted colour
// chooser in place of a real dialog. A test sets answer before a click and reads presets after it.
// TearDown puts the old chooser back, because the lambda holds this and must not outlive the
// fixture.
class DisplaySheet : public FrameWithSheet {
 protected:
  void SetUp() override {
    FrameWithSheet::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so it has to be checked here
    // before frame is used.
    if (HasFatalFailure()) return;
    frame->SetUserRights(vz::JoinGroupList({"dk904-admins"}));
    SetMainChannels(15);
    previous = vz::SetColourChooser([this](std::optional<uint32_t> preset) {
      presets.push_back(preset);
      return answer;
    });
  }
  void TearDown() override {
    sheet->hide();
    vz::SetColourChooser(previous);
    FrameWithSheet::TearDown();
  }
  void SetMainChannels(int n) {
    // Kind 0 gives 2n+1, kind 1 gives n+1 and the rest give n, so 4 channels report 9, 5 and 4. n
    // is captured by value because the hook is called long after this function has returned.
    vz::DisplayHooks().channelCount = [n](int kind) { return kind == 0 ? 2 * n + 1 : (kind == 1 ? n + 1 : n); };
  }
  // Opens the sheet as the command does, without its modal loop.
  void Open() {
    sheet->show();
    // show() does not block as a modal loop would, so the pending events are run here before a
    // test looks at the widgets.
    QApplication::processEvents();
  }
  // What the scripted chooser returns; an empty value stands for a cancelled dialog.
  std::optional<uint32_t> answer;
  // One entry for each chooser call, empty when the caller gave no preset. An empty vector
  // therefore proves that no dialog was asked for.
  std::vector<std::optional<uint32_t>> presets;
  vz::ColourChooser previous;
};

TEST_F(DisplaySheet, OpensOnTheTimeSweepPageWithThreeTabsAndFiveButtons) {
  Open();
  QTabWidget* tabs = sheet->Tabs();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(tabs->tabText(0), "Временная развертка и фрагмент");
  EXPECT_EQ(tabs->tabText(1), "Комплексная плоскость");
  EXPECT_EQ(tabs->tabText(2), "Цвета каналов ");
  EXPECT_EQ(sheet->windowTitle(), "Настройки разверток");
  const char* captions[5] = {"Сохранить", "Открыть", "OK", "Отмена", "Применить"};
  // Button ids start at 1, so the caption of button id stands at id - 1.
  for (int id = 1; id <= 5; ++id) {
    ASSERT_NE(sheet->Button(id), nullptr);
    EXPECT_EQ(sheet->Button(id)->text(), QString::fromUtf8(captions[id - 1]));
    EXPECT_TRUE(sheet->Button(id)->isVisible());
    EXPECT_TRUE(sheet->Button(id)->isEnabled());
  }
  // A second run still has the five buttons and no more.
  sheet->hide();
  Open();
  // Only direct children are counted, which leaves out the buttons inside the pages.
  EXPECT_EQ(sheet->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly).size(), 5);
}

TEST_F(DisplaySheet, TraceBoxesFollowTheChannelCountAndKeepStoredFlags) {
  struct Case {
    int n;
  };
  // No channel, a part of the layout and all 15.
  for (Case c : {Case{0}, Case{4}, Case{15}}) {
    SCOPED_TRACE(c.n);
    SetMainChannels(c.n);
    // Every flag stored as 1, X of channel 10 among them.
    UnwDisplayConfig d{};
    for (auto& t : d.TimeFragment.ActiveTraces) t = {1, 1};
    // Each element gets its own colour, from 0x112233 up to 0x112242 for element 15, so a swatch
    // showing its neighbour's colour would fail.
    for (int k = 0; k < kDisplayChannelElements; ++k) d.ChanColors[k] = 0x112233u + k;
    sheet->SetDisplaySettings(d);
    sheet->GatherDisplaySettings();
    sheet->SaveDisplaySettingsToProfile();
    Open();
    CTFPage* page = sheet->TFPage();
    for (int k = 0; k < kDisplayChannelElements; ++k) {
      // Element k belongs to channel k + 1, while element 15 is D and stays on for any layout.
      // With 4 channels, elements 0 to 3 and 15 are on.
      const bool on = k == 15 || k + 1 <= c.n;
      for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(page->TraceBox(k, y)->isEnabled(), on) << k << " " << y;
        // Every stored flag is 1, so an unchecked box here comes from the layout and not from the
        // record.
        EXPECT_EQ(page->TraceBox(k, y)->isChecked(), on) << k << " " << y;
      }
    }
    // The stored flags beyond the layout are still gathered.
    sheet->hide();
    UnwDisplayConfig live{};
    sheet->GetDisplaySettings(live);
    // With 4 channels the boxes of elements 9 and 14 were shown unchecked, yet their flags must
    // still be 1. Showing and hiding the sheet must not write the boxes' state back over the
    // stored flags.
    EXPECT_EQ(live.TimeFragment.ActiveTraces[9].X, 1);
    EXPECT_EQ(live.TimeFragment.ActiveTraces[14].Y, 1);
    // Colours: within the layout shown, beyond it grey, D always.
    Open();
    CColorsPage* colours = sheet->ColorsPage();
    for (int k = 0; k < kDisplayChannelElements; ++k) {
      const bool on = k == 15 || k + 1 <= c.n;
      EXPECT_EQ(colours->Swatch(k)->Colour(), on ? 0x112233u + k : 0xAAAAAAu) << k;
    }
    sheet->hide();
  }
}

TEST_F(DisplaySheet, SelectAndClearButtonsSetTheFlagsByTheLayout) {
  SetMainChannels(4);
  Open();
  CTFPage* page = sheet->TFPage();
  QTest::mouseClick(page->SelectAllXButton(), Qt::LeftButton);
  // A reference into the pages' own values: the clicks below show up in it at once, with no gather
  // between.
  TFDisplaySettings& v = sheet->Pages().TimeFragment;
  for (int k = 0; k < 15; ++k) EXPECT_EQ(v.ActiveTraces[k].X, k < 4 ? 1 : 0) << k;
  EXPECT_EQ(v.ActiveTraces[15].X, 1);
  EXPECT_TRUE(page->TraceBox(3, 0)->isChecked());
  // The X button leaves the Y column alone.
  EXPECT_FALSE(page->TraceBox(0, 1)->isChecked());
  // A click on a box toggles its flag.
  QTest::mouseClick(page->TraceBox(1, 1), Qt::LeftButton);
  EXPECT_EQ(v.ActiveTraces[1].Y, 1);
  QTest::mouseClick(page->ClearAllXButton(), Qt::LeftButton);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(v.ActiveTraces[k].X, 0) << k;
  // Clearing X keeps the Y flag that the click above has set.
  EXPECT_EQ(v.ActiveTraces[1].Y, 1);
  // The layout changes while the sheet is open, and the button must go by the count at the time of
  // the click. With no channels it sets only D and also takes away the Y flag of element 1 set
  // earlier.
  SetMainChannels(0);
  QTest::mouseClick(page->SelectAllYButton(), Qt::LeftButton);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(v.ActiveTraces[k].Y, 0) << k;
  EXPECT_EQ(v.ActiveTraces[15].Y, 1);
}

TEST_F(DisplaySheet, ColourButtonsChooseCancelOrDoNothingBeyondTheLayout) {
  SetMainChannels(4);
  Open();
  CColorsPage* colours = sheet->ColorsPage();
  const uint32_t before = sheet->Pages().ChanColors[4];
  QTest::mouseClick(colours->ChannelButton(4), Qt::LeftButton);  // channel 5
  // A channel beyond the layout must not even open the chooser.
  EXPECT_TRUE(presets.empty());
  EXPECT_EQ(sheet->Pages().ChanColors[4], before);
  // Cancelled: nothing changes; the dialog was preset to the colour.
  answer.reset();
  QTest::mouseClick(colours->ChannelButton(2), Qt::LeftButton);
  ASSERT_EQ(presets.size(), 1u);
  // The preset was recorded before the cancel and the page is read after it, so equality proves
  // both the right preset and an unchanged colour.
  EXPECT_EQ(presets[0], sheet->Pages().ChanColors[2]);
  answer = 0x0000FFu;
  QTest::mouseClick(colours->SelectAllButton(), Qt::LeftButton);
  EXPECT_FALSE(presets.back().has_value());
  // The common colour goes to elements 0 to 13 although the layout has only 4 channels; elements
  // 14 and 15 keep theirs.
  for (int k = 0; k < 14; ++k) EXPECT_EQ(sheet->Pages().ChanColors[k], 0x0000FFu) << k;
  EXPECT_NE(sheet->Pages().ChanColors[14], 0x0000FFu);
  EXPECT_NE(sheet->Pages().ChanColors[15], 0x0000FFu);
  EXPECT_EQ(colours->Swatch(0)->Colour(), 0x0000FFu);
  // Element 13 now holds 0x0000FF, but its swatch stays grey because it lies beyond the layout.
  // The stored colour and the shown one are separate things.
  EXPECT_EQ(colours->Swatch(13)->Colour(), 0xAAAAAAu);
  // The backgrounds of both pages.
  answer = 0x00FF00u;
  QTest::mouseClick(sheet->TFPage()->BackColorButton(), Qt::LeftButton);
  EXPECT_EQ(sheet->Pages().TimeFragment.BackColor, 0x00FF00u);
  EXPECT_EQ(sheet->TFPage()->Swatch()->Colour(), 0x00FF00u);
  answer = 0x123456u;
  sheet->Tabs()->setCurrentIndex(1);
  QTest::mouseClick(sheet->CexPage()->BackColorButton(), Qt::LeftButton);
  EXPECT_EQ(sheet->Pages().CexWindows[0].BackColor, 0x123456u);
}

TEST_F(DisplaySheet, CancelAfterAColourChangeKeepsTheColourInTheProfile) {
  Open();
  // Only a rise of this number is checked, not its size, so more than one step during the run is
  // allowed.
  const int generation = sheet->PenGeneration();
  answer = 0x00FF00u;
  sheet->Tabs()->setCurrentIndex(2);
  QTest::mouseClick(sheet->ColorsPage()->ChannelButton(0), Qt::LeftButton);
  QTest::mouseClick(sheet->Button(4), Qt::LeftButton);  // "Отмена"
  QApplication::processEvents();
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_GT(sheet->PenGeneration(), generation);
  UnwDisplayConfig live{};
  sheet->GetDisplaySettings(live);
  EXPECT_EQ(live.ChanColors[0], 0x00FF00u);
  // The profile is read directly, past the sheet, so the colour must have been saved and not
  // merely kept in the live record.
  vz::UnwPageValues fromProfile{};
  vz::LoadDisplayRecordFromProfile(vz::AppProfile(), fromProfile);
  EXPECT_EQ(fromProfile.ChanColors[0], 0x00FF00u);
}

TEST_F(DisplaySheet, ApplyPutsTheRecordInForceAndAsksTheTimeSweepToClear) {
  // The time-sweep window must exist before "Применить", since its m_bClear is what shows the
  // request.
  frame->OnLayoutTimeSweep();
  ASSERT_NE(frame->m_pTimeUnwrapper, nullptr);
  Open();
  // Zeroed after the sheet has opened, so that a 1 left by the opening cannot pass for the result.
  frame->m_pTimeUnwrapper->m_bClear = 0;
  QTest::mouseClick(sheet->TFPage()->SelectAllXButton(), Qt::LeftButton);
  QTest::mouseClick(sheet->Button(5), Qt::LeftButton);  // "Применить"
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(frame->m_pTimeUnwrapper->m_bClear, 1);
  UnwDisplayConfig live{};
  sheet->GetDisplaySettings(live);
  EXPECT_EQ(live.TimeFragment.ActiveTraces[0].X, 1);
  // Element 15 is D, which the select button sets along with the 15 channels.
  EXPECT_EQ(live.TimeFragment.ActiveTraces[15].X, 1);
  QTest::mouseClick(sheet->Button(3), Qt::LeftButton);  // "OK"
  EXPECT_FALSE(sheet->isVisible());
}

TEST_F(DisplaySheet, AnOperatorSeesEveryPageAndTheChangingButtonsDisabled) {
  // The rights are changed while the sheet is hidden, both here and below, and must show at the
  // next opening.
  frame->SetUserRights(vz::JoinGroupList({"users"}));
  Open();
  EXPECT_FALSE(sheet->TFPage()->isEnabled());
  EXPECT_FALSE(sheet->CexPage()->isEnabled());
  EXPECT_FALSE(sheet->ColorsPage()->isEnabled());
  EXPECT_FALSE(sheet->Button(2)->isEnabled());  // "Открыть"
  EXPECT_FALSE(sheet->Button(5)->isEnabled());  // "Применить"
  EXPECT_TRUE(sheet->Button(1)->isEnabled());
  EXPECT_TRUE(sheet->Button(3)->isEnabled());
  EXPECT_TRUE(sheet->Button(4)->isEnabled());
  const int32_t flag = sheet->Pages().TimeFragment.ActiveTraces[0].X;
  // Qt does not deliver mouse clicks to a disabled widget, so the flag must stay as it was.
  QTest::mouseClick(sheet->TFPage()->TraceBox(0, 0), Qt::LeftButton);
  EXPECT_EQ(sheet->Pages().TimeFragment.ActiveTraces[0].X, flag);
  sheet->hide();
  frame->SetUserRights(vz::JoinGroupList({"dk904-admins"}));
  Open();
  EXPECT_TRUE(sheet->TFPage()->isEnabled());
  EXPECT_TRUE(sheet->Button(5)->isEnabled());
}

TEST_F(DisplaySheet, OpenLoadsACgrFileIntoThePagesAndSaveWritesTheRecord) {
  Open();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "vz_sheet_test.cgr";
  // The same path answers both "Открыть" and "Сохранить". The lambda refers to the local file, so
  // the hook has to be taken out before the test returns.
  vz::DisplayHost::SetFileDialogHook([&](bool, const std::string&) { return file.string(); });
  UnwDisplayConfig d{};
  d.TimeFragment.ActiveTraces[2].Y = 1;
  d.TimeFragment.BackColor = 0x445566u;
  d.ChanColors[0] = 0x010203u;
  ASSERT_TRUE(vz::WriteCgrFile(file, d));
  QTest::mouseClick(sheet->Button(2), Qt::LeftButton);
  // Box (2, 1) is the Y flag of element 2; the 15 channels of SetUp keep it within the layout.
  EXPECT_TRUE(sheet->TFPage()->TraceBox(2, 1)->isChecked());
  EXPECT_EQ(sheet->TFPage()->Swatch()->Colour(), 0x445566u);
  EXPECT_EQ(sheet->ColorsPage()->Swatch(0)->Colour(), 0x010203u);
  QTest::mouseClick(sheet->Button(5), Qt::LeftButton);
  // With the source file gone, the read below can succeed only if "Сохранить" has written a new
  // one.
  std::filesystem::remove(file);
  QTest::mouseClick(sheet->Button(1), Qt::LeftButton);
  UnwDisplayConfig back{};
  ASSERT_TRUE(vz::ReadCgrFile(file, back));
  EXPECT_EQ(back.TimeFragment.BackColor, 0x445566u);
  EXPECT_EQ(back.TimeFragment.ActiveTraces[2].Y, 1);
  vz::DisplayHost::SetFileDialogHook(nullptr);
  std::filesystem::remove(file);
}

}  // namespace

namespace {

// Plane 1's channel chosen in its dialog bar outlives the next gather, the
// end of the program and a restart.
TEST_F(DisplaySheet, PlaneOneChannelChosenInItsBarSurvivesGatherExitAndRestart) {
  frame->ToggleComplexPlane(1);
  CCexUnwrapper* plane = frame->m_pCexUnwrapper[1];
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(plane->m_pDlgBar, nullptr);
  QComboBox* combo = plane->m_pDlgBar->m_ChannelCombo;
  ASSERT_NE(combo, nullptr);
  // Index 3 needs at least four entries in the combo.
  ASSERT_GT(combo->count(), 3);
  combo->setCurrentIndex(3);
  // The handler is called directly, so the test does not depend on which signal a change of index
  // from code would send.
  plane->m_pDlgBar->OnSelectMainChannel();
  // The gather copies the pages over the live record, so the choice survives only if the bar has
  // also put it into the pages. Plane 1 is kept in window record 0.
  sheet->GatherDisplaySettings();
  UnwDisplayConfig live{};
  sheet->GetDisplaySettings(live);
  EXPECT_EQ(live.CexWindows[0].MainChannel, 3);
  // A run of the sheet ended by "Отмена" stores what the pages hold.
  Open();
  QTest::mouseClick(sheet->Button(4), Qt::LeftButton);
  sheet->GetDisplaySettings(live);
  EXPECT_EQ(live.CexWindows[0].MainChannel, 3);
  // "Выход" and a restart: a new frame's sheet reads the profile.
  frame->ToggleComplexPlane(1);
  delete owned;
  // Cleared so that the deleted sheet cannot be deleted a second time through this pointer.
  owned = nullptr;
  frame.reset();
  vz::ResetProfilesForTests();
  frame = std::make_unique<CMainFrame>();
  ASSERT_EQ(frame->OnCreate(), 0);
  // If the new frame brings no sheet of its own, the test makes one and keeps it in owned.
  if (!frame->m_pUnwConfigDlg) frame->m_pUnwConfigDlg = owned = new CUnwConfigDlg();
  // The old pointer is dangling by now, and TearDown still uses sheet.
  sheet = frame->m_pUnwConfigDlg;
  sheet->LoadDisplaySettingsFromProfile();
  // The load fills the pages and the gather carries them into the live record, so the order of
  // these calls matters.
  sheet->GatherDisplaySettings();
  sheet->GetDisplaySettings(live);
  EXPECT_EQ(live.CexWindows[0].MainChannel, 3);
}

}  // namespace
