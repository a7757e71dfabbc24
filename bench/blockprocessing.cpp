// Block processing speed: seconds of board signal processed per CPU second,
// the frames of each tick handed over as the acquisition timer does at the
// board's rate (CAcquisition::TimerPeriodMs: 10 ms at 150 kHz, 7 ms at
// 400 kHz), recording files in memory.
//   defaults: 32 samples a frame, 150 kHz, averaging 3, main and additional
//             low-pass on (target at least 3000)
//   fast:     400 kHz, 6 samples a frame, averaging 1, band-pass main filter
//             (target at least 100)
// Both also with ticks of 1 ms, the period the timer is asked for, for
// comparison: smaller calls cost more per frame.
// Each also reports the filters' multiply-adds per CPU second, counted two
// ways: taps x outputs, and the fused multiply-adds the filter actually
// computes (the symmetric designs fold two taps into one; one per lane).
// The filter alone against references of the same run: the delay lines of
// one ring and of the woven rings at the fast settings' tap count and call
// size, and plain vectorised multiply-add loops over data in the
// first-level cache (four lanes, and eight where the processor has them).
// The filter and the pipeline run once with each vector kernel the
// processor has, the kernel's name after a slash.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <cmath>
#include <string>
#include <vector>

#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "processing/blockprocessor.h"
#include "processing/filterdesign.h"
#include "processing/filterstate.h"

namespace {

struct Setup {
    vz::ChannelLayout layout;
    int rateKHz;
    int compressV;
    bool bandPass;
    int tickMs = 0;  // 0: the acquisition timer's period at this rate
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
    state.counters["main_D"] = fd.MainInterleave;
    state.counters["additional_D"] = fd.DopInterleave;

