#include "app/ui/alarmdialog.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

#include "platform/ui/qtplatform.h"

namespace {

TEST(AlarmDialog, CreatedHiddenAsAPopupWithoutCaption) {
  vz::InstallFontSubstitutions();
  CAlarmDialog dlg;
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(dlg.m_Color, QColor(255, 0, 0));
  EXPECT_EQ(dlg.m_Font.family(), QStringLiteral("Arial Cyr"));
  // Height 56 is the character cell, not the em size.
  vz::InstallFontSubstitutions();
  EXPECT_LE(QFontMetrics(dlg.m_Font).height(), 56);
  QFont larger = dlg.m_Font;
  larger.setPixelSize(dlg.m_Font.pixelSize() + 1);
  EXPECT_GT(QFontMetrics(larger).height(), 56);
  EXPECT_EQ(dlg.m_Font.weight(), QFont::Bold);
  EXPECT_TRUE(dlg.m_Font.italic());
  vz::InstallFontSubstitutions();
  EXPECT_EQ(QFontInfo(dlg.m_Font).family(), QStringLiteral("Liberation Sans"));
}

TEST(AlarmDialog, PaintsRedDefectOnWhite) {
  vz::InstallFontSubstitutions();
  CAlarmDialog dlg;
  const QImage img = dlg.grab().toImage();
  ASSERT_FALSE(img.isNull());
  // White outside the text, red strokes right of and below (35, 30).
  EXPECT_EQ(img.pixelColor(2, 2), QColor(255, 255, 255));
  EXPECT_EQ(img.pixelColor(30, 25), QColor(255, 255, 255));
  int red = 0, other = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c == QColor(255, 0, 0)) {
        ++red;
        EXPECT_GE(x, 35 - 10);   // italic strokes lean a little left of the origin
        EXPECT_GE(y, 30);
      } else if (c.green() != c.blue() || c.red() < c.green()) {
        ++other;   // only white, red and their blends are drawn
      }
    }
  }
  EXPECT_GT(red, 200);
  EXPECT_EQ(other, 0);
}

}  // namespace
