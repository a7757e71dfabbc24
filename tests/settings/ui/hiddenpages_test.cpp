// The pages built but never offered: the mixing page (program-settings
// sheet), the harmonics and the gain page (hardware sheet), each driven
// through its own controls in a window of its own.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "platform/message.h"
#include "settings/settingshooks.h"
#include "settings/ui/harmonicsdlg.h"
#include "settings/ui/smesidlg.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/usileniedlg.h"
#include "settings/ui/valueedit.h"
#include "tests/settings/ui/layoutcheck.h"
#include "tests/settings/ui/settingsui_fixture.h"

namespace {

// Drives three dialog pages with synthetic clicks, keys and focus events, then compares what the
// widgets show with the fields behind them. The static helpers stand in for the operator, and the
// tests chain their steps, so a later expectation often depends on the value an earlier step left.
// Mixes are checked through grid text and stored records, harmonics through the table entry of the
// current harmonic, and gains through the code computed from the decibels shown.
class HiddenPages : public settings_test::CleanProfileTest {
protected:
    // Selecting everything first makes the typed keys replace the old text instead of adding to
    // it.
    static void Type(CValueEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // The focus loss is sent straight to the edit, so it doesn't depend on which window is really
    // active. sendEvent delivers before returning, which is why the event can live on the stack.
    static void Leave(CValueEdit* edit) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }
    static void Up(CSpinButton* spin, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::mouseClick(spin->UpArrow(), Qt::LeftButton);
    }
    static void Down(CSpinButton* spin, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::mouseClick(spin->DownArrow(), Qt::LeftButton);
    }
    // Hits near the left edge, where a check box has its indicator, since the middle of a wide box
    // may lie outside its clickable part. The min keeps the point inside narrow buttons.
    static void Click(QAbstractButton* b) {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(std::min(6, b->width() / 2), b->height() / 2));
    }
    // setCurrentIndex alone doesn't emit activated, which Qt keeps for user choices. The index is
    // set first so that a handler reading the box sees the new choice.
    static void Choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // A grid position without an item reads as an empty string instead of dereferencing null.
    static QString Cell(QTableWidget* grid, int row, int column) {
        const QTableWidgetItem* item = grid->item(row, column);
        return item ? item->text() : QString();
    }
    vz::MessageRecorder messages;
};

TEST_F(HiddenPages, MixesAreMadeByHandOrFromTheChannelsAndDeleted) {
    CSmesiDlg page;
    page.show();
    QApplication::processEvents();
    ASSERT_TRUE(page.Initialised());
    pages_test::ExpectLaidOutWhole(&page);
    QTableWidget* grid = page.m_grid;
    EXPECT_EQ(Cell(grid, 0, 1), "Осн.канал");
    EXPECT_EQ(Cell(grid, 0, 3), "    Коэф.");
    EXPECT_EQ(Cell(grid, 2, 0), "С2");
    EXPECT_EQ(Cell(grid, 2, 3), "      ---");

    // By hand: C1 of channels 1 and 2 at 1,5 and -30 degrees.
    Choose(page.m_cbMain, 1);
    Choose(page.m_cbAux, 2);
    Type(page.m_edKoef, "1,5");
    Type(page.m_edShift, "-30");
    Click(page.m_btCreate);
    EXPECT_EQ(Cell(grid, 1, 1), "1");
    EXPECT_EQ(Cell(grid, 1, 2), "2");
    EXPECT_EQ(Cell(grid, 1, 3), "1,500");
    EXPECT_EQ(Cell(grid, 1, 4), "-30");
    EXPECT_EQ(page.made[0].koef, 1500);
    Up(page.m_spKoef, 2);
    // The coefficient is held in thousandths and one click moves it by one: 1500 becomes 1502.
    EXPECT_EQ(page.edited[0].koef, 1502);
    Down(page.m_spShift, 200);
    // -30 less 200 would be -230; the shift stops at -180.
    EXPECT_EQ(page.edited[0].shift, -180);
    Type(page.m_edShift, "-1");
    EXPECT_EQ(page.edited[0].shift, -1);
    Click(page.m_btReset);
    EXPECT_EQ(page.edited[0].koef, 1000);
    EXPECT_EQ(page.m_edKoef->text(), "1,000");

    // Deleting a mix that was never made.
    Choose(page.m_cbMix, 1);
    Click(page.m_btDelete);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Смесь C2 не создана!"});

    // Automatically from the channels' newest vectors.
    const CfgPoint points[] = {{3000, 4000}, {-2500, 0}, {0, 0}, {0, 0}};
    // Channels count from 0 here, while the boxes' choices 1 and 2 mean the first and second
    // channel.
    vz::Hooks().channelPoint = [&points](int channel, int32_t& x, int32_t& y) {
        x = points[channel].x;
        y = points[channel].y;
        return true;
    };
    Choose(page.m_cbMix, 2);
    Click(page.m_chAuto);
    EXPECT_FALSE(page.m_edKoef->isEnabled());
    Choose(page.m_cbMain, 1);
    Choose(page.m_cbAux, 2);
    Click(page.m_btCreate);
    // The lengths are 5000 and 2500, hence 2,000. Doubled and turned 53 degrees counter-clockwise
    // (y up), the second vector becomes about (-3000, -4000), the opposite of the first.
    EXPECT_EQ(Cell(grid, 3, 3), "2,000");
    EXPECT_EQ(Cell(grid, 3, 4), "-53");
    EXPECT_EQ(page.made[2].created, 1);

    // C1 deleted again.
    Choose(page.m_cbMix, 0);
    Click(page.m_btDelete);
    EXPECT_EQ(Cell(grid, 1, 3), "      ---");
    EXPECT_EQ(page.made[0].created, 0);
    // Still the one earlier message: deleting a mix that exists reports nothing.
    EXPECT_EQ(messages.Texts().size(), 1u);
}

