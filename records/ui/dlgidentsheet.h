#pragma once
// CDlgIdentSheet: the sheet of the identification window, without caption,
// holding its one page.
#include <QWidget>

#include "records/ui/dlgidentpage.h"
#include "platform/ui/hostwindow.h"
#include "records/ui/recordshost.h"

class QTabWidget;

class CDlgIdentSheet : public QWidget {
  Q_OBJECT

 public:
  explicit CDlgIdentSheet(vz::RecordsHost* frame, QWidget* parent = nullptr);
  CDlgIdentPage& Page() { return *page_; }

 private:
  QTabWidget* tabs_ = nullptr;
  CDlgIdentPage* page_ = nullptr;
};
