// The place of a display window in its profile section: "Rectangle" read
// and written, and the rectangle a maximised window takes once restored.
#pragma once

#include <QRect>

#include "platform/profile.h"

class QMdiSubWindow;

namespace vz {

// Sets the window to the stored rectangle of `section` (default `def`).
// With the stored show state 3 (maximised) the rectangle is kept in
// `pending` for the window's restore instead; a rectangle without area
// cannot be set and shows `failure`.
void RestoreWindowRect(QMdiSubWindow& w, const char* section, const Rect& def, int state, const char* failure,
                       QRect& pending);

// The show state "WinState" of `section` (0 not shown, 1 normal,
// 2 minimised, 3 maximised); `def` when none of these is stored.
int StoredShowState(const char* section, int def);

// Writes the window's normal rectangle, also while it is maximised, to
// "Rectangle" of `section`. A minimised window writes nothing; the caller
// asks isMinimized() for the rest of its section.
void SaveWindowRect(const QMdiSubWindow& w, const char* section, const QRect& pending);

}  // namespace vz
