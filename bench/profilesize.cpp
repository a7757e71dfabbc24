// The whole program at start, "Старт", "Стоп" and exit, beside each other
// with the profile a first run leaves (its LF form) and with that profile
// carrying 7 million short lines the program does not know (14 MB, under
// the bound of the profile). Reports the seconds from "Старт" to the first
// frame recorded, of "Стоп", of the exit, of the start-up, and the
// profile's size before the start and after the exit, and the most memory
// the process has held so far.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "acquisition/binaryfile.h"
#include "acquisition/vrnheader.h"
#include "acquisition/vxdtest.h"
#include "app/ui/mainfrm.h"
#include "app/ui/verlunrz_b.h"
#include "bench/benchwindow.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "resources/resource.h"

namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The profile a first run at the defaults leaves behind, its lines ending
// in LF alone.
std::string FirstRunProfile() {
  std::error_code ec;
  std::filesystem::remove(vz::ProfilePath(), ec);
  vz::ResetProfilesForTests();
  if (!theApp.InitInstance({})) return {};
  theApp.m_pMainFrame->OnCommand(vz::res::ID_APP_EXIT_VERLUN);
  theApp.DeleteMainFrame();
  std::string text;
  for (char c : ReadAll(vz::ProfilePath())) {
    if (c != '\r') text += c;
  }
  return text;
}

// 7 million lines of one letter (a to z) in a section of their own, ahead
// of the program's sections.
std::string WithShortLines(const std::string& profile) {
  std::string text = "[Journal]\n";
  text.reserve(14'100'000 + profile.size());
  for (int i = 0; i < 7'000'000; ++i) {
    text += static_cast<char>('a' + i % 26);
    text += '\n';
  }
  return text + profile;
}

double Seconds(const QElapsedTimer& t) { return t.nsecsElapsed() * 1e-9; }

void BM_StartStopExit(benchmark::State& state) {
  vz::MessageRecorder quiet;
  const std::string base = FirstRunProfile();
  if (base.empty()) {
    state.SkipWithError("the first run left no profile");
    return;
  }
  const std::string profile = state.range(0) ? WithShortLines(base) : base;
  for (auto _ : state) {
    WriteAll(vz::ProfilePath(), profile);
    vz::ResetProfilesForTests();
    QElapsedTimer t;
    t.start();
    if (!theApp.InitInstance({})) {
      theApp.DeleteMainFrame();
      state.SkipWithError("the program does not start");
      break;
    }
    const double startUp = Seconds(t);
    CMainFrame* frame = theApp.m_pMainFrame;
    QCoreApplication::processEvents();

    t.restart();
    frame->OnCommand(vz::res::ID_START);
    CAcquisition* acq = frame->m_pAcquisition;
    // Leaves the program as "Выход" does, so that the next case starts anew.
    auto quit = [&] {
      frame->OnCommand(vz::res::ID_APP_EXIT_VERLUN);
      theApp.DeleteMainFrame();
    };
    if (!frame->m_bAcquiring || !acq || !acq->m_pTempFile) {
      quit();
      state.SkipWithError("the acquisition does not start");
      break;
    }
    while (acq->m_pTempFile->Length() <= static_cast<int64_t>(kVrnHeaderSize) && Seconds(t) < 300)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double firstFrame = Seconds(t);
    if (acq->m_pTempFile->Length() <= static_cast<int64_t>(kVrnHeaderSize)) {
      frame->OnCommand(vz::res::ID_STOP);
      quit();
      state.SkipWithError("no frame recorded in 300 s");
      break;
    }

    t.restart();
    frame->OnCommand(vz::res::ID_STOP);
    const double stop = Seconds(t);
    QCoreApplication::processEvents();

    t.restart();
    quit();
    const double exit = Seconds(t);

    state.SetIterationTime(firstFrame + exit);
    state.counters["startup_s"] = startUp;
    state.counters["start_to_first_frame_s"] = firstFrame;
    state.counters["stop_s"] = stop;
    state.counters["exit_s"] = exit;
    state.counters["profile_kB_before"] = profile.size() / 1e3;
    state.counters["profile_kB_after"] = std::filesystem::file_size(vz::ProfilePath()) / 1e3;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MB"] = usage.ru_maxrss / 1024.0;
  }
}
BENCHMARK(BM_StartStopExit)
    ->ArgName("short_lines")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::TempFolder folder("vz_bench_profile_");
  return bench::RunWindowBenchmarks(argc, argv, folder);
}
