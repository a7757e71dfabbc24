#include "app/ui/mdicascade.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>

namespace vz {

namespace {

// A window whose content has one size only (no sizing border).
bool HasFixedSize(const QMdiSubWindow& w) {
  const QWidget* content = w.widget();
  if (w.minimumSize() == w.maximumSize()) return true;
  return content && content->minimumSize() == content->maximumSize();
}

}  // namespace

void CascadeSubWindows(QMdiArea& area) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : area.subWindowList(QMdiArea::StackingOrder))
    if (w->isVisible() && !w->isMinimized()) windows.push_back(w);
  if (windows.isEmpty()) return;
  const QRect client = area.viewport()->rect();
  QMdiSubWindow* first = windows.front();
  const int step = std::max(8, first->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, first) +
                                   first->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, first));
  // The stack holds as many windows as leave two thirds of the area to each.
  const int room = std::min(client.width(), client.height()) / 3;
  const int perStack = std::clamp(room / step + 1, 1, static_cast<int>(windows.size()));
  const int offset = (perStack - 1) * step;
  const QSize sized(std::max(1, client.width() - offset), std::max(1, client.height() - offset));
  int i = 0;
  for (QMdiSubWindow* w : windows) {
    if (w->isMaximized()) w->showNormal();
    const int k = i % perStack;
    const QPoint at(client.left() + k * step, client.top() + k * step);
    QSize size = HasFixedSize(*w) ? w->size() : sized.expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
    w->setGeometry(QRect(at, size));
    w->raise();
    ++i;
  }
  // The window that was active stays the active one.
  if (QMdiSubWindow* active = area.activeSubWindow()) active->raise();
}

}  // namespace vz
