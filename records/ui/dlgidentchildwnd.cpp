#include "records/ui/dlgidentchildwnd.h"

#include <QCloseEvent>
#include <QTimer>


CDlgIdentChildWnd::CDlgIdentChildWnd(vz::RecordsHost* frame)
    : QMdiSubWindow(nullptr, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      frame_(frame) {
  setObjectName("CDlgIdentChildWnd");
  setWindowTitle("Подготовка сохранения");
  setAttribute(Qt::WA_DeleteOnClose, false);
  sheet_ = new CDlgIdentSheet(frame, this);
  setWidget(sheet_);
  // Sized to the sheet, without a sizing border.
  adjustSize();
  setFixedSize(sizeHint());
  timer_ = new QTimer(this);
  timer_->setInterval(2);
  connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
  connect(&sheet_->Page(), &CDlgIdentPage::countdownArmed, this, [this] { timer_->start(); });
  connect(&sheet_->Page(), &CDlgIdentPage::closeRequested, this, [this] { Release(); });
  if (frame_ && frame_->AdoptRecordsWindow(this)) move(0, 0);
}

// Deleted after its close (which released it from the frame) or with the
// frame's client area at the end of the program.
CDlgIdentChildWnd::~CDlgIdentChildWnd() = default;

bool CDlgIdentChildWnd::CountdownRunning() const { return timer_->isActive(); }

void CDlgIdentChildWnd::OnTimer() {
  if (!sheet_->Page().CountdownStep()) timer_->stop();
}

void CDlgIdentChildWnd::closeEvent(QCloseEvent* event) {
  QMdiSubWindow::closeEvent(event);
  if (event->isAccepted()) Release();
}

void CDlgIdentChildWnd::Release() {
  if (released_) return;
  released_ = true;
  timer_->stop();
  // The window goes: the frame forgets it now and it is deleted later.
  if (frame_) {
    frame_->SetIdentificationConfirmed(false);
    frame_->SetPrintAfterSave(false);
    frame_->ForgetRecordsWindow(this);
    frame_->RefreshCommands();
  }
  hide();
  deleteLater();
}
