// Runs block processing over a deterministic board signal for the python
// recomputation:
//   blockprocessing_tool SCENARIO OUTDIR
// SCENARIO "default": averaging 3, main low-pass and additional low-pass at
// their default cut-offs; "interleave": averaging 1 and a main low-pass so
// low that its filter runs on interleaved delay lines; "bandpass": 400 kHz,
// 6 samples a frame, averaging 1 and the band-pass main filter. These feed
// a synthetic signal straight into the block processor.
// "board-ramp" and "board-eddy": the settings of "default" on the simulated
// board in deterministic mode (its ramp or its eddy-current signal), run as
// Start, ticks of uneven size and Stop do it: board set-up, ring reading,
// the recording files made, every tick read and processed, the files
// finished; the recordings are then read back from disk. VERLUNRZ_HOME must
// name a scratch folder (the recording files go there).
// Writes into OUTDIR: board.bin (the board frames block processing saw, as
// read from the ring), the three recording files' frames (temp.bin,
// raw.bin, auto.bin), main.coef and dop.coef (float64) and params.txt
// ("key value" lines; the board scenarios add the board's counts).
// VZ_FIR_KERNEL names the filter kernel to run (eight_lanes, four_lanes,
// plain); one the processor lacks ends the tool with 77 and nothing written.
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "acquisition/vxdtest.h"
#include "processing/filterstate.h"
#include "board/lcompsim.h"
#include "board/ldevice.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "processing/blockprocessor.h"
#include "processing/filterdesign.h"
#include "processing/liveacquisition.h"
#include "tests/acquisition/fakehost.h"

