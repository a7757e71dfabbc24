/*
 * Holds the host window weakly; a separate flag stays true after its destruction, so FindHost does
 * not search.
 */
#include "platform/ui/hostwindow.h"

namespace vz {

namespace {
QPointer<QWidget> g_window;
bool g_windowSet = false;
}  // namespace

void SetHostWindow(QWidget* window) {
  g_window = window;
  g_windowSet = window != nullptr;
}

bool HostWindowSet() { return g_windowSet; }
QWidget* HostWindow() { return g_window.data(); }

}  // namespace vz
