#include "records/ui/cprintprotocolchildwnd.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "app/ui/mainfrm.h"
#include "records/ui/cprintprotocolview.h"

CPrintProtocolChildWnd::CPrintProtocolChildWnd(CMainFrame* frame)
    : QMdiSubWindow(nullptr, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                 Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      frame_(frame) {
  setObjectName("CPrintProtocolChildWnd");
  setWindowTitle("Подготовка протокола");
  setAttribute(Qt::WA_DeleteOnClose, false);
  sheet_ = new CProtocolSheet(frame, this);
  setWidget(sheet_);
  ensurePolished();
  sheet_->Page().KeepTextsWhole();
  adjustSize();
  setFixedSize(sizeHint().expandedTo(minimumSizeHint()));
  if (frame_) {
    frame_->m_bNotPreparingProtocol = 0;
    if (frame_->MdiArea()) {
      frame_->MdiArea()->addSubWindow(this);
      move(0, 0);
    }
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
  released_ = true;
  if (frame_) {
    if (frame_->m_pProtocolWnd == this) frame_->m_pProtocolWnd = nullptr;
    frame_->m_bNotPreparingProtocol = 1;
    delete frame_->m_pPrintView;
    frame_->m_pPrintView = nullptr;
    frame_->RequestCommandUpdate();
  }
  hide();
  deleteLater();
}
