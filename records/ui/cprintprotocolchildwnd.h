#pragma once
// CPrintProtocolChildWnd: the protocol window "Подготовка протокола", a
// child window of the main frame's client area without sizing border. It
// owns the sheet; while it exists the main frame prepares a protocol, and
// closing it destroys the print view.
#include <QMdiSubWindow>

#include "records/ui/cprotocolsheet.h"
#include "platform/ui/hostwindow.h"
#include "records/ui/recordshost.h"


class CPrintProtocolChildWnd : public QMdiSubWindow {
  Q_OBJECT

 public:
  explicit CPrintProtocolChildWnd(vz::RecordsHost* frame);
  ~CPrintProtocolChildWnd() override;

  CProtocolSheet* Sheet() const { return sheet_; }
  CProtocolPage& Page() const { return sheet_->Page(); }
  // Closes the window: the frame forgets it and its print view, and the
  // window is deleted later.
  void Release();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  vz::HostRef<vz::RecordsHost> frame_;
  CProtocolSheet* sheet_ = nullptr;
  bool released_ = false;
};
