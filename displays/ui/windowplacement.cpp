#include "displays/ui/windowplacement.h"

#include <QMdiSubWindow>

#include "platform/message.h"
#include "settings/storedranges.h"

namespace vz {

void RestoreWindowRect(QMdiSubWindow& w, const char* section, const Rect& def, int state, const char* failure,
                       QRect& pending) {
  Rect r;
  GetProfileRect(r, section, "Rectangle", def);
  const QRect rect(r.left, r.top, r.Width(), r.Height());
  if (state == 3) {
    pending = rect;
  } else if (rect.width() > 0 && rect.height() > 0) {
    w.setGeometry(rect);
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
