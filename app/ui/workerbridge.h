#pragma once
// The owner of the three SerialThread workers on the Qt side: it takes the
// workers' calls on their threads and carries out what touches the user
// interface on the user-interface thread with queued calls, so that no
// worker touches a widget. The main frame fills the three hooks before the
// workers are resumed the first time and keeps the bridge alive until the
// workers are destroyed.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "app/serialthread.h"

class CProgressDlg;

class CWorkerBridge : public QObject, public SerialThreadOwner {
  Q_OBJECT
 public:
  explicit CWorkerBridge(QObject* parent = nullptr);
  ~CWorkerBridge() override;

  // A whole configuration copy; called on the worker threads, so it must be
  // safe from any thread (SysConfigSheetCore::GetSysConfig is).
  std::function<SysConfiguration()> configuration;
  // Colours the status indicator; called on the user-interface thread.
  std::function<void(const std::string& name)> indicator;
  // Writes the output word to the board; called on the output thread. It
  // must be serialised with the ring reading of the user-interface thread
  // (the acquisition object's device lock).
  std::function<void(uint16_t word)> outputWriter;

  // Clears the three hooks, waiting for a configuration copy or an output
  // write in flight: call it before the objects the hooks reach (settings
  // sheet, acquisition object) go, while the workers may still run.
  void Detach();

  // The progress window, made on first use (nullptr before).
  CProgressDlg* ProgressDialog() const { return progress_.get(); }
  // The last word the output worker wrote through outputWriter (0 before any).
  uint16_t LastOutputWord() const { return lastOutputWord_.load(); }

  SysConfiguration ConfigurationCopy() override;
  void SetIndicatorColor(const std::string& name) override;
  void WriteOutputWord(uint16_t word) override;
  void UpdateProgress(const std::string& caption, int range, int position) override;
  void HideProgress() override;
  void KeepUserInterfaceAlive() override;

 private:
  void ApplyProgress();

  std::unique_ptr<CProgressDlg> progress_;
  std::mutex hookMutex_;  // the worker-side hooks against Detach
  std::atomic<uint16_t> lastOutputWord_{0};
  std::mutex mutex_;
  bool progressPosted_ = false;
  QString caption_;
  int range_ = 100;
  int position_ = 0;
};