namespace {

void WriteFile(const std::filesystem::path& path, const void* data, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

void WriteFrames(const std::filesystem::path& path, vz::MemoryRecordingFile& f) {
    WriteFile(path, f.Bytes().data() + vz::kRecordingHeaderBytes, f.Bytes().size() - vz::kRecordingHeaderBytes);
}

void WriteParams(std::ofstream& p, const SysConfiguration& cfg, const vz::ChannelLayout& layout, int n) {
    const FilterDesign& fd = cfg.Filter;
    p << "boardSamples " << layout.boardSamples << "\nchannels " << layout.channels
      << "\nmain " << layout.mainChannels << "\nN " << n << "\nmainTaps " << fd.MainTaps << "\nmainD "
      << fd.MainInterleave << "\ndopTaps " << fd.DopTaps << "\ndopD " << fd.DopInterleave << "\n";
    for (int c = 0; c < layout.mainChannels; ++c) {
        p << "centre" << c << " " << cfg.Centre[c].x << " " << cfg.Centre[c].y << "\n";
        p << "smesh" << c << " " << cfg.Smesh[c].x << " " << cfg.Smesh[c].y << "\n";
        p << "koef" << c << " " << cfg.Calibration[0][c].koef << "\nsdvig" << c << " "
          << cfg.Calibration[0][c].sdvig << "\n";
    }
    p << "commonKoef " << cfg.Calibration[0][15].koef << "\ncommonSdvig " << cfg.Calibration[0][15].sdvig
      << "\ndopKoef " << cfg.DopChan.DopKoef << "\ndopSdvig " << cfg.DopChan.DopSdvig << "\ndopCentre "
      << cfg.DopChan.DopCentreX << " " << cfg.DopChan.DopCentreY << "\n";
}

std::vector<char> FileFrameBytes(const char* windowsName, uint64_t& length) {
    std::ifstream in(vz::MapPath(windowsName), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    length = bytes.size();
    if (bytes.size() < vz::kRecordingHeaderBytes) return {};
    return {bytes.begin() + static_cast<std::ptrdiff_t>(vz::kRecordingHeaderBytes), bytes.end()};
}

struct BoardRun {
    std::vector<int16_t> board;  // the frames read from the ring, in order
    uint64_t firstSample = 0;    // absolute sample index of the first frame read
    uint64_t samplesWritten = 0; // what the board wrote from Start to Stop
    int ticks = 0;
};

// Start, ticks and Stop on the simulated board, as the main frame runs them.
int RunOnBoard(const char* signal, const SysConfiguration& cfg, vz::ChannelLayout& layout, BoardRun& run) {
    void* lib = ::dlopen((vz::ProgramDir() / lcomp::kLibraryFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    auto simulator = lib ? reinterpret_cast<lcomp::SimulatorFn>(::dlsym(lib, lcomp::kSimulatorName)) : nullptr;
    lcomp::ISimulator* sim = simulator ? simulator() : nullptr;
    if (!sim) {
        std::fprintf(stderr, "the simulated board library is missing\n");
        return 4;
    }
    sim->Reset();
    if (!sim->Configure("deterministic", "1") || !sim->Configure("signal", signal) ||
        !sim->Configure("seed", "4242") || !sim->Configure("defects_per_tube", "10") ||
        !sim->Configure("tube_s", "1") || !sim->Configure("gap_s", "0.5")) {
        std::fprintf(stderr, "the simulated board refused its settings\n");
        return 4;
    }
    vz::FakeClock clock(70000);
    FakeHost host;
    host.boardSetUp = true;
    CAcquisition acq(&host);
    acq.SetBoardLibraryPath(vz::ProgramDir() / lcomp::kLibraryFileName);
    if (!acq.InitBoard(host.hardware)) return 5;
    layout = vz::LiveAcquisition::CurrentLayout();

    vz::LiveAcquisition live(&acq);
    live.services.getSysConfig = [&cfg]() -> const SysConfiguration& { return cfg; };
    live.services.hardwareRecord = [&host] { return host.hardware; };
    AutoSaveSettings autoSaveOff;
    autoSaveOff.AutoSaveUse = 0;
    live.services.autoSaveSettings = [&autoSaveOff]() -> const AutoSaveSettings& { return autoSaveOff; };
    live.services.portionSeconds = [] { return 120; };

    // Start: the board runs, ring reading begins at its newest frame, the
    // recording files are made.
    acq.StartBoard();
    acq.BeginRingReading();
    run.firstSample = acq.LastReadAbsolute();
    const uint64_t writtenAtStart = sim->SamplesWritten();
    vz::AcquisitionState& state = live.processor.state;
    state.running = state.recording = state.tubeEnd = true;
    if (live.BeginRecording(false, vz::GetTickCount()) != vz::LiveAcquisition::StartResult::Started) return 6;

    // Ticks of 0 to 10 frames (a 1 ms timer at 150 kHz brings about 5), one
    // of 60 now and then (a late tick), and one of 3 x N at the end so that
    // the last frames are processed too.
    const int N = std::max(cfg.CompressV, 1);
    const int frames = 24000;
    int done = 0;
    auto tick = [&](int count) {
        sim->Advance(static_cast<uint64_t>(count) * layout.boardSamples);
        clock.Advance(1);
        vz::BlockOutcome outcome;
        live.Tick(false, outcome);
        const DataPacket& packet = acq.Packet();
        run.board.insert(run.board.end(), packet.samples,
                         packet.samples + static_cast<size_t>(packet.count) * layout.boardSamples);
        ++run.ticks;
        if (outcome.stopRequested) std::fprintf(stderr, "block processing asked for a stop\n");
    };
    uint32_t seed = 99;
    while (done < frames) {
        seed = seed * 1664525u + 1013904223u;
        int count = static_cast<int>((seed >> 16) % 11);
        if ((seed >> 8) % 97 == 0) count = 60;
        count = std::min(count, frames - done);
        tick(count);
        done += count;
    }
    tick(3 * N);
    run.samplesWritten = sim->SamplesWritten() - writtenAtStart;
    // Stop.
    state.running = state.recording = state.tubeEnd = false;
    if (!live.FinishRecording(nullptr)) return 7;
    acq.StopBoard();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s default|interleave|bandpass|board-ramp|board-eddy OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string scenario = argv[1];
    const std::filesystem::path dir = argv[2];
    if (const char* kernel = std::getenv("VZ_FIR_KERNEL")) {
        bool known = false;
        for (const vz::FirPath path : vz::kFirPaths) {
            if (std::string(kernel) != vz::FirPathName(path)) continue;
            known = true;
            if (!vz::FirPathAvailable(path)) return 77;
            vz::SetFirPath(path);
        }
        if (!known) {
            std::fprintf(stderr, "unknown kernel %s\n", kernel);
            return 2;
        }
    }
    std::filesystem::create_directories(dir);
    vz::SetMessageHandler([](std::string_view text, vz::MsgIcon, vz::MsgButtons) {
        std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
        return vz::MsgAnswer::Ok;
    });

    vz::ChannelLayout layout{32, 16, 2};
    int rate = 150, n = 3;
    SysConfiguration cfg{};
    FilterDesign& fd = cfg.Filter;
    fd.LowPassVkl = 1;
    fd.LowFPassV = 180;
    fd.ZazorPassVkl = 1;
    fd.ZazorPassV = 15;
    if (scenario == "interleave") {
        n = 1;
        fd.LowFPassV = 12;
    } else if (scenario == "bandpass") {
        layout = {6, 3, 2};
        rate = 400;
        n = 1;
        fd.HighPassVkl = 1;
        fd.HighFPassV = 1000;
        fd.LowFPassV = 20000;
        fd.ZazorPassV = 200;
    } else if (scenario != "default" && scenario != "board-ramp" && scenario != "board-eddy") {
        std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
        return 2;
    }
    cfg.CompressV = n;
    vz::FilterDesignInputs inputs;
    inputs.dataChannels = layout.channels;
    inputs.rateKhz = rate;
    inputs.compress = n;
    vz::DesignFilters(fd, &inputs);
    if (fd.MainTaps <= 0 || fd.DopTaps <= 0) {
        std::fprintf(stderr, "filter design failed\n");
        return 3;
    }
    for (auto& e : cfg.Calibration[0]) e = {0, 0, 1000, 0};
    cfg.Calibration[0][15] = {0, 0, 1500, 20};
    cfg.Calibration[0][0] = {0, 0, 1200, 15};
    cfg.Calibration[0][1] = {0, 0, 700, -40};
    cfg.Centre[0] = {12, -7};
    cfg.Centre[1] = {-3, 25};
    cfg.Smesh[0] = {5, 9};
    cfg.Smesh[1] = {-11, 2};
    cfg.DopChan.DopKoef = 1300;
    cfg.DopChan.DopSdvig = 30;
    cfg.DopChan.DopCentreX = 40;
    cfg.DopChan.DopCentreY = -20;
    cfg.DopChan.NomZazor = 4000;

    if (scenario.rfind("board-", 0) == 0) {
        BoardRun run;
        if (int rc = RunOnBoard(scenario == "board-ramp" ? "ramp" : "eddy", cfg, layout, run)) return rc;
        WriteFile(dir / "board.bin", run.board.data(), run.board.size() * 2);
        std::ofstream p(dir / "params.txt");
        for (const auto& [key, name] : {std::pair{"temp", "c:\\verluntemp.tmp"},
                                        std::pair{"raw", CAcquisition::kDataVrnName},
                                        std::pair{"auto", CAcquisition::kAutoDataName}}) {
            uint64_t length = 0;
            const std::vector<char> bytes = FileFrameBytes(name, length);
            WriteFile(dir / (std::string(key) + ".bin"), bytes.data(), bytes.size());
            p << key << "Length " << length << "\n";
        }
        p << "firstSample " << run.firstSample << "\nsamplesWritten " << run.samplesWritten << "\nticks "
          << run.ticks << "\nheaderBytes " << vz::kRecordingHeaderBytes << "\n";
        WriteParams(p, cfg, layout, n);
        WriteFile(dir / "main.coef", fd.MainCoeffs, sizeof(double) * fd.MainTaps);
        WriteFile(dir / "dop.coef", fd.DopCoeffs, sizeof(double) * fd.DopTaps);
        return 0;
    }

    // The board signal: per pair a slow sine, a faster one and noise; the
    // additional pair a tube-like step.
    vz::FakeClock clock(50000);
    const int frames = scenario == "bandpass" ? 60000 : 30000;
    std::vector<int16_t> board(static_cast<size_t>(frames) * layout.boardSamples);
    uint32_t seed = 12345;
    auto noise = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 16) % 401) - 200;
    };
    for (int f = 0; f < frames; ++f) {
        for (int s = 0; s < layout.boardSamples; ++s) {
            const int pair = s / 2;
            double v = 3000 * std::sin(f * 0.0021 * (pair + 1) + s) + 900 * std::sin(f * 0.31 + pair);
            if (pair == layout.mainChannels) v = (f / 4000) % 2 ? 9000 : 500;
            board[static_cast<size_t>(f) * layout.boardSamples + s] = static_cast<int16_t>(v + noise());
        }
    }

    vz::BlockProcessor processor;
    processor.state.running = processor.state.recording = true;
    processor.ResetForStart(vz::GetTickCount());
    vz::FilterState filters;
    filters.Alloc(fd);
    vz::MemoryRecordingFile temp, raw, autoData;
    std::vector<uint8_t> header(vz::kRecordingHeaderBytes, 0);
    for (auto* f : {&temp, &raw, &autoData}) f->Write(header.data(), header.size());
    vz::BlockTargets targets;
    targets.tempFile = &temp;
    targets.rawFile = &raw;
    targets.autoFile = &autoData;
    AutoSaveSettings autoSave;
    autoSave.AutoSaveUse = 0;
    vz::FrameAccumulator pending;
    static ProcessedBlock block;
    vz::BlockOutcome outcome;
    // Ticks of uneven size, as a 1 ms timer delivers them.
    int done = 0, tick = 0;
    while (done < frames) {
        const int count = std::min(frames - done, 1 + (tick * 7) % 9);
        pending.Append(board.data() + static_cast<size_t>(done) * layout.boardSamples, count, layout.boardSamples);
        done += count;
        ++tick;
        clock.Advance(1);
        if (!pending.Ready(n)) continue;
        processor.Process(cfg, autoSave, layout, pending.Samples(), pending.Frames(), filters, targets, block,
                          outcome);
        pending.Clear();
    }

    WriteFile(dir / "board.bin", board.data(), board.size() * 2);
    WriteFrames(dir / "temp.bin", temp);
    WriteFrames(dir / "raw.bin", raw);
    WriteFrames(dir / "auto.bin", autoData);
    WriteFile(dir / "main.coef", fd.MainCoeffs, sizeof(double) * fd.MainTaps);
    WriteFile(dir / "dop.coef", fd.DopCoeffs, sizeof(double) * fd.DopTaps);
    std::ofstream p(dir / "params.txt");
    p << "frames " << frames << "\n";
    WriteParams(p, cfg, layout, n);
    return 0;
}
