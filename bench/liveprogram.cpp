// The whole program live: the real main window (offscreen) on the simulated
// board at a fresh profile's defaults, complex plane 1 and the time sweep
// showing every trace (and, in the second case, the fragment, the bar chart
// and the gap window opened by their commands as well), acquiring and
// recording for a fixed number of seconds. Reports the CPU seconds the
// process spent (all its threads, the simulated board's and the acquisition
// reader's included) per second of signal, its share of one core with and
// without the simulated board's thread (the program's own share), and the
// ticks of the acquisition timer and the blocks processed per second.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <string>

#include "acquisition/vxdtest.h"
#include "app/ui/mainfrm.h"
#include "bench/benchrecords.h"
#include "bench/benchwindow.h"
#include "displays/ui/cexunwrapper.h"
#include "displays/ui/timeunwrapper.h"
#include "displays/ui/unwconfigdlg.h"
#include "displays/unwdisplayconfig.h"
#include "platform/message.h"
#include "processing/liveacquisition.h"
#include "settings/ui/configurationdlg.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec * 1e-6;
}

// The CPU seconds of the simulated board's thread ("lcomp-sim"): the signal
// a real board makes in hardware.
double BoardCpuSeconds() {
  double seconds = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "lcomp-sim") continue;
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the name in parentheses: utime and stime are the
    // 12th and 13th of them.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i)
      if (i >= 12) ticks += std::stod(field);
    seconds += ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return seconds;
}

// Runs the event loop for `ms` milliseconds.
void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void BM_LiveProgramAtDefaults(benchmark::State& state) {
  vz::MessageRecorder quiet;
  const HardwareRecord hardware = bench::BoardRecord(32);
  CurrentChannelLayout = hardware;
  auto frame = std::make_unique<CMainFrame>();
  if (frame->OnCreate() != 0) {
    state.SkipWithError("the main window cannot be created");
    return;
  }
  frame->m_pConfigurationDlg->m_HardwareRecord = hardware;
  // The simulated board set up as the start-up does.
  if (!frame->m_pAcquisition || !frame->m_pAcquisition->InitBoard(hardware)) {
    state.SkipWithError("the simulated board cannot be set up");
    return;
  }
  frame->m_bBoardInit = frame->m_bBoardInit2 = 1;
  frame->RestoreWindows();
  if (!frame->m_pSysPropertyFrame) frame->CreateHiddenSettingsFrame();
  UnwDisplayConfig traces{};
  frame->m_pUnwConfigDlg->GetDisplaySettings(traces);
  for (auto& t : traces.TimeFragment.ActiveTraces) t = {1, 1};
  frame->m_pUnwConfigDlg->SetDisplaySettings(traces);
  frame->m_pUnwConfigDlg->GatherDisplaySettings();
  frame->resize(1600, 1000);
  frame->show();
  if (!frame->m_pTimeUnwrapper || !frame->m_pCexUnwrapper[1]) {
    state.SkipWithError("the time sweep and complex plane 1 are not shown");
    return;
  }
  frame->m_pTimeUnwrapper->showNormal();
  frame->m_pTimeUnwrapper->resize(1200, 600);
  const int windows = static_cast<int>(state.range(1));
  if (windows >= 5) {
    // The other three windows at their default places and sizes.
    if (!frame->m_pFragmentUnwrapper) frame->OnFragment();
    if (!frame->m_pColumnUnwrapper) frame->OnBarChart();
    if (!frame->m_pZazorUnwrapper) frame->OnGap();
    if (!frame->m_pFragmentUnwrapper || !frame->m_pColumnUnwrapper || !frame->m_pZazorUnwrapper) {
      state.SkipWithError("the fragment, the bar chart or the gap window is not shown");
      return;
    }
  }
  QCoreApplication::processEvents();
  const int seconds = static_cast<int>(state.range(0));
  double cpu = 0, board = 0, wall = 0;
  for (auto _ : state) {
    frame->OnStart();
    if (!frame->m_bAcquiring) {
      state.SkipWithError("the acquisition does not start");
      break;
    }
    // The ticks of the acquisition timer, and those that processed a block.
    uint64_t ticks = 0, blocks = 0;
    uint64_t lastAveraged = frame->Live().processor.AveragedFrames();
    const auto counting = QObject::connect(frame->m_pAcquisitionTimer, &QTimer::timeout, frame.get(), [&] {
      ++ticks;
      const uint64_t averaged = frame->Live().processor.AveragedFrames();
      if (averaged != lastAveraged) ++blocks;
      lastAveraged = averaged;
    });
    RunFor(500);  // settles
    const uint64_t ticks0 = ticks, blocks0 = blocks;
    CAcquisition& acq = *frame->m_pAcquisition;
    const int64_t recorded0 = acq.m_pTempFile ? acq.m_pTempFile->Length() : 0;
    const uint64_t averaged0 = frame->Live().processor.AveragedFrames();
    const double c0 = CpuSeconds(), b0 = BoardCpuSeconds();
    QElapsedTimer t;
    t.start();
    RunFor(seconds * 1000);
    wall += t.nsecsElapsed() * 1e-9;
    cpu += CpuSeconds() - c0;
    board += BoardCpuSeconds() - b0;
    // What the run did: processed frames recorded (96 bytes each at 16 channels).
    const int64_t recorded = (acq.m_pTempFile ? acq.m_pTempFile->Length() : 0) - recorded0;
    state.counters["recorded_frames_per_second"] = recorded / 96.0 / (t.nsecsElapsed() * 1e-9);
    state.counters["averaged_frames_per_second"] =
        (frame->Live().processor.AveragedFrames() - averaged0) / (t.nsecsElapsed() * 1e-9);
    state.counters["ticks_per_second"] = (ticks - ticks0) / (t.nsecsElapsed() * 1e-9);
    state.counters["blocks_per_second"] = (blocks - blocks0) / (t.nsecsElapsed() * 1e-9);
    state.counters["recording"] = frame->m_bRecording;
    state.SetIterationTime(t.nsecsElapsed() * 1e-9);
    QObject::disconnect(counting);
    frame->OnStop();
    QCoreApplication::processEvents();
  }
  state.counters["cpu_seconds_per_signal_second"] = wall > 0 ? cpu / wall : 0;
  state.counters["percent_of_one_core"] = wall > 0 ? 100 * cpu / wall : 0;
  // The same without the simulated board's thread: the program's own share.
  state.counters["program_percent_of_one_core"] = wall > 0 ? 100 * (cpu - board) / wall : 0;
  state.SetLabel(windows >= 5 ? "five windows" : "complex plane 1 and the time sweep");
  frame.reset();
}
// Seconds of signal, windows shown (2: complex plane 1 and the time sweep;
// 5: every display window).
BENCHMARK(BM_LiveProgramAtDefaults)
    ->Args({10, 2})
    ->Args({10, 5})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  bench::TempFolder folder("vz_bench_live_");
  return bench::RunWindowBenchmarks(argc, argv, folder);
}