TEST_F(HiddenPages, HarmonicsPageEditsTheCurrentHarmonic) {
    CHarmonicsDlg page;
    int modeCalls = 0;
    page.modeChanging = [&modeCalls](int) { ++modeCalls; };
    page.current = 1;
    page.show();
    QApplication::processEvents();
    pages_test::ExpectLaidOutWhole(&page);
    EXPECT_EQ(page.m_lbFrequency->text(), "6,1");
    Up(page.m_spFrequency, 7);
    EXPECT_EQ(page.table[1].freqCode, 8);
    // Each code step is worth 6,1, so code 8 shows 48,8.
    EXPECT_EQ(page.m_lbFrequency->text(), "48,8");
    Type(page.m_edAmplitude[0], "150");
    Leave(page.m_edAmplitude[0]);
    // The table entry is limited to 100 as well, not just the text.
    EXPECT_EQ(page.table[1].amplitude[0], 100);
    EXPECT_EQ(page.m_edAmplitude[0]->text(), "100");
    Up(page.m_spCount, 2);
    EXPECT_EQ(page.count, 3);
    Up(page.m_spNumber, 5);
    // Five clicks from 1 would reach 6, but the number can't pass the count of 3.
    EXPECT_EQ(page.current, 3);
    Choose(page.m_cbMode, 1);
    EXPECT_EQ(modeCalls, 1);
    EXPECT_EQ(page.count, 4);
    EXPECT_EQ(page.freqCode, 41);
    EXPECT_TRUE(page.m_edPhase[5]->isEnabled());
    EXPECT_FALSE(page.m_edPhase[0]->isEnabled());
    Type(page.m_edPhase[5], "-100");
    EXPECT_EQ(page.table[3].phase[5], -100);
    // -100 + 90 = -10.
    EXPECT_EQ(page.m_edPhase[4]->text(), "-10") << "the X row follows its Y row at + 90";
    Choose(page.m_cbMode, 0);
    EXPECT_EQ(modeCalls, 2);
    EXPECT_TRUE(page.m_edPhase[0]->isEnabled());
}

TEST_F(HiddenPages, GainPageCodesDecibels) {
    CUsilenieDlg page;
    page.show();
    QApplication::processEvents();
    pages_test::ExpectLaidOutWhole(&page);
    EXPECT_EQ(page.m_edGain[0]->text(), "откл.");
    Up(page.m_spGain[0]);
    EXPECT_EQ(page.m_edGain[0]->text(), "30");
    // The codes fit 255 / 10^((60 - dB) / 20), cut to a whole number: 30 gives 8.06, so 8, and 54
    // gives 127.8, so 127.
    EXPECT_EQ(page.gainCodeA, 8);
    Type(page.m_edGain[1], "54");
    Leave(page.m_edGain[1]);
    EXPECT_EQ(page.gainCodeB, 127);
    EXPECT_EQ(page.m_edGain[1]->text(), "54");
    Up(page.m_spGain[1], 10);
    // Ten clicks from 54 stop at 60, the full code 255.
    EXPECT_EQ(page.gainCodeB, 255);
    EXPECT_EQ(page.m_edGain[1]->text(), "60");
    Down(page.m_spGain[0]);
    // One step below 30 is off, not 29, and the code drops to 0.
    EXPECT_EQ(page.m_edGain[0]->text(), "откл.");
    EXPECT_EQ(page.gainCodeA, 0);
    Type(page.m_edCompensation[0], "300");
    EXPECT_EQ(page.compensationA, 255);
    Down(page.m_spCompensation[1], 3);
    EXPECT_EQ(page.compensationB, 0);
    Choose(page.m_cbCurrent, 6);
    EXPECT_EQ(page.current, 6);
}

}  // namespace