    // One second of board signal.
    const int framesPerSecond = s.rateKHz * 1000 / s.layout.boardSamples;
    std::vector<int16_t> board(static_cast<size_t>(framesPerSecond) * s.layout.boardSamples);
    for (size_t i = 0; i < board.size(); ++i)
        board[i] = static_cast<int16_t>(2000 * std::sin(i * 0.013) + static_cast<int>(i * 7919 % 301) - 150);
    const int tickMs = s.tickMs > 0 ? s.tickMs : CAcquisition::TimerPeriodMs(s.rateKHz);
    const int framesPerTick = std::max(framesPerSecond * tickMs / 1000, 1);
    state.counters["tick_ms"] = tickMs;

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
    // Outputs per signal second: X and Y of each main channel, and of the additional one.
    const double frames = static_cast<double>(framesPerSecond) / s.compressV;
    const double mainOutputs = 2.0 * s.layout.mainChannels * frames, additionalOutputs = 2.0 * frames;
    auto folded = [](const double* c, int taps) {
        const int symmetry = vz::FirKernel::Prepare(c, taps).symmetry;
        return symmetry > 0 ? (taps + 1) / 2 : symmetry < 0 ? taps / 2 : taps;
    };
    const double taps = mainOutputs * fd.MainTaps + additionalOutputs * fd.DopTaps;
    const double fmas =
        mainOutputs * folded(fd.MainCoeffs, fd.MainTaps) + additionalOutputs * folded(fd.DopCoeffs, fd.DopTaps);
    state.counters["multiply_adds_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * taps, benchmark::Counter::kIsRate);
    state.counters["fused_multiply_adds_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * fmas, benchmark::Counter::kIsRate);
}

// The filter kernel a benchmark runs, for its duration.
class KernelPath {
 public:
    explicit KernelPath(vz::FirPath path) : before_(vz::SetFirPath(path)) {}
    ~KernelPath() { vz::SetFirPath(before_); }

 private:
    vz::FirPath before_;
};

// The delay lines of one ring as the fast settings use them: a band-pass
// (antisymmetric) of 476 taps, one slot, 66 outputs a call. Counted as
// taps x outputs multiply-adds (the fold does half of them as additions).
void BM_FilterRing(benchmark::State& state, vz::FirPath path) {
    const KernelPath kernelPath(path);
    const int taps = 476, perCall = 66;
    std::vector<double> c(taps);
    for (int k = 0; k < taps / 2; ++k) {
        c[k] = 0.001 * std::sin(k * 0.1);
        c[taps - 1 - k] = -c[k];
    }
    const vz::FirKernel kernel = vz::FirKernel::Prepare(c.data(), taps);
    vz::FilterRing ring;
    ring.Reset(taps, 1);
    std::vector<int16_t> out(perCall);
    uint64_t frame = 0;
    for (auto _ : state) {
        double* in = ring.Input(perCall);
        for (int j = 0; j < perCall; ++j) in[j] = static_cast<double>((frame + j) * 7919 % 2001) - 1000;
        ring.Run(kernel, frame, perCall, out.data());
        frame += perCall;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["multiply_adds_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * taps * perCall, benchmark::Counter::kIsRate);
}

// The main filter's rings as the fast settings weave them: X and Y of two
// channels side by side, the same band-pass, 66 frames a call. Counted as
// taps x outputs and as the fused multiply-adds computed (half of them).
void BM_FilterBank(benchmark::State& state, vz::FirPath path) {
    const KernelPath kernelPath(path);
    const int taps = 476, perCall = 66, rings = 4;
    std::vector<double> c(taps);
    for (int k = 0; k < taps / 2; ++k) {
        c[k] = 0.001 * std::sin(k * 0.1);
        c[taps - 1 - k] = -c[k];
    }
    const vz::FirKernel kernel = vz::FirKernel::Prepare(c.data(), taps);
    vz::FilterBank bank;
    bank.Reset(taps, 1, rings);
    std::vector<int16_t> out(perCall * rings);
    uint64_t frame = 0;
    for (auto _ : state) {
        double* in = bank.Input(rings, perCall);
        for (int j = 0; j < perCall * rings; ++j) in[j] = static_cast<double>((frame * rings + j) * 7919 % 2001) - 1000;
        bank.Run(kernel, frame, rings, perCall, out.data());
        frame += perCall;
        benchmark::DoNotOptimize(out.data());
    }
    const double outputs = static_cast<double>(state.iterations()) * perCall * rings;
    state.counters["multiply_adds_per_second"] = benchmark::Counter(outputs * taps, benchmark::Counter::kIsRate);
    state.counters["fused_multiply_adds_per_second"] =
        benchmark::Counter(outputs * (taps / 2), benchmark::Counter::kIsRate);
}

// The reference: sum a[i] x b[i] over 2 x 8 KiB, eight four-lane fused
// multiply-add chains, as fast as one core computes multiply-adds.
__attribute__((target("avx2,fma"), noinline)) double ReferenceLoop(const double* a, const double* b, int n) {
    __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    for (int i = 0; i + 32 <= n; i += 32) {
        s0 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i), s0);
        s1 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 4), _mm256_loadu_pd(b + i + 4), s1);
        s2 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 8), _mm256_loadu_pd(b + i + 8), s2);
        s3 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 12), _mm256_loadu_pd(b + i + 12), s3);
        s4 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 16), _mm256_loadu_pd(b + i + 16), s4);
        s5 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 20), _mm256_loadu_pd(b + i + 20), s5);
        s6 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 24), _mm256_loadu_pd(b + i + 24), s6);
        s7 = _mm256_fmadd_pd(_mm256_loadu_pd(a + i + 28), _mm256_loadu_pd(b + i + 28), s7);
    }
    const __m256d s = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3)),
                                    _mm256_add_pd(_mm256_add_pd(s4, s5), _mm256_add_pd(s6, s7)));
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, s);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

void BM_ReferenceMultiplyAdd(benchmark::State& state) {
    const int n = 1024;
    std::vector<double> a(n), b(n);
    for (int i = 0; i < n; ++i) {
        a[i] = std::sin(i * 0.01);
        b[i] = std::cos(i * 0.02);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(ReferenceLoop(a.data(), b.data(), n));
    }
    state.counters["multiply_adds_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
}

// A second reference, bound by arithmetic rather than by loads: one loaded
// operand per fused multiply-add, the other a broadcast coefficient, as a
// filter that keeps 32 outputs in registers would run.
__attribute__((target("avx2,fma"), noinline)) double ReferenceBroadcastLoop(const double* c, const double* x,
                                                                             int n) {
    __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    for (int k = 0; k < n; ++k) {
        const __m256d b = _mm256_broadcast_sd(c + k);
        const double* a = x + k;
        s0 = _mm256_fmadd_pd(b, _mm256_loadu_pd(a), s0);
        s1 = _mm256_fmadd_pd(b, _mm256_loadu_pd(a + 4), s1);
        s2 = _mm256_fmadd_pd(b, _mm256_loadu_pd(a + 8), s2);
        s3 = _mm256_fmadd_pd(b, _mm256_loadu_pd(a + 12), s3);
        s4 = _mm256_fmadd_pd(b, _mm256_loadu_pd(a + 16), s4);
        s5 = _mm256_fmadd_pd(b, _mm256_loadu_pd(a + 20), s5);
        s6 = _mm256_fmadd_pd(b, _mm256_loadu_pd(a + 24), s6);
        s7 = _mm256_fmadd_pd(b, _mm256_loadu_pd(a + 28), s7);
    }
    const __m256d s = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3)),
                                    _mm256_add_pd(_mm256_add_pd(s4, s5), _mm256_add_pd(s6, s7)));
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, s);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

