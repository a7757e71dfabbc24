#pragma once
// CPrintProtocolView: the entry to printing the inspection protocol. It
// prints at once (PrintProtocol) or shows the print preview, whose page
// comes from OnPrint. Each print lays the page out on a print surface made
// for that print only. The view is a hidden child of the main frame; the
// protocol window destroys it.
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "records/pagecanvas.h"
#include "records/printsurface.h"
#include "records/protocolprintout.h"
#include "platform/ui/hostwindow.h"
#include "records/ui/recordshost.h"

class QPainter;
class QPrinter;
class QPrintPreviewDialog;

// The system's printers, replaceable in tests.
struct ProtocolPrinterServices {
  // The default printer, nullptr when none is installed.
  std::function<std::unique_ptr<QPrinter>()> defaultPrinter;
  // The print dialog on `printer`; true when accepted.
  std::function<bool(QPrinter& printer, QWidget* parent)> printDialog;
  // Runs the print preview dialog.
  std::function<void(QPrintPreviewDialog& dialog)> runPreview;
};
ProtocolPrinterServices& ProtocolPrinterHooks();

// The mapping of page units onto a printer's device pixels.
struct PageMapping {
  double scale = 1;     // device pixels per page unit
  double dx = 0, dy = 0;  // device pixels from the painter's origin
  int width = 0, height = 0;  // W and H of the page, page units
};
// Direct printing: full size inside the default margins.
PageMapping PrintMapping(const QPrinter& printer);
// The preview: 72 % of the paper, 16 device pixels in.
PageMapping PreviewMapping(const QPrinter& printer);
// The printer's page as the print surface takes it.
vz::PageSetup PageSetupOf(const QPrinter& printer);

class CPrintProtocolView : public QWidget {
  Q_OBJECT

 public:
  explicit CPrintProtocolView(vz::RecordsHost* frame);

  // Prints at once: without a dialog on the default printer while the
  // identification is confirmed, else through the print dialog. True when
  // a page was printed.
  static bool PrintProtocol(vz::RecordsHost* frame);
  // Where the protocol goes when no printer is installed: a PDF file beside
  // the file the last save wrote (before any save, in "d:\AutoSave\").
  static std::filesystem::path FallbackPdfPath(const vz::RecordsHost& frame);
  void ShowPrintPreview();
  // The page of the preview on `printer`.
  void OnPrint(QPrinter* printer);

  // Draws the page with the protocol window's texts and the recording.
  static void UponDrawPage(vz::RecordsHost* frame, vz::PageCanvas& canvas, int W, int H);
  // What the page shows, gathered from the main frame.
  static vz::ProtocolPrintout Gather(vz::RecordsHost* frame);
  // Runs a job on `printer`; false (after a message) when it cannot start.
  static bool UponPrint(vz::RecordsHost* frame, QPrinter& printer, const PageMapping& mapping);

 private:
  vz::HostRef<vz::RecordsHost> frame_;
};
