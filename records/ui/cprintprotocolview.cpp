/*
 * Collects the data of the protocol page and paints it on a printer, into a PDF file or in the
 * preview. PrintProtocol chooses the printer and goes through UponPrint, while ShowPrintPreview
 * reaches OnPrint with each paint request. Both paths set a painter up from a PageMapping and meet
 * in UponDrawPage, where Gather takes a new snapshot from the frame. So the content comes from one
 * place and only the mapping differs. The default printer and both dialogs are reached through
 * ProtocolPrinterHooks, whose functions can be replaced.
 */
#include "records/ui/cprintprotocolview.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include "acquisition/vxdtest.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/safefile.h"
#include "processing/dataprocessing.h"
#include "records/ui/cprintprotocolchildwnd.h"
#include "records/ui/painterpagecanvas.h"

namespace {

constexpr const char* kCannotPrint = "Не удалось начать печать протокола.";

std::unique_ptr<QPrinter> SystemDefaultPrinter() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  // Null tells PrintProtocol to write a PDF file instead.
  if (info.isNull()) return nullptr;
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

}  // namespace

ProtocolPrinterServices& ProtocolPrinterHooks() {
  static ProtocolPrinterServices services{
      SystemDefaultPrinter,
      [](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        // The protocol has one page, so the dialog offers no other range.
        dialog.setMinMax(1, 1);
        return dialog.exec() == QDialog::Accepted;
      },
      [](QPrintPreviewDialog& dialog) { dialog.exec(); }};
  return services;
}

vz::PageSetup PageSetupOf(const QPrinter& printer) {
  vz::PrinterMetrics m;
  const int dpi = printer.resolution();
  // Without a usable resolution the metrics keep their initial values, and DefaultPageSetup
  // decides from those.
  if (dpi > 0) {
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    m.dpiX = m.dpiY = dpi;
    m.physicalWidth = static_cast<int>(paper.width());
    m.physicalHeight = static_cast<int>(paper.height());
    // The difference is the strip the printer can't reach, whatever origin the two rectangles are
    // measured from.
    m.offsetX = static_cast<int>(page.left() - paper.left());
    m.offsetY = static_cast<int>(page.top() - paper.top());
    m.printableWidth = static_cast<int>(page.width());
    m.printableHeight = static_cast<int>(page.height());
  }
  return vz::DefaultPageSetup(m);
}

PageMapping PrintMapping(const QPrinter& printer) {
  vz::PrintSurface surface;
  surface.Initialize(PageSetupOf(printer), 96);
  // At least 1, so the scale can't become zero.
  const int dpi = std::max(printer.resolution(), 1);
  PageMapping m;
  // Page units are 1/7200 inch: at 600 dpi the scale is 1/12, and 7200 units make 600 pixels.
  m.scale = dpi / 7200.0;
  // The printer's origin is the corner of its printable area.
  m.dx = static_cast<double>(static_cast<int64_t>(surface.marginLeft - surface.minLeft) * dpi / 7200);
  // The division is in whole numbers before the cast, so the offset is in full pixels: 1000 units
  // at 600 dpi give 83. The 64-bit product can't overflow.
  m.dy = static_cast<double>(static_cast<int64_t>(surface.marginTop - surface.minTop) * dpi / 7200);
  m.width = surface.GetPrintableWidth();
  m.height = surface.GetPrintableHeight();
  return m;
}

PageMapping PreviewMapping(const QPrinter& printer) {
  vz::PrintSurface surface;
  surface.Initialize(PageSetupOf(printer), 96);
  // Set after Initialize, so that the offsets and the printable size below are read with these
  // zeros.
  surface.marginLeft = surface.marginTop = surface.marginRight = surface.marginBottom = 0;
  surface.minLeft = surface.minTop = surface.minRight = surface.minBottom = 0;
  surface.zoom = 72;  // the pixel scale stays that of zoom 100
  const int dpi = std::max(printer.resolution(), 1);
  const vz::ZoomMapping z = vz::MakeZoomMapping(dpi, surface.zoom);
  PageMapping m;
  // Cast before dividing, to keep the fraction of the ratio.
  m.scale = static_cast<double>(z.viewport) / static_cast<double>(z.window);
  m.dx = surface.PageToPixelX(surface.marginLeft, 0);
  m.dy = surface.PageToPixelY(surface.marginTop, 0);
  m.width = surface.GetPrintableWidth();
  m.height = surface.GetPrintableHeight();
  return m;
}

