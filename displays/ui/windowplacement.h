// The place of a display window in its profile section: "Rectangle" read
// and written, and the rectangle a maximised window takes once restored.
#pragma once

#include <QRect>
#include <QSize>

#include "platform/profile.h"

class QMdiSubWindow;
class QWidget;

namespace vz {

// A stored rectangle (of positive width and height) brought within `area`:
// no wider or higher than the area; one cut to it, or one that would lie
// entirely off it, moved to lie inside it. Without an area only its size
// and place are held to what a window can take.
QRect WithinArea(const Rect& r, const QRect& area);
// The same within the area that holds the windows (the main window's
// client area, DisplayHost::WindowArea).
QRect WithinWindowArea(const Rect& r);

// Places a window at a stored rectangle brought within the area that holds
// the windows, never smaller than `least`. The window keeps the stored
// rectangle while nothing else moves or resizes it: when the client area
// changes size (the main window shown at start-up, or sized later) it is
// placed again within the new area (see KeepStoredRectsInArea).
void PlaceStoredRect(QWidget& w, const Rect& r, QSize least = QSize());
// Start-up, once the main window is shown: a window placed so is placed
// again within the client area; any other that lies beyond it is brought
// within it.
void PlaceWithinClientArea(QWidget& w);
// Lets the windows of `client` (the area that holds them) placed at stored
// rectangles follow its size while they are where they were placed.
void KeepStoredRectsInArea(QWidget& client);

// Sets the window to the stored rectangle of `section` (default `def`),
// brought within the area that holds the windows.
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
