#pragma once
// CDlgIdentChildWnd: the identification window "Подготовка сохранения", a
// child window of the main frame's client area without sizing border. It
// owns the sheet and runs the page's countdown on timer 1 (2 ms).
#include <QMdiSubWindow>

#include "records/ui/dlgidentsheet.h"
#include "platform/ui/hostwindow.h"
#include "records/ui/recordshost.h"

class QTimer;

class CDlgIdentChildWnd : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CDlgIdentChildWnd(vz::RecordsHost* frame);
  ~CDlgIdentChildWnd() override;

  CDlgIdentSheet* Sheet() const { return sheet_; }
  CDlgIdentPage& Page() const { return sheet_->Page(); }
  // Timer 1 of the countdown.
  void OnTimer();
  bool CountdownRunning() const;
  // Closes the window: the frame forgets it, it is deleted later.
  void Release();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  vz::HostRef<vz::RecordsHost> frame_;
  CDlgIdentSheet* sheet_ = nullptr;
  QTimer* timer_ = nullptr;
  bool released_ = false;
};
