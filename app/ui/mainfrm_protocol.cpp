// CMainFrame: the protocol command (57607), the protocol window and its
// print view, and the protocol form as saving reaches it.
#include <QPointer>

#include "app/ui/mainfrm.h"
#include "platform/message.h"
#include "records/protocoltext.h"
#include "records/ui/cprintprotocolchildwnd.h"
#include "records/ui/cprintprotocolview.h"

namespace {
constexpr const char* kNeedTimeSweep = "В режиме Анализ должно быть открыто окно ВР";
}

// The m_bNotPreparingProtocol flag picks one of two paths: set, the protocol window is created and
// raised for filling in; clear, the protocol is printed directly, and no window is created. Either
// way the time sweep must be open first.
void CMainFrame::OnPrepareProtocol() {
  if (!m_pTimeUnwrapper) {
    vz::ShowMessage(kNeedTimeSweep, vz::MsgIcon::None);
    return;
  }
  if (m_bNotPreparingProtocol) {
    m_pProtocolWnd = new CPrintProtocolChildWnd(this);
    m_pProtocolWnd->show();
    m_pProtocolWnd->raise();
    RequestCommandUpdate();
    return;
  }
  if (!m_pPrintView) m_pPrintView = new CPrintProtocolView(this);
  CPrintProtocolView::PrintProtocol(this);
}

// A missing time sweep is reported to the user, but a missing protocol window ends the call
// silently. The preview therefore needs both.
void CMainFrame::PrepareProtocol() {
  if (!m_pTimeUnwrapper) {
    vz::ShowMessage(kNeedTimeSweep, vz::MsgIcon::None);
    return;
  }
  if (!m_pProtocolWnd) return;
  if (!m_pPrintView) m_pPrintView = new CPrintProtocolView(this);
  m_pPrintView->ShowPrintPreview();
}

void CMainFrame::CloseProtocolWindow() {
  if (CPrintProtocolChildWnd* w = m_pProtocolWnd) w->Release();
  m_pProtocolWnd = nullptr;
  // Cleared with the window, so that h.close does not later close a window the user opened by
  // command.
  m_bProtocolForIdent = false;
}

void CMainFrame::InstallProtocolHooks() {
  // The hooks live outside the frame and can outlast it. QPointer turns null when the frame is
  // destroyed, so each hook then does nothing or answers false or empty instead of using a
  // dangling pointer.
  QPointer<CMainFrame> self(this);
  vz::ProtocolFormServices& h = vz::ProtocolFormHooks();
  h.isOpen = [self] { return self && self->m_pProtocolWnd != nullptr; };
  h.readFields = [self] {
    if (!self || !self->m_pProtocolWnd) return vz::ProtocolFields{};
    return self->m_pProtocolWnd->Page().ReadFields();
  };
  h.controlTexts = [self] {
    if (!self || !self->m_pProtocolWnd) return vz::ProtocolFields{};
    return self->m_pProtocolWnd->Page().ControlTexts();
  };
  // The identification window opens a protocol window for its save or print
  // when none is open, and closes only the one it opened.
  h.open = [self] {
    if (!self || self->m_pProtocolWnd || !self->m_pTimeUnwrapper) return;
    self->OnPrepareProtocol();
    // Taken from the result, because OnPrepareProtocol creates no window when it takes its
    // printing path.
    self->m_bProtocolForIdent = self->m_pProtocolWnd != nullptr;
  };
  h.close = [self] {
    if (self && self->m_bProtocolForIdent) self->CloseProtocolWindow();
  };
  h.printNow = [self] {
    if (!self || !self->m_pProtocolWnd) return false;
    if (!self->m_pPrintView) self->m_pPrintView = new CPrintProtocolView(self);
    return CPrintProtocolView::PrintProtocol(self);
  };
}
