// The display dialog bar: templates, compression and fragment rules, the
// main channel of a complex plane, the check boxes.
#include "displays/ui/dlgbar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <memory>

#include "app/ui/mainfrm.h"
#include "platform/ui/statuslabel.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/displayhost.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "resources/ids_displays.h"
#include "settings/sysconfiguration.h"
#include "tests/displays/ui/framesheet_fixture.h"

namespace {

using namespace vz::res;

// Create builds the controls from the template with the given id, and the bar's pixel size follows
// from that template. The control ids are shared by both templates, so one pair of lists serves
// both bars.
TEST(DlgBarTemplates, SizesAndTheControlsEachShows) {
  CDlgBar cex, sweep;
  ASSERT_TRUE(cex.Create(IDD_DLGBAR_CEX));
  ASSERT_TRUE(sweep.Create(IDD_DLGBAR_TIME));
  CDlgBar other;
  // An id that is not one of the bar's templates makes Create return false.
  EXPECT_FALSE(other.Create(135));
  // 173 x 18 and 233 x 18 dialog units, or wider where a text needs more.
  EXPECT_EQ(cex.height(), 29);
  EXPECT_EQ(sweep.height(), 29);
  // Widths are lower bounds because they depend on the font's text widths: at 1.5 pixels a unit,
  // 173 units give 259.5, rounded to 260, and 233 give 349.5, rounded to 350.
  EXPECT_GE(cex.width(), 260);
  EXPECT_GE(sweep.width(), 350);
  const int shown[] = {IDC_COMPRESSION_EDIT, IDC_COMPRESSION_SPIN, IDC_COMPRESSION_LABEL, IDC_CHANNEL_COMBO,
                       IDC_CHANNEL_LABEL, IDC_FRAGMENT_EDIT, IDC_FRAGMENT_SPIN, IDC_FRAGMENT_LABEL};
  const int hidden[] = {IDC_RANGE_COMBO, IDC_VOLT_LABEL, IDC_CSCAN_CHECK, IDC_X_CHECK, IDC_Y_CHECK,
                        IDC_CSCAN_UNUSED, IDC_RANGE_LABEL, IDC_PULSES_CHECK};
  for (CDlgBar* bar : {&cex, &sweep}) {
    // The bars are never shown here, so isVisible() would be false for every control; isHidden()
    // tells only whether the control itself was hidden. Hidden controls must still exist, as
    // Control(id) is dereferenced for them too.
    for (int id : shown) EXPECT_FALSE(bar->Control(id)->isHidden()) << id;
    for (int id : hidden) EXPECT_TRUE(bar->Control(id)->isHidden()) << id;
  }
  // At 137 and 197 units, or right of a label that needs more room.
  EXPECT_GE(cex.Control(IDC_FRAGMENT_EDIT)->x(), 206);
  EXPECT_GE(sweep.Control(IDC_FRAGMENT_EDIT)->x(), 296);
  EXPECT_LE(sweep.Control(IDC_FRAGMENT_EDIT)->x(), 300);
  for (CDlgBar* bar : {&cex, &sweep})
    EXPECT_GT(bar->Control(IDC_FRAGMENT_EDIT)->x(), bar->Control(IDC_FRAGMENT_LABEL)->geometry().right());
  EXPECT_EQ(cex.m_RangeCombo->count(), 10);
  EXPECT_EQ(cex.m_RangeCombo->itemText(9), QString("0,04"));
  // Item 0 stands for no channel and item 16 for the additional one, so an item's index is also
  // the stored channel value.
  EXPECT_EQ(cex.m_ChannelCombo->count(), 17);
  EXPECT_EQ(cex.m_nDiapazonIndex, 0);
  EXPECT_EQ(cex.m_bX, 0);
  EXPECT_EQ(cex.m_bY, 0);
}

class DlgBarInFrame : public FrameWithSheet {
 protected:
  void SetUp() override {
    FrameWithSheet::SetUp();
    // A fatal failure in the base SetUp returns only from that function; without this check the
    // next line could use a sheet that was never made.
    if (HasFatalFailure()) return;
    sheet->GatherDisplaySettings();
    auto& h = vz::DisplayHooks();
    // Start from empty services so that no hook set earlier reaches these tests.
    h = vz::DisplayServices{};
    h.getSysConfig = [](SysConfiguration& c) { c = SysConfiguration{}; return true; };
    h.channelCount = [](int kind) { return kind == 0 ? 31 : (kind == 1 ? 16 : 15); };
    // Speed and compressV together set the lowest compression of control mode: 150 / 1 / 10 = 15.
    h.speedIndexKHz = [] { return 150; };
    h.compressV = [] { return 1; };
  }
};

TEST_F(DlgBarInFrame, CompressionStepsStayWithinTheModesBounds) {
  CDlgBar bar;
  ASSERT_TRUE(bar.Create(IDD_DLGBAR_TIME));
  bar.m_nCompression = 18;
  // Set beforehand so that the check below proves a step switches the fit mode off.
  frame->m_bFitMode = 1;
  // Ten steps down from 18 would reach 8; the value must stop at the bound instead.
  for (int i = 0; i < 10; ++i) bar.OnDeltaposCompression(-1);
  EXPECT_EQ(bar.m_nCompression, 15);  // 150 kHz / 1 / 10
  EXPECT_EQ(frame->m_bFitMode, 0);
  EXPECT_EQ(bar.m_CompressionEdit->text(), "15");
  bar.m_nCompression = 499;
  for (int i = 0; i < 5; ++i) bar.OnDeltaposCompression(+1);
  EXPECT_EQ(bar.m_nCompression, 500);
  // Analysis mode has its own bounds, 1 to 1000, whatever the board's speed.
  frame->m_bAnalysisMode = 1;
  bar.m_nCompression = 998;
  for (int i = 0; i < 5; ++i) bar.OnDeltaposCompression(+1);
  EXPECT_EQ(bar.m_nCompression, 1000);
  bar.m_nCompression = 2;
  for (int i = 0; i < 5; ++i) bar.OnDeltaposCompression(-1);
  EXPECT_EQ(bar.m_nCompression, 1);
  // A large analysis compression passes the exchange from the controls.
  bar.m_nCompression = 800;
  // UpdateData(false) writes the members to the controls, UpdateData(true) reads and checks the
  // controls' text.
  bar.UpdateData(false);
  vz::MessageRecorder rec;
  EXPECT_TRUE(bar.UpdateData(true));
  // The text is still 800; only the mode changes, so the bound must be looked up at each exchange
  // and not kept from the last one.
  frame->m_bAnalysisMode = 0;
  EXPECT_FALSE(bar.UpdateData(true));  // beyond 500 in control mode: refused with a message
  EXPECT_EQ(rec.Entries().size(), 1u);
  EXPECT_EQ(bar.m_nCompression, 800);
}

TEST_F(DlgBarInFrame, TypedTextDoesNotStayAndChecksToggle) {
  CDlgBar bar;
  ASSERT_TRUE(bar.Create(IDD_DLGBAR_TIME));
  bar.m_nCompression = 20;
  bar.m_nFragment = 3;
  bar.UpdateData(false);
  // A typed compression stays while it is typed and is taken when confirmed.
  bar.m_CompressionEdit->setText("77");
  bar.OnChangeCompression();
  EXPECT_EQ(bar.m_CompressionEdit->text(), "77");
  EXPECT_EQ(bar.m_nCompression, 20);
  bar.OnCompressionEntered();
  EXPECT_EQ(bar.m_nCompression, 77);
  EXPECT_EQ(bar.m_CompressionEdit->text(), "77");
  {
    // Beyond the bound of control mode: refused, and the value kept shown.
    vz::MessageRecorder refused;
    bar.m_CompressionEdit->setText("501");
    bar.OnCompressionEntered();
    EXPECT_EQ(bar.m_nCompression, 77);
    EXPECT_EQ(bar.m_CompressionEdit->text(), "77");
    // Typing is checked against 1 to 500, while the step handler stops at the speed's own lower
    // bound.
    EXPECT_EQ(refused.Texts(), std::vector<std::string>{"Введите целое число от 1 до 500."});
  }
  bar.m_FragmentEdit->setText("9");
  bar.OnChangeFragment();
  // Unlike the compression, a typed fragment is replaced by the current value as soon as the text
  // changes.
  EXPECT_EQ(bar.m_FragmentEdit->text(), "3");
  bar.OnDeltaposFragment(-5);  // without a time sweep rule F1 is not applied
  EXPECT_EQ(bar.m_nFragment, -2);
  bar.OnX();
  EXPECT_EQ(bar.m_bX, 1);
  EXPECT_TRUE(bar.m_XCheck->isChecked());
  bar.OnX();
  EXPECT_EQ(bar.m_bX, 0);
  bar.OnY();
  EXPECT_EQ(bar.m_bY, 1);
  // "С - scan" without the colour scheme: unchecked, with a message.
  frame->m_strCurrentDir = vz::ProfilePath().parent_path().string() + "/no-scheme-here";
  // setChecked stands for the user's click; the handler is then called directly and has to take
  // the tick back.
  bar.m_CScan->setChecked(true);
  vz::MessageRecorder rec;
  bar.OnCScan();
  EXPECT_FALSE(bar.m_CScan->isChecked());
  // Fatal, because the next lines read entry 0.
  ASSERT_EQ(rec.Entries().size(), 1u);
  EXPECT_EQ(rec.Entries()[0].text, "Произведите настройку цветовой схемы");
  EXPECT_EQ(rec.Entries()[0].icon, vz::MsgIcon::Exclamation);
}

TEST_F(DlgBarInFrame, MainChannelOfAPlane) {
  vz::AppProfile().WriteInt("CexUnwrapper 2", "WinState", 1);
  frame->ToggleComplexPlane(2);
  CCexUnwrapper* plane = frame->m_pCexUnwrapper[2];
  ASSERT_NE(plane, nullptr);
  CDlgBar* bar = plane->m_pDlgBar;
  EXPECT_EQ(bar->m_nKind, 2);
  // Cleared first, so that a 1 seen later can only come from the selection handler.
  plane->m_bClearRequest = 0;
  // Planes count from 1 but their records from 0: plane 2 is element 1, and its profile key ends
  // in 1 as well.
  const int plane1 = sheet->LiveRecord().CexWindows[0].MainChannel;
  struct Case {
    int item;
    const char* label;
  };
  const Case cases[] = {{3, "Канал 3"}, {16, "Доп.канал"}, {0, "нет"}};
  for (const Case& c : cases) {
    bar->m_ChannelCombo->setCurrentIndex(c.item);
    bar->OnSelectMainChannel();
    EXPECT_EQ(sheet->LiveRecord().CexWindows[1].MainChannel, c.item);
    // The default of -1 is no valid item, so a key that was never written cannot pass for item 0.
    EXPECT_EQ(vz::AppProfile().GetInt("UnwSysConfiguration", "CexGlavniyChan 1", -1), c.item);
    EXPECT_EQ(plane->m_pChannelLabel->text(), QString::fromUtf8(c.label));
    EXPECT_EQ(plane->m_bClearRequest, 1);  // control mode: the plane starts afresh
    plane->m_bClearRequest = 0;
  }
  EXPECT_EQ(sheet->LiveRecord().CexWindows[0].MainChannel, plane1);  // plane 1's element untouched
}

}  // namespace
