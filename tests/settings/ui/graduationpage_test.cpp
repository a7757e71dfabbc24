// The graduation page and its curve editor, offscreen: a curve built from
// two measurements in the editor appears on the page and in the profile;
// the depth follows the phase; "Удалить" answered "Нет" keeps the curve.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/message.h"
#include "platform/profile.h"
#include "settings/settingshooks.h"
#include "settings/ui/creategradfunctiondlg.h"
#include "settings/ui/graduirovkadlg.h"
#include "settings/ui/insertgradpointdlg.h"
#include "settings/ui/spinbutton.h"
#include "settings/ui/systemconfigdlg.h"
#include "settings/ui/valueedit.h"
#include "tests/settings/ui/layoutcheck.h"
#include "tests/settings/ui/settingsui_fixture.h"
#include "tests/support/testhome.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <filesystem>

namespace {

// The dialogs under test are modal and block the click that opens them. Each test therefore queues
// its steps with a zero timer before that click, and the dialog's own event loop runs them.
class GraduationPage : public settings_test::CleanProfileTest {
protected:
    // Finds an open dialog by its type among the top-level windows. Hidden ones are skipped, since
    // a dialog object may exist without being shown; nullptr means that none is open, and callers
    // assert on it.
    template <typename T>
    static T* Shown() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    // Adds a measurement through "Добавить" and the measurement dialog.
    static void AddMeasurement(CCreateGradFunctionDlg* editor, const QString& depth, int phaseSteps) {
        // Queued before the click on "Добавить", which returns only when the measurement dialog
        // has closed. The captures are copies, as the steps run later from the event loop.
        QTimer::singleShot(0, [depth, phaseSteps] {
            CInsertGradPointDlg* point = Shown<CInsertGradPointDlg>();
            ASSERT_NE(point, nullptr);
            point->m_edDepth->selectAll();
            QTest::keyClicks(point->m_edDepth, depth);
            // The sign picks the arrow and the size gives the number of clicks, one degree each.
            // The dialog starts at 90, so 10 gives 100 degrees and -40 gives 50.
            for (int i = 0; i < std::abs(phaseSteps); ++i)
                QTest::mouseClick(phaseSteps > 0 ? point->m_spPhase->UpArrow() : point->m_spPhase->DownArrow(),
                                  Qt::LeftButton);
            // Ends the dialog's event loop; without it the click below would never return.
            point->accept();
        });
        QTest::mouseClick(editor->m_btAdd, Qt::LeftButton);
    }
    // The sheet started with "-metr", shown on its graduation page.
    static CGraduirovkaDlg& ShowGraduationPage(CSystemConfigDlg& sheet) {
        sheet.SetMetrologyMode(true);
        sheet.show();
        CGraduirovkaDlg& page = sheet.m_GraduirovkaDlg;
        sheet.Tabs()->setCurrentWidget(&page);
        // Lets the pending show and layout events run, so that the page has its final geometry
        // before it is checked or clicked.
        QApplication::processEvents();
        return page;
    }
    // Records the texts of the message boxes and answers them from the scripted list, so no
    // question waits for a user.
    vz::MessageRecorder messages;
};

TEST_F(GraduationPage, ACurveMadeInTheEditorAppearsOnThePageAndInTheProfile) {
    CSystemConfigDlg sheet;
    CGraduirovkaDlg& page = ShowGraduationPage(sheet);
    ASSERT_TRUE(page.Initialised());
    pages_test::ExpectLaidOutWhole(&page);
    // The list has one entry even without curves, so curve 1 stands at index 1 and the count is
    // the number of curves plus one.
    EXPECT_EQ(page.m_cbCurve->count(), 1);
    EXPECT_EQ(page.m_edDepth->text(), "0,0");
    EXPECT_EQ(page.m_edType->text(), "Н");

    // An ASSERT inside the lambda leaves only the lambda. The flag, set as its last step, tells
    // the test whether all of it ran.
    bool checked = false;
    QTimer::singleShot(0, [&] {
        CCreateGradFunctionDlg* editor = Shown<CCreateGradFunctionDlg>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->m_edName->text(), "Кривая1");
        EXPECT_FALSE(editor->m_btSaveCurve->isEnabled()) << "nothing to save yet";
        AddMeasurement(editor, "1", 10);    // 1,0 mm at 100 degrees
        AddMeasurement(editor, "3", -40);   // 3,0 mm at 50 degrees
        ASSERT_EQ(editor->rows.size(), 2u);
        // Grid row 0 is not a measurement: row n + 1 shows rows[n], with the depth in column 2 and
        // the phase in column 3.
        EXPECT_EQ(editor->m_grid->item(2, 2)->text(), "3,0");
        // Not reversed, because the phase falls from 100 to 50 degrees while the depth grows from
        // 1,0 to 3,0.
        EXPECT_EQ(editor->working.ReverseFlag, 0);
        // A phase cell edited to 200 reads 20.
        editor->m_grid->item(1, 3)->setText("200");
        EXPECT_EQ(editor->m_grid->item(1, 3)->text(), "20");
        EXPECT_EQ(editor->rows[0].phase, 20);
        // The phase is put back before saving, as the page is later expected to read 1,0 mm at 100
        // degrees.
        editor->m_grid->item(1, 3)->setText("100");
        QTest::mouseClick(editor->m_btSaveCurve, Qt::LeftButton);
        checked = true;
    });
    QTest::mouseClick(page.m_btCreate, Qt::LeftButton);
    ASSERT_TRUE(checked);
    ASSERT_EQ(page.curveCount, 1);
    EXPECT_EQ(page.m_cbCurve->count(), 2);
    EXPECT_EQ(page.m_cbCurve->currentText(), "Кривая1");
    // The edit to 200 is the one message expected; adding measurements and saving the curve must
    // raise none.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Ошибка ввода данных. Значение фазы должно быть от 0 до 180."});

