// Time to print the protocol page to a PDF file (QPrinter, letter paper) with
// the chart of 768 frames (the most the defect list leaves), for the length
// texts "12,5", "1000" (the longest metre axis) and "1e9" (the percent axis).
// The time column is milliseconds per printed page.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <filesystem>

#include "records/protocolprintout.h"
#include "records/ui/painterpagecanvas.h"

namespace {

const char* const kLengths[] = {"12,5", "1000", "1e9"};

void PrintPage(benchmark::State& state) {
  vz::ProtocolPrintout page;
  page.fields[10] = kLengths[state.range(0)];
  page.hasData = true;
  page.showY2 = true;
  page.slotCount = 16;
  page.frameCount = 768;
  page.frames.resize(768 * 48);
  for (int k = 0; k < 768; ++k)
    for (int b = 0; b < 2; ++b)
      page.frames[static_cast<size_t>(k) * 48 + 3 * b + 1] = static_cast<int16_t>(8000 * std::sin(k * 0.05 + b));
  page.thresholdY1 = 500;
  page.thresholdY2 = 1000;
  const std::string path = (std::filesystem::temp_directory_path() / "bench_protocolpage.pdf").string();
  for (auto _ : state) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setOutputFileName(QString::fromStdString(path));
    QPainter painter(&printer);
    painter.scale(printer.resolution() / 7200.0, printer.resolution() / 7200.0);
    PainterPageCanvas canvas(painter);
    vz::DrawProtocolPage(canvas, 52200, 72000, page);
    painter.end();
  }
  state.SetLabel(kLengths[state.range(0)]);
}
BENCHMARK(PrintPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
