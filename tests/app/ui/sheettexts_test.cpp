// The sheets of the shown main frame as the operator opens them: no tab,
// label or button text is cut on any page; a total rate typed out of range
// on the hardware sheet is refused with its message and the rate kept shown.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/mainfrm.h"
#include "displays/ui/unwconfigdlg.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/ui/qtplatform.h"
#include "settings/ui/configurationdlg.h"
#include "settings/ui/syspropertyframe.h"
#include "settings/ui/systemconfigdlg.h"

namespace {

// Builds a real main frame on an emptied profile, shows it and then measures or drives its
// settings sheets as live widgets. The text test walks three sheets through one page-turning
// helper, which makes each visible tab current, lets the layout settle and hands the whole sheet
// to a measuring helper. The rate test types into the spin box of the hardware sheet and compares
// the box, the stored rate and the recorded messages. Showing comes before measuring throughout,
// because hidden widgets are skipped.
class SheetTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    vz::InstallFontSubstitutions();
    std::error_code ec;
    // The error_code overload does not throw, so a failed removal does not end the set-up here.
    std::filesystem::remove(vz::ProfilePath(), ec);
    vz::ResetProfilesForTests();
    frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->OnCreate(), 0);
    frame->RestoreWindows();
    // The text test uses this frame without a null check, so one has to exist whatever
    // RestoreWindows brought back.
    if (!frame->m_pSysPropertyFrame) frame->CreateHiddenSettingsFrame();
    frame->resize(1280, 960);
    frame->show();
    QApplication::processEvents();
  }
  // Members are destroyed in reverse order, so without this reset the recorder would go before the
  // frame, and the frame would be torn down without it.
  void TearDown() override { frame.reset(); }

  std::unique_ptr<CMainFrame> frame;
  // Constructed before SetUp runs, so a message raised while the frame is created is kept too and
  // would fail the first emptiness check of the rate test.
  vz::MessageRecorder messages;
};

// The ampersand marks a shortcut letter and takes no width of its own when drawn. The argument is
// a copy, so the widget's text stays as it is.
QString Plain(QString text) { return text.remove('&'); }

// Every shown text of `top` at full length: tab bars as wide as their tabs
// need, labels, check boxes and radio buttons as their texts need, push
// buttons their text and margins, group boxes their titles.
int ExpectNothingCut(QWidget* top, const std::string& where) {
  // Counts the widgets measured, so that the caller can tell a page that passed from one where
  // nothing was visible.
  int checked = 0;
  for (QTabBar* bar : top->findChildren<QTabBar*>()) {
    if (!bar->isVisible()) continue;
    ++checked;
    EXPECT_GE(bar->width(), bar->sizeHint().width()) << where << ": tabs cut";
    for (int i = 0; i < bar->count(); ++i)
      EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
          << where << ": tab " << bar->tabText(i).toStdString();
  }
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->width() <= 0) continue;
    const QFontMetrics fm(w->font());
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // Rich text is left out because its markup would be measured as if it were drawn.
      if (label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
      ++checked;
      // A wrapped label may be narrower than its text; what cuts it is too little height for the
      // lines its width gives.
      if (label->wordWrap()) {
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << where << ": " << label->text().toStdString();
      } else {
        EXPECT_GE(label->contentsRect().width(), fm.horizontalAdvance(Plain(label->text())))
            << where << ": " << label->text().toStdString();
      }
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      // The size hint takes in the indicator beside the text, which the font metrics alone would
      // miss.
      auto* b = static_cast<QAbstractButton*>(w);
      if (b->text().isEmpty()) continue;
      ++checked;
      EXPECT_GE(b->width(), b->sizeHint().width()) << where << ": " << b->text().toStdString();
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
      if (b->text().isEmpty()) continue;
      ++checked;
      // Text 60 pixels wide with a margin of 6 needs a button of at least 66. The size hint is not
      // used here, as it can ask for more than the text needs.
      const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
      EXPECT_GE(b->width(), fm.horizontalAdvance(Plain(b->text())) + margin)
          << where << ": " << b->text().toStdString();
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      if (g->title().isEmpty()) continue;
      ++checked;
      EXPECT_GE(g->width(), fm.horizontalAdvance(Plain(g->title())) + 10) << where << ": " << g->title().toStdString();
    }
  }
  return checked;
}

