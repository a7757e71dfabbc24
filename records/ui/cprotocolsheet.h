#pragma once
// CProtocolSheet: the sheet of the protocol window, without caption,
// holding its one page.
#include <QWidget>

#include "records/ui/cprotocolpage.h"
#include "platform/ui/hostwindow.h"
#include "records/ui/recordshost.h"

class QTabWidget;

class CProtocolSheet : public QWidget {
  Q_OBJECT

 public:
  explicit CProtocolSheet(vz::RecordsHost* frame, QWidget* parent = nullptr);
  CProtocolPage& Page() { return *page_; }

 private:
  QTabWidget* tabs_ = nullptr;
  CProtocolPage* page_ = nullptr;
};
