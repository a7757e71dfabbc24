/*
 * Builds the progress dialog on its own and reads its widgets directly, first as constructed and
 * then after calls to Refresh and Conceal.
 */
#include "app/ui/progressdlg.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

TEST(ProgressDlg, TemplateTexts) {
  CProgressDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Идет расчет"));
  EXPECT_EQ(dlg.m_Static->text(), QStringLiteral("Фильтрация сигнала"));
  EXPECT_EQ(dlg.m_Progress->minimum(), 0);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.isModal());
}

TEST(ProgressDlg, RefreshShowsSetsRangeTextAndPositionAndConcealHides) {
  CProgressDlg dlg;
  dlg.Refresh(QStringLiteral("Обработка"), 250, 40);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.m_Progress->maximum(), 250);
  EXPECT_EQ(dlg.m_Progress->value(), 40);
  EXPECT_EQ(dlg.m_Static->text(), QStringLiteral("Обработка"));
  // Same text and range again, so only the position moves, from 40 to 90.
  dlg.Refresh(QStringLiteral("Обработка"), 250, 90);
  EXPECT_EQ(dlg.m_Progress->value(), 90);
  dlg.Conceal();
  EXPECT_FALSE(dlg.isVisible());
  // Concealing also empties the label.
  EXPECT_EQ(dlg.m_Static->text(), QString());
}

}  // namespace