// Each page of a sheet in turn.
void ExpectPagesUncut(QWidget* sheet, QTabWidget* tabs, const std::string& name) {
  // A fatal assertion leaves only this helper; the calling test goes on with its next statement.
  ASSERT_NE(tabs, nullptr) << name;
  for (int i = 0; i < tabs->count(); ++i) {
    if (!tabs->isTabVisible(i)) continue;
    tabs->setCurrentIndex(i);
    // Pending layout work has to run first, or the widths read would be those from before the page
    // was turned.
    QApplication::processEvents();
    EXPECT_GT(ExpectNothingCut(sheet, name + " / " + tabs->tabText(i).toStdString()), 0);
  }
}

TEST_F(SheetTexts, NoTabLabelOrButtonTextIsCut) {
  CConfigurationDlg* hardware = frame->m_pConfigurationDlg;
  ASSERT_NE(hardware, nullptr);
  hardware->show();
  QApplication::processEvents();
  ExpectPagesUncut(hardware, hardware->Tabs(), "Аппаратные настройки");
  hardware->hide();

  CSysPropertyFrame* settings = frame->m_pSysPropertyFrame;
  settings->show();
  QApplication::processEvents();
  ExpectPagesUncut(settings, settings->Sheet()->Tabs(), "Программные настройки");

  CUnwConfigDlg* displays = frame->m_pUnwConfigDlg;
  ASSERT_NE(displays, nullptr);
  displays->show();
  QApplication::processEvents();
  ExpectPagesUncut(displays, displays->Tabs(), "Настройки разверток");
  displays->hide();
}

TEST_F(SheetTexts, ATotalRateOutOfRangeIsRefusedAndTheRateKeptShown) {
  CConfigurationDlg* hardware = frame->m_pConfigurationDlg;
  hardware->show();
  QApplication::processEvents();
  // The box counts as visible only while its page is the current one.
  hardware->Tabs()->setCurrentWidget(&hardware->m_BistrodeystvieDlg);
  QApplication::processEvents();
  QSpinBox* rate = hardware->m_BistrodeystvieDlg.TotalRate();
  ASSERT_TRUE(rate->isVisible());
  const int kept = hardware->m_BistrodeystvieDlg.SpeedIndex;
  ASSERT_EQ(rate->value(), kept);
  // Both ways of ending an edit must refuse the value. The second round also relies on the first
  // having put the kept rate back.
  for (bool byEnter : {true, false}) {
    SCOPED_TRACE(byEnter ? "Enter" : "leaving the edit");
    // Selecting first makes the typed 0 replace the number; appended to it, the digit would give
    // another value.
    rate->selectAll();
    QTest::keyClick(rate, Qt::Key_0);
    EXPECT_TRUE(messages.Texts().empty()) << "nothing said while typing";
    if (byEnter) {
      QTest::keyClick(rate, Qt::Key_Return);
    } else {
      // Sent directly, the event does not depend on the window being active, and it is handled
      // before sendEvent returns.
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(rate, &out);
    }
    // Comparing the whole list also fails if one attempt brings the message twice.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Введите целое число от 1 до 400."});
    messages.Clear();
    EXPECT_EQ(rate->value(), kept);
    // The value alone could be right while the edit still showed the typed 0, so the text is
    // compared as well, with its unit.
    EXPECT_EQ(rate->text(), QString::number(kept) + " кГц") << "the rate kept is shown";
    EXPECT_EQ(hardware->m_BistrodeystvieDlg.SpeedIndex, kept);
  }
  // A rate within the range is taken as typed.
  rate->selectAll();
  // 200 lies within 1 to 400, so Enter stores it and no message follows.
  QTest::keyClicks(rate, "200");
  QTest::keyClick(rate, Qt::Key_Return);
  EXPECT_EQ(hardware->m_BistrodeystvieDlg.SpeedIndex, 200);
  EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
  hardware->hide();
}

}  // namespace
