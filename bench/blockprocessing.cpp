// Block processing speed: seconds of board signal processed per CPU second,
// ticks of about 1 ms handed over as the acquisition timer does, recording
// files in memory.
//   defaults: 32 samples a frame, 150 kHz, averaging 3, main and additional
//             low-pass on (target at least 500)
//   fast:     400 kHz, 6 samples a frame, averaging 1, band-pass main filter
//             (target at least 20)
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/message.h"
#include "processing/blockprocessor.h"
#include "processing/filterdesign.h"

namespace {

struct Setup {
    vz::ChannelLayout layout;
    int rateKHz;
    int compressV;
    bool bandPass;
};

void ProcessSignal(benchmark::State& state, const Setup& s) {
    vz::SetMessageHandler([](std::string_view, vz::MsgIcon, vz::MsgButtons) { return vz::MsgAnswer::Ok; });
    SysConfiguration cfg{};
    cfg.CompressV = s.compressV;
    for (auto& e : cfg.Calibration[0]) e = {0, 0, 1000, 10};
    cfg.DopChan.DopKoef = 1000;
    cfg.DopChan.NomZazor = 4000;
    FilterDesign& fd = cfg.Filter;
    fd.LowPassVkl = 1;
    fd.LowFPassV = s.bandPass ? 20000 : 180;
    fd.HighPassVkl = s.bandPass ? 1 : 0;
    fd.HighFPassV = 1000;
    fd.ZazorPassVkl = 1;
    fd.ZazorPassV = s.bandPass ? 200 : 15;
    vz::FilterDesignInputs inputs;
    inputs.dataChannels = s.layout.channels;
    inputs.rateKhz = s.rateKHz;
    inputs.compress = s.compressV;
    vz::DesignFilters(fd, &inputs);
    state.counters["main_taps"] = fd.MainTaps;
    state.counters["additional_taps"] = fd.DopTaps;

    // One second of board signal.
    const int framesPerSecond = s.rateKHz * 1000 / s.layout.boardSamples;
    std::vector<int16_t> board(static_cast<size_t>(framesPerSecond) * s.layout.boardSamples);
    for (size_t i = 0; i < board.size(); ++i)
        board[i] = static_cast<int16_t>(2000 * std::sin(i * 0.013) + static_cast<int>(i * 7919 % 301) - 150);
    const int framesPerTick = std::max(framesPerSecond / 1000, 1);

    vz::BlockProcessor processor;
    processor.state.running = processor.state.recording = true;
    processor.ResetForStart(0);
    vz::FilterState filters;
    filters.Alloc(fd);
    vz::MemoryRecordingFile temp, raw, autoData;
    vz::BlockTargets targets;
    targets.tempFile = &temp;
    targets.rawFile = &raw;
    targets.autoFile = &autoData;
    AutoSaveSettings autoSave;
    autoSave.AutoSaveUse = 0;
    vz::FrameAccumulator pending;
    static ProcessedBlock block;
    vz::BlockOutcome outcome;
    for (auto _ : state) {
        for (vz::MemoryRecordingFile* f : {&temp, &raw, &autoData}) {
            f->SetLength(vz::kRecordingHeaderBytes);
            f->Seek(vz::kRecordingHeaderBytes);
        }
        for (int done = 0; done < framesPerSecond; done += framesPerTick) {
            const int n = std::min(framesPerTick, framesPerSecond - done);
            pending.Append(board.data() + static_cast<size_t>(done) * s.layout.boardSamples, n,
                           s.layout.boardSamples);
            if (!pending.Ready(s.compressV)) continue;
            processor.Process(cfg, autoSave, s.layout, pending.Samples(), pending.Frames(), filters, targets, block,
                              outcome);
            pending.Clear();
        }
        benchmark::DoNotOptimize(block.count);
    }
    state.counters["signal_seconds_per_cpu_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BlockProcessingDefaults(benchmark::State& state) { ProcessSignal(state, {{32, 16, 2}, 150, 3, false}); }
void BM_BlockProcessing400kHzBandPass(benchmark::State& state) { ProcessSignal(state, {{6, 3, 2}, 400, 1, true}); }

BENCHMARK(BM_BlockProcessingDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockProcessing400kHzBandPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
