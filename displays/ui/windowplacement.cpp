#include "displays/ui/windowplacement.h"

#include <QEvent>
#include <QList>
#include <QMdiSubWindow>
#include <QVariant>
#include <algorithm>
#include <cstdint>

#include "displays/ui/displayhost.h"
#include "platform/message.h"
#include "settings/storedranges.h"

namespace vz {

QRect WithinArea(const Rect& r, const QRect& area) {
  // The largest window side any screen gives; the corners stay where a
  // window can be placed without overflowing its coordinates.
  constexpr int64_t kLargest = 1 << 16;
  int64_t width = std::clamp<int64_t>(r.Width(), 1, kLargest);
  int64_t height = std::clamp<int64_t>(r.Height(), 1, kLargest);
  int64_t left = std::clamp<int64_t>(r.left, -kLargest, kLargest);
  int64_t top = std::clamp<int64_t>(r.top, -kLargest, kLargest);
  if (!area.isEmpty()) {
    const bool wider = width > area.width(), higher = height > area.height();
    width = std::min<int64_t>(width, area.width());
    height = std::min<int64_t>(height, area.height());
    // A window cut to the area, or one that would lie entirely off it, is
    // moved to lie inside it; one that fits and shows a part of itself
    // stays where it was put.
    const bool off = left + width <= area.left() || left >= int64_t{area.left()} + area.width() ||
                     top + height <= area.top() || top >= int64_t{area.top()} + area.height();
    if (off || wider) left = std::clamp<int64_t>(left, area.left(), area.left() + area.width() - width);
    if (off || higher) top = std::clamp<int64_t>(top, area.top(), area.top() + area.height() - height);
  }
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(width), static_cast<int>(height));
}

QRect WithinWindowArea(const Rect& r) { return WithinArea(r, DisplayHost::WindowArea()); }

namespace {

// The stored rectangle of a window placed by PlaceStoredRect, the least size
// it takes and the geometry it was given.
constexpr const char* kStoredRect = "vzStoredRect";
constexpr const char* kLeastSize = "vzLeastSize";
constexpr const char* kPlacedRect = "vzPlacedRect";

void Place(QWidget& w, const Rect& r, const QSize& least, const QRect& area) {
  QRect g = WithinArea(r, area);
  g.setSize(g.size().expandedTo(least));
  w.setGeometry(g);
  w.setProperty(kStoredRect, QVariant::fromValue(QList<int>{r.left, r.top, r.right, r.bottom}));
  w.setProperty(kLeastSize, least);
  w.setProperty(kPlacedRect, w.geometry());
}

// Places a window again at its stored rectangle within `area`; false when
// it has none, or when something else has moved or resized it since (it
// then keeps its place and forgets the stored one).
bool PlaceAgain(QWidget& w, const QRect& area) {
  const QList<int> stored = w.property(kStoredRect).value<QList<int>>();
  if (stored.size() != 4) return false;
  if (w.geometry() != w.property(kPlacedRect).toRect()) {
    for (const char* key : {kStoredRect, kLeastSize, kPlacedRect}) w.setProperty(key, QVariant());
    return false;
  }
  if (auto* sub = qobject_cast<QMdiSubWindow*>(&w); sub && (sub->isMaximized() || sub->isMinimized())) return true;
  Place(w, Rect{stored[0], stored[1], stored[2], stored[3]}, w.property(kLeastSize).toSize(), area);
  return true;
}

class StoredRectKeeper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      auto* client = static_cast<QWidget*>(watched);
      const QRect area(QPoint(0, 0), client->size());
      if (!area.isEmpty())
        for (QMdiSubWindow* w : client->findChildren<QMdiSubWindow*>(Qt::FindDirectChildrenOnly)) PlaceAgain(*w, area);
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void PlaceStoredRect(QWidget& w, const Rect& r, QSize least) { Place(w, r, least, DisplayHost::WindowArea()); }

void PlaceWithinClientArea(QWidget& w) {
  const QRect area = DisplayHost::WindowArea();
  if (PlaceAgain(w, area)) return;
  const QRect g = w.geometry();
  const QRect within = WithinArea(Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, area);
  if (within != g) w.setGeometry(within);
}

void KeepStoredRectsInArea(QWidget& client) { client.installEventFilter(new StoredRectKeeper(&client)); }

void RestoreWindowRect(QMdiSubWindow& w, const char* section, const Rect& def, int state, const char* failure,
                       QRect& pending) {
  Rect r;
  GetProfileRect(r, section, "Rectangle", def);
  const bool hasArea = r.Width() > 0 && r.Height() > 0;
  if (state == 3) {
    pending = hasArea ? WithinWindowArea(r) : QRect();
  } else if (hasArea) {
    PlaceStoredRect(w, r);
  } else {
    ShowMessage(failure, MsgIcon::Information);
  }
}

int StoredShowState(const char* section, int def) {
  return InStoredRange(AppProfile().GetInt(section, "WinState", def), kShowStateRange, def);
}

void SaveWindowRect(const QMdiSubWindow& w, const char* section, const QRect& pending) {
  if (w.isMinimized()) return;
  const QRect g = w.isMaximized() ? (pending.isEmpty() ? w.normalGeometry() : pending) : w.geometry();
  WriteProfileRect(Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, section, "Rectangle");
}

}  // namespace vz