    // The depth follows the typed phase and the arrows.
    page.m_edPhase->selectAll();
    QTest::keyClicks(page.m_edPhase, "100");
    EXPECT_EQ(page.m_edDepth->text(), "1,0");
    QTest::mouseClick(page.m_spPhase->DownArrow(), Qt::LeftButton);
    EXPECT_EQ(page.phase, 99);
    // A phase below zero wraps round by 180 degrees: -30 + 180 = 150.
    page.SetPhase(-30);
    EXPECT_EQ(page.phase, 150);

    sheet.SaveToProfile();
    // Curves are numbered from 1 in the profile keys, so the first one is stored under GradKriv1.
    EXPECT_EQ(vz::AppProfile().GetInt("Graduirovka", "GradKrivNum", 0), 1);
    EXPECT_EQ(vz::AppProfile().GetString("Graduirovka", "GradKriv1Name", ""), "Кривая1");

    // "Удалить" answered "Нет" keeps the curve; "Да" removes it.
    messages.Clear();
    // The answers are used in order: the first click on "Удалить" gets "Нет", the second "Да".
    messages.ScriptAnswers({vz::MsgAnswer::No, vz::MsgAnswer::Yes});
    QTest::mouseClick(page.m_btDelete, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Вы действительно хотите удалить кривую Кривая1?"});
    EXPECT_EQ(page.curveCount, 1);
    QTest::mouseClick(page.m_btDelete, Qt::LeftButton);
    EXPECT_EQ(page.curveCount, 0);
    EXPECT_EQ(page.m_cbCurve->count(), 1);
}

// A control sample whose phases rise with the depth: the curve runs
// through its measurements, and the page reads their depths back.
TEST_F(GraduationPage, AReversedSampleReadsItsDepthsBack) {
    CSystemConfigDlg sheet;
    CGraduirovkaDlg& page = ShowGraduationPage(sheet);
    ASSERT_TRUE(page.Initialised());
    bool saved = false;
    QTimer::singleShot(0, [&] {
        CCreateGradFunctionDlg* editor = Shown<CCreateGradFunctionDlg>();
        ASSERT_NE(editor, nullptr);
        AddMeasurement(editor, "0,5", 60);  // 150 degrees
        AddMeasurement(editor, "1,5", 80);  // 170
        AddMeasurement(editor, "3", 89);    // 179
        ASSERT_EQ(editor->rows.size(), 3u);
        EXPECT_EQ(editor->rows[2].phase, 179);
        // The phases 150, 170 and 179 rise with the depth, which sets the flag that stayed 0 for
        // the falling curve.
        EXPECT_EQ(editor->working.ReverseFlag, 1);
        QTest::mouseClick(editor->m_btSaveCurve, Qt::LeftButton);
        saved = true;
    });
    QTest::mouseClick(page.m_btCreate, Qt::LeftButton);
    ASSERT_TRUE(saved);
    ASSERT_EQ(page.curveCount, 1);
    for (const auto& [phase, depth] : {std::pair{"170", "1,5"}, std::pair{"179", "3,0"}}) {
        page.m_edPhase->selectAll();
        QTest::keyClicks(page.m_edPhase, phase);
        EXPECT_EQ(page.m_edDepth->text().toStdString(), depth) << phase << " degrees";
    }
}

}  // namespace

