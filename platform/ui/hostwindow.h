#pragma once
// The program's main window as the host of each folder's windows. Each
// folder names what its windows need of the main window in an interface of
// its own; the main window implements them all. The windows find it here:
// the window set explicitly, else the top-level window that implements the
// folder's interface. A window being destroyed no longer counts.
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace vz {

// The window set explicitly (null: none set, the top-level windows are searched).
void SetHostWindow(QWidget* window);
bool HostWindowSet();
QWidget* HostWindow();

template <class Host>
Host* FindHost() {
  if (HostWindowSet()) return dynamic_cast<Host*>(HostWindow());
  if (!qApp) return nullptr;
  // The window found last time, while it is still a whole top-level window
  // of that kind.
  static QPointer<QWidget> found;
  if (found && found->isWindow()) {
    if (auto* host = dynamic_cast<Host*>(found.data())) return host;
  }
  found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* host = dynamic_cast<Host*>(w)) {
      found = w;
      return host;
    }
  }
  return nullptr;
}

}  // namespace vz

namespace vz {

// A host handed to a window at its construction. It answers null once the
// host window is no longer whole (being destroyed or gone), so that a
// window destroyed with the host window does not call into it. `Host`
// names its window by HostWidget().
template <class Host>
class HostRef {
 public:
  HostRef(Host* host = nullptr) : window_(host ? host->HostWidget() : nullptr) {}
  Host* get() const { return dynamic_cast<Host*>(window_.data()); }
  Host* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  QPointer<QWidget> window_;
};

}  // namespace vz
