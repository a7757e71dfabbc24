// What the benchmarks of the real main window share: a temporary folder for
// the program's profile and drive folders, and a main that runs the
// benchmarks offscreen with the platform's size-hint notes kept quiet.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

struct TempFolder {
  std::filesystem::path path;
  explicit TempFolder(const std::string& prefix) {
    path = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The offscreen platform's note about size hints, printed at every window
// shown, is not a result.
inline void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (text.contains("propagateSizeHints")) return;
  std::fprintf(stderr, "%s\n", qPrintable(text));
  if (type == QtFatalMsg) std::abort();
}

// Runs the registered benchmarks with the program's files in `home` and the
// windows drawn offscreen.
inline int RunWindowBenchmarks(int argc, char** argv, const TempFolder& home) {
  qInstallMessageHandler(QuietMessages);
  ::setenv("VERLUNRZ_HOME", home.path.c_str(), 1);
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