void BM_ReferenceBroadcastMultiplyAdd(benchmark::State& state) {
    const int n = 476;
    std::vector<double> c(n), x(n + 32);
    for (int i = 0; i < n; ++i) c[i] = std::sin(i * 0.01);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::cos(i * 0.02);
    for (auto _ : state) {
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(ReferenceBroadcastLoop(c.data(), x.data(), n));
    }
    state.counters["multiply_adds_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n * 32, benchmark::Counter::kIsRate);
}

// The same with eight lanes (AVX-512), as the filter uses them where it can.
__attribute__((target("avx512f"), noinline)) double ReferenceBroadcastLoop8(const double* c, const double* x, int n) {
    __m512d s0 = _mm512_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    for (int k = 0; k < n; ++k) {
        const __m512d b = _mm512_set1_pd(c[k]);
        const double* a = x + k;
        s0 = _mm512_fmadd_pd(b, _mm512_loadu_pd(a), s0);
        s1 = _mm512_fmadd_pd(b, _mm512_loadu_pd(a + 8), s1);
        s2 = _mm512_fmadd_pd(b, _mm512_loadu_pd(a + 16), s2);
        s3 = _mm512_fmadd_pd(b, _mm512_loadu_pd(a + 24), s3);
        s4 = _mm512_fmadd_pd(b, _mm512_loadu_pd(a + 32), s4);
        s5 = _mm512_fmadd_pd(b, _mm512_loadu_pd(a + 40), s5);
        s6 = _mm512_fmadd_pd(b, _mm512_loadu_pd(a + 48), s6);
        s7 = _mm512_fmadd_pd(b, _mm512_loadu_pd(a + 56), s7);
    }
    const __m512d s = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(s0, s1), _mm512_add_pd(s2, s3)),
                                    _mm512_add_pd(_mm512_add_pd(s4, s5), _mm512_add_pd(s6, s7)));
    alignas(64) double lanes[8];
    _mm512_store_pd(lanes, s);
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

void BM_ReferenceBroadcastMultiplyAdd8(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx512f")) {
        state.SkipWithError("no AVX-512 on this processor");
        return;
    }
    const int n = 476;
    std::vector<double> c(n), x(n + 64);
    for (int i = 0; i < n; ++i) c[i] = std::sin(i * 0.01);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::cos(i * 0.02);
    for (auto _ : state) {
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(ReferenceBroadcastLoop8(c.data(), x.data(), n));
    }
    state.counters["multiply_adds_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n * 64, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ReferenceMultiplyAdd);
BENCHMARK(BM_ReferenceBroadcastMultiplyAdd);
BENCHMARK(BM_ReferenceBroadcastMultiplyAdd8);

}  // namespace

// The filter and the pipeline once for each vector kernel the processor
// runs (eight lanes where it has AVX-512, four lanes with AVX2 and FMA),
// named after it: BM_BlockProcessingDefaults/four_lanes is the pipeline
// with the AVX-512 kernel switched off. The plain kernel runs only where the
// processor has no vector kernel.
int main(int argc, char** argv) {
    const bool vectorKernel = vz::CurrentFirPath() != vz::FirPath::Plain;
    for (const vz::FirPath path : vz::kFirPaths) {
        if (!vz::FirPathAvailable(path) || (path == vz::FirPath::Plain && vectorKernel)) continue;
        const std::string name = vz::FirPathName(path);
        benchmark::RegisterBenchmark(("BM_FilterRing/" + name).c_str(), BM_FilterRing, path);
        benchmark::RegisterBenchmark(("BM_FilterBank/" + name).c_str(), BM_FilterBank, path);
        const struct {
            const char* name;
            Setup setup;
        } pipelines[] = {
            {"BM_BlockProcessingDefaults/", {{32, 16, 2}, 150, 3, false}},
            {"BM_BlockProcessing400kHzBandPass/", {{6, 3, 2}, 400, 1, true}},
            {"BM_BlockProcessingDefaults1msTicks/", {{32, 16, 2}, 150, 3, false, 1}},
            {"BM_BlockProcessing400kHzBandPass1msTicks/", {{6, 3, 2}, 400, 1, true, 1}},
        };
        for (const auto& p : pipelines) {
            const Setup setup = p.setup;
            benchmark::RegisterBenchmark((p.name + name).c_str(),
                                         [setup, path](benchmark::State& state) {
                                             const KernelPath kernelPath(path);
                                             ProcessSignal(state, setup);
                                         })
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