namespace {

// The editor's own buttons: rows deleted and cleared after their questions,
// a sample saved and loaded again, the measurements marked on the chart.
TEST_F(GraduationPage, EditorTableButtonsAndSampleFiles) {
    // The editor is opened here with show(), which does not block, so its buttons are clicked
    // directly. Only the measurement dialog still needs the timer.
    CCreateGradFunctionDlg editor;
    editor.Begin("Кривая7");
    editor.show();
    QApplication::processEvents();
    pages_test::ExpectLaidOutWhole(&editor);
    EXPECT_FALSE(editor.m_btSave->isEnabled());
    AddMeasurement(&editor, "0,5", 8);
    AddMeasurement(&editor, "1,5", -5);
    AddMeasurement(&editor, "2,5", -20);
    ASSERT_EQ(editor.rows.size(), 3u);
    // Depths are kept as whole tenths of a millimetre: "0,5" is 5. The phase is 90 + 8 = 98.
    EXPECT_EQ(editor.rows[0].depth, 5);
    EXPECT_EQ(editor.rows[0].phase, 98);
    EXPECT_TRUE(editor.m_btSave->isEnabled());
    // Taken with all three measurements in the table, so the only change before the second image
    // is the mark box.
    const QImage before = editor.m_chart->pixmap().toImage();
    // The click is aimed near the left edge, on the box itself; the default centre of a wide
    // widget may miss both box and label.
    QTest::mouseClick(editor.m_chMark, Qt::LeftButton, {}, QPoint(6, editor.m_chMark->height() / 2));
    EXPECT_EQ(editor.markOnChart, 1);
    EXPECT_NE(editor.m_chart->pixmap().toImage(), before) << "the measurements are marked";

    // The sample: saved, the table emptied, loaded back.
    const auto file = std::filesystem::path(vz::test::TestHome()) / "editor.cso";
    // The hooks stand in for the file dialogs and give the same path for saving and loading. They
    // hold a reference to the local path, so they must be cleared before the test ends.
    vz::Hooks().askSaveFileName = [&](const std::string&, const std::string&, const std::string&) { return file.string(); };
    vz::Hooks().askOpenFileName = [&](const std::string&, const std::string&, const std::string&) { return file.string(); };
    editor.m_edComment->insertPlainText("СО-2");
    QTest::mouseClick(editor.m_btSave, Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(file));
    messages.ScriptAnswers({vz::MsgAnswer::No, vz::MsgAnswer::Yes});
    QTest::mouseClick(editor.m_btClear, Qt::LeftButton);
    EXPECT_EQ(editor.rows.size(), 3u) << "answered \"Нет\"";
    QTest::mouseClick(editor.m_btClear, Qt::LeftButton);
    EXPECT_TRUE(editor.rows.empty());
    QTest::mouseClick(editor.m_btLoad, Qt::LeftButton);
    ASSERT_EQ(editor.rows.size(), 3u);
    EXPECT_EQ(editor.rows[1].depth, 15);
    EXPECT_EQ(editor.rows[1].phase, 85);
    EXPECT_EQ(editor.rows[1].used, 100);
    // The comment comes back from the file with a space after the typed text.
    EXPECT_EQ(editor.comment, "СО-2 ");

    // Two selected rows deleted after the question.
    messages.Clear();
    messages.ScriptAnswers({vz::MsgAnswer::Yes});
    // The range covers grid rows 1 to 2 in the depth column alone, which is enough to select
    // rows[0] and rows[1]. The measurement at 2,5 mm remains.
    editor.m_grid->setRangeSelected(QTableWidgetSelectionRange(1, 2, 2, 2), true);
    QTest::mouseClick(editor.m_btDelete, Qt::LeftButton);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Удалить 2 выбранных записей?"});
    ASSERT_EQ(editor.rows.size(), 1u);
    EXPECT_EQ(editor.rows[0].depth, 25);
    vz::Hooks().askSaveFileName = nullptr;
    vz::Hooks().askOpenFileName = nullptr;

    // "Отмена" hands nothing back.
    QTest::mouseClick(editor.m_btCancel, Qt::LeftButton);
    EXPECT_EQ(editor.result(), QDialog::Rejected);
}

}  // namespace

