#include "app/ui/workerbridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "app/ui/progressdlg.h"

CWorkerBridge::CWorkerBridge(QObject* parent) : QObject(parent) {}

CWorkerBridge::~CWorkerBridge() = default;

void CWorkerBridge::Detach() {
  std::lock_guard lock(hookMutex_);
  configuration = nullptr;
  outputWriter = nullptr;
  indicator = nullptr;
}

SysConfiguration CWorkerBridge::ConfigurationCopy() {
  std::lock_guard lock(hookMutex_);
  return configuration ? configuration() : SysConfiguration{};
}

void CWorkerBridge::SetIndicatorColor(const std::string& name) {
  QMetaObject::invokeMethod(
      this, [this, name] { if (indicator) indicator(name); }, Qt::QueuedConnection);
}

void CWorkerBridge::WriteOutputWord(uint16_t word) {
  std::lock_guard lock(hookMutex_);
  if (!outputWriter) return;
  outputWriter(word);
  lastOutputWord_.store(word);
}

void CWorkerBridge::UpdateProgress(const std::string& caption, int range, int position) {
  bool post = false;
  {
    // Refreshes that the user interface has not taken yet are merged: the
    // latest values win, so a busy interface gets one refresh, not a queue.
    std::lock_guard lock(mutex_);
    caption_ = QString::fromStdString(caption);
    range_ = range;
    position_ = position;
    post = !progressPosted_;
    progressPosted_ = true;
  }
  if (post) QMetaObject::invokeMethod(this, [this] { ApplyProgress(); }, Qt::QueuedConnection);
}

void CWorkerBridge::ApplyProgress() {
  QString caption;
  int range = 0, position = 0;
  {
    std::lock_guard lock(mutex_);
    progressPosted_ = false;
    caption = caption_;
    range = range_;
    position = position_;
  }
  if (!progress_) progress_ = std::make_unique<CProgressDlg>(nullptr);
  progress_->Refresh(caption, range, position);
}

void CWorkerBridge::HideProgress() {
  QMetaObject::invokeMethod(
      this, [this] { if (progress_ && progress_->isVisible()) progress_->Conceal(); },
      Qt::QueuedConnection);
}

void CWorkerBridge::KeepUserInterfaceAlive() {
  // A long operation on the user-interface thread lets paints, timers and
  // the queued progress refreshes through; the operator's input waits.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    if (QThread::currentThread() == app->thread())
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
  }
}
