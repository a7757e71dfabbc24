// The outputs page in the main frame on the simulated board: switches,
// delays and durations typed, left and spun; seconds on the page,
// milliseconds in the configuration the output worker reads.
#include <QCheckBox>

#include "settings/ui/vihoddlg.h"
#include "tests/settings/ui/pageframe_fixture.h"

namespace {

using pages_test::PageFrameTest;

class VihodPage : public PageFrameTest {};

TEST_F(VihodPage, SecondsTypedAndSpunAreStoredAsRoundedMilliseconds) {
    CVihodDlg& page = Show(Sheet().m_VihodDlg);
    ExpectLaidOutWhole(&page);
    Type(page.m_edDelay[0], "1,5");
    EXPECT_EQ(Config().Vihod.Zadergka1, 1500);
    Type(page.m_edDelay[1], "2,01");
    EXPECT_EQ(Config().Vihod.Zadergka2, 2010);
    Type(page.m_edDelay[2], "8,19");
    EXPECT_EQ(Config().Vihod.Zadergka3, 8190);
    // A duration typed as 3 is stored as typed, then clamped to 2 s on leaving.
    Type(page.m_edDuration[0], "3");
    EXPECT_EQ(Config().Vihod.Dlitelnost1, 3000);
    Leave(page.m_edDuration[0]);
    EXPECT_EQ(Config().Vihod.Dlitelnost1, 2000);
    EXPECT_EQ(page.m_edDuration[0]->text(), "2,00");
    TypeAndLeave(page.m_edDelay[0], "12");
    EXPECT_EQ(Config().Vihod.Zadergka1, 10000);
    // A minus sign or a point is no number: 0 until digits follow.
    Type(page.m_edDuration[2], "-");
    EXPECT_EQ(Config().Vihod.Dlitelnost3, 0);
    Type(page.m_edDuration[2], "0.5");
    EXPECT_EQ(Config().Vihod.Dlitelnost3, 0);
    TypeAndLeave(page.m_edDuration[2], "0");
    Up(page.m_spDuration[2], 2);
    EXPECT_EQ(page.m_edDuration[2]->text(), "0,20");
    EXPECT_EQ(Config().Vihod.Dlitelnost3, 200);
    Down(page.m_spDuration[2], 5);
    EXPECT_EQ(Config().Vihod.Dlitelnost3, 0);
    Up(page.m_spDelay[1], 1);
    EXPECT_EQ(Config().Vihod.Zadergka2, 2110);

    for (int i = 0; i < 3; ++i) {
        const bool was = page.m_chOn[i]->isChecked();
        Click(page.m_chOn[i]);
        EXPECT_NE(page.m_chOn[i]->isChecked(), was);
    }
    const VihodConfiguration v = Config().Vihod;
    EXPECT_EQ(v.bVihodVkl1, page.m_chOn[0]->isChecked() ? 1 : 0);
    EXPECT_EQ(v.bVihodVkl2, page.m_chOn[1]->isChecked() ? 1 : 0);
    EXPECT_EQ(v.bVihodVkl3, page.m_chOn[2]->isChecked() ? 1 : 0);

    // The siren's keys carry suffix 1.
    Sheet().SaveToProfile();
    EXPECT_EQ(vz::AppProfile().GetInt("VihodSysConfiguration", "Zadergka1", -1), 10000);
    EXPECT_EQ(vz::AppProfile().GetInt("VihodSysConfiguration", "Dlitelnost1", -1), 2000);
}

}  // namespace
