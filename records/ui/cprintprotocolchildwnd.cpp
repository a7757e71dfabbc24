/*
 * Holds the protocol sheet in a fixed-size child window and ties its life to the frame's preparing
 * state. The constructor switches that state on and hands the window to the frame; Release, called
 * directly or after an accepted close, undoes both.
 */
#include "records/ui/cprintprotocolchildwnd.h"

#include <QCloseEvent>

#include "records/ui/cprintprotocolview.h"

CPrintProtocolChildWnd::CPrintProtocolChildWnd(vz::RecordsHost* frame)
    : QMdiSubWindow(nullptr, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      frame_(frame) {
  setObjectName("CPrintProtocolChildWnd");
  setWindowTitle("Подготовка протокола");
  // Qt must not delete the window on close, because Release schedules the deletion itself.
  setAttribute(Qt::WA_DeleteOnClose, false);
  sheet_ = new CProtocolSheet(frame, this);
  setWidget(sheet_);
  // Polished first, so that the sizes below are measured with the final style.
  ensurePolished();
  sheet_->Page().KeepTextsWhole();
  adjustSize();
  setFixedSize(sizeHint().expandedTo(minimumSizeHint()));
  if (frame_) {
    frame_->SetPreparingProtocol(true);
    if (frame_->AdoptRecordsWindow(this)) move(0, 0);
  }
}

// Deleted after its close (which released it from the frame) or with the
// frame's client area at the end of the program.
CPrintProtocolChildWnd::~CPrintProtocolChildWnd() = default;

void CPrintProtocolChildWnd::closeEvent(QCloseEvent* event) {
  QMdiSubWindow::closeEvent(event);
  if (event->isAccepted()) Release();
}

void CPrintProtocolChildWnd::Release() {
  if (released_) return;
  // Set before the frame is called, so a call that leads back here returns at once.
  released_ = true;
  if (frame_) {
    frame_->ForgetRecordsWindow(this);
    frame_->SetPreparingProtocol(false);
    frame_->DeletePrintView();
    frame_->RefreshCommands();
  }
  hide();
  // Deferred, since closeEvent of this object may still be running.
  deleteLater();
}