CPrintProtocolView::CPrintProtocolView(vz::RecordsHost* frame)
    : QWidget(frame ? frame->HostWidget() : nullptr), frame_(frame) {
  setObjectName("CPrintProtocolView");
  // The widget stays hidden without a size; its drawing goes to a QPrinter.
  setGeometry(0, 0, 0, 0);
  hide();
}

// Fills the printout in stages and returns early with defaults for the rest. Without a frame there
// is only the print time; without a protocol window the form texts stay empty; without an open
// sweep and its second temporary file hasData stays false.
vz::ProtocolPrintout CPrintProtocolView::Gather(vz::RecordsHost* frame) {
  vz::ProtocolPrintout p;
  char when[64];
  const std::tm now = vz::LocalTimeNow();
  std::strftime(when, sizeof when, "%H:%M:%S  %d.%m.%Y г.", &now);
  p.printTime = when;
  if (!frame) return p;
  if (CPrintProtocolChildWnd* w = frame->ProtocolWindow()) {
    CProtocolPage& page = w->Page();
    p.fields = page.ControlTexts();
    p.protocolNumber = page.ProtocolNumber();
    p.showY2 = page.ShowY2 != 0;
  }
  CAcquisition* acq = frame->AcquisitionObject();
  if (!frame->TimeSweepOpen() || !acq || !acq->m_pSecondTempFile) return p;
  SysConfiguration cfg{};
  frame->CopySysConfig(cfg);
  p.thresholdY1 = cfg.Porogi.PrPorogY;
  p.thresholdY2 = cfg.Porogi.PrPorogY2;
  p.sortByThreshold2 = cfg.Porogi.bVklIsDefectPorog2Ex != 0;
  // At least 1, because the frame size computed from it is a divisor below.
  p.slotCount = std::max<int>(CAcquisition::GetChannelCount(1), 1);
  const int range = frame->RangeComboSelection();
  const bool dropped = frame->RangeComboDroppedDown();
  // With nothing selected (-1) or the list dropped down, the scale of entry 0 is used.
  p.scale = frame->RangeScale(range >= 0 && !dropped ? range : 0);

  // The processed data, read through a handle of the page's own.
  p.hasData = true;
  std::ifstream in(vz::MapPath(acq->m_SecondTempFileName), std::ios::binary);
  in.seekg(0, std::ios::end);
  // A file that can't be opened counts as length 0: hasData stays true, but there are no frames.
  const std::streamoff length = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  const std::streamoff header = CAcquisition::GetVrnHeaderSize();
  // Three 16-bit words per slot: 16 slots make 96 bytes.
  const size_t frameBytes = 6 * static_cast<size_t>(p.slotCount);
  if (length > header) {
    // Only whole frames count: 1000 bytes after the header give 10 frames of 96, and the last 40
    // bytes are ignored.
    const size_t frames = static_cast<size_t>(length - header) / frameBytes;
    // Sized in words, hence the half: 10 such frames take 480.
    p.frames.resize(frames * frameBytes / 2);
    in.seekg(header);
    in.read(reinterpret_cast<char*>(p.frames.data()), static_cast<std::streamsize>(frames * frameBytes));
    // Counts what was really read, so a short read passes on no partly filled frame.
    const size_t got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)) / frameBytes;
    vz::DefectCounts counts;
    // The thinning works on the buffer in place and returns the frames that remain, so readers
    // must go by frameCount, not by the size of the vector. The cap keeps the cast within int.
    p.frameCount = frame->ThinToDefectList(p.frames.data(), static_cast<int>(std::min<size_t>(got, 1u << 30)), counts);
    p.level1Events = counts.level1;
    p.level2Events = counts.level2;
  }
  return p;
}

void CPrintProtocolView::UponDrawPage(vz::RecordsHost* frame, vz::PageCanvas& canvas, int W, int H) {
  vz::DrawProtocolPage(canvas, W, H, Gather(frame));
}

bool CPrintProtocolView::UponPrint(vz::RecordsHost* frame, QPrinter& printer, const PageMapping& m) {
  printer.setDocName(vz::PrintSurface::GetDocumentName());
  printer.setFromTo(1, 1);
  QPainter painter;
  if (!painter.begin(&printer)) {
    vz::ShowMessage(kCannotPrint, vz::MsgIcon::Exclamation);
    return false;
  }
  // Translated before scaling, because the offsets are in device pixels; the other way round they
  // would shrink with the scale.
  painter.translate(m.dx, m.dy);
  painter.scale(m.scale, m.scale);
  PainterPageCanvas canvas(painter);
  UponDrawPage(frame, canvas, m.width, m.height);
  // The job can still fail while it is finished, so the result of end() is the answer.
  return painter.end();
}