// A curve whose inner slope a damaged profile made 1e300: chosen in the
// list, the page draws the outer part and leaves the inner one off the chart.
TEST_F(GraduationPage, CurveWithAbsurdNumbersFromTheProfileIsDrawnWithinTheChart) {
    vz::AppProfile().WriteInt("Graduirovka", "GradKrivNum", 1);
    // A 1 followed by 300 zeros is 1e300, still a finite double, so the number can be read and the
    // drawing has to cope with it. The profile is written before the sheet exists, so that the
    // sheet finds the curve there.
    vz::AppProfile().WriteString("Graduirovka", "GradKriv1Inner", "51,000;1" + std::string(300, '0') + ",000");
    vz::AppProfile().WriteString("Graduirovka", "GradKriv1Hole", "1;75,000;20,000");
    vz::AppProfile().WriteString("Graduirovka", "GradKriv1Outer", "124,942;-18,293;-1526,525;-1,000");
    vz::AppProfile().WriteString("Graduirovka", "GradKriv1Name", "Испорченная");
    CSystemConfigDlg sheet;
    CGraduirovkaDlg& page = ShowGraduationPage(sheet);
    ASSERT_EQ(page.m_cbCurve->count(), 2);
    page.m_cbCurve->setFocus();
    // One step down from the first entry selects the curve from the keyboard, as a user would.
    QTest::keyClick(page.m_cbCurve, Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(page.selectedCurve, 1);
    const QImage plot = page.Plot();
    // Pure blue marks the inner part and pure green the outer one. Only exact matches count, so
    // blended shades at the edges of lines are ignored.
    int blue = 0, green = 0;
    for (int y = 0; y < plot.height(); ++y) {
        for (int x = 0; x < plot.width(); ++x) {
            const QRgb c = plot.pixel(x, y);
            blue += c == qRgb(0, 0, 255);
            green += c == qRgb(0, 255, 0);
        }
    }
    EXPECT_EQ(blue, 0) << "the inner part lies far above the chart";
    EXPECT_GT(green, 0) << "the outer part is drawn";
    EXPECT_FALSE(page.m_edDepth->text().isEmpty());
}