std::filesystem::path CPrintProtocolView::FallbackPdfPath(const vz::RecordsHost& frame) {
  const std::string saved = frame.SavedPath();
  // A saved "a/b.prt" gives "a/b.pdf" in the same folder.
  if (!saved.empty()) return std::filesystem::path(saved).replace_extension(".pdf");
  return vz::MapPath("d:\\AutoSave\\" + frame.SaveName() + ".pdf");
}

// With the identification confirmed it prints at once, without a dialog; otherwise the operator
// chooses a printer, and cancelling returns false without a message.
bool CPrintProtocolView::PrintProtocol(vz::RecordsHost* frame) {
  ProtocolPrinterServices& hooks = ProtocolPrinterHooks();
  std::unique_ptr<QPrinter> printer;
  std::filesystem::path pdf, pdfTemporary;
  if (frame && frame->IdentificationConfirmed()) {
    printer = hooks.defaultPrinter ? hooks.defaultPrinter() : nullptr;
    if (!printer) {
      // No printer installed: the protocol goes into a PDF file beside the
      // file just saved, its folder made when it is missing; printed beside
      // it under a name of its own and put in its place when whole.
      pdf = FallbackPdfPath(*frame);
      std::error_code ec;
      if (pdf.has_parent_path() && !std::filesystem::is_directory(pdf.parent_path(), ec))
        vz::MakePrivateDirs(pdf.parent_path());
      // A folder in the file's place is left for the printing to refuse.
      if (!std::filesystem::is_directory(pdf, ec)) {
        const int fd = vz::CreateTemporaryBeside(pdf, pdfTemporary);
        // Only the name is needed; the printer opens the file itself.
        if (fd >= 0) ::close(fd);
      }
      printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setPageSize(QPageSize(QPageSize::A4));
      // When no temporary file could be made, the printer writes straight to the final name and
      // the replacement below is skipped.
      printer->setOutputFileName(QString::fromStdString(pdfTemporary.empty() ? pdf.string() : pdfTemporary.string()));
    }
  } else {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!hooks.printDialog || !hooks.printDialog(*printer, frame ? frame->HostWidget() : nullptr)) return false;
  }
  bool printed = UponPrint(frame, *printer, PrintMapping(*printer));
  if (!pdfTemporary.empty()) {
    printer.reset();  // the file is complete once its printer is gone
    // Replaced only after a successful print, so a failed one leaves an earlier PDF as it was.
    if (printed && !vz::ReplaceWithTemporary(pdfTemporary, pdf)) {
      vz::ShowMessage(kCannotPrint, vz::MsgIcon::Exclamation);
      printed = false;
    }
    std::error_code ec;
    // Clears away the temporary file after a failed print or replacement; an error here is
    // ignored.
    if (!printed) std::filesystem::remove(pdfTemporary, ec);
  }
  // The status bar tells of a file only once it is there.
  std::error_code ec;
  // pdf is set only in the branch that tested frame, so frame is not null here. With a real
  // printer pdf is empty and no message appears.
  if (printed && !pdf.empty() && std::filesystem::is_regular_file(pdf, ec))
    frame->ShowStatusMessage(
        QString::fromStdString("Принтер не установлен: протокол сохранен в файл " + pdf.string()));
  return printed;
}

void CPrintProtocolView::OnPrint(QPrinter* printer) {
  if (!printer) return;
  const PageMapping m = PreviewMapping(*printer);
  QPainter painter;
  // Fails silently, unlike UponPrint: the preview may ask for painting repeatedly.
  if (!painter.begin(printer)) return;
  painter.translate(m.dx, m.dy);
  painter.scale(m.scale, m.scale);
  PainterPageCanvas canvas(painter);
  UponDrawPage(frame_.get(), canvas, m.width, m.height);
  painter.end();
}

void CPrintProtocolView::ShowPrintPreview() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewDialog dialog(&printer, frame_ ? frame_->HostWidget() : nullptr);
  dialog.setWindowTitle("Просмотр протокола");
  // The printer and dialog are locals, so runPreview must be done with them when it returns; the
  // default one blocks in exec().
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { OnPrint(p); });
  if (ProtocolPrinterHooks().runPreview) ProtocolPrinterHooks().runPreview(dialog);
}
