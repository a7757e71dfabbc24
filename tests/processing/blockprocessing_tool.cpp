// Runs block processing over a deterministic board signal for the python
// recomputation:
//   blockprocessing_tool SCENARIO OUTDIR
// SCENARIO "default": averaging 3, main low-pass and additional low-pass at
// their default cut-offs; "interleave": averaging 1 and a main low-pass so
// low that its filter runs on interleaved delay lines; "bandpass": 400 kHz,
// 6 samples a frame, averaging 1 and the band-pass main filter.
// Writes into OUTDIR: board.bin (the board frames), the three recording
// files' frames (temp.bin, raw.bin, auto.bin), main.coef and dop.coef
// (float64) and params.txt ("key value" lines).
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/message.h"
#include "processing/blockprocessor.h"
#include "processing/filterdesign.h"

namespace {

void WriteFile(const std::filesystem::path& path, const void* data, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

void WriteFrames(const std::filesystem::path& path, vz::MemoryRecordingFile& f) {
    WriteFile(path, f.Bytes().data() + vz::kRecordingHeaderBytes, f.Bytes().size() - vz::kRecordingHeaderBytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s default|interleave|bandpass OUTDIR\n", argv[0]);
        return 2;
    }
    const std::string scenario = argv[1];
    const std::filesystem::path dir = argv[2];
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
    } else if (scenario != "default") {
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
    p << "frames " << frames << "\nboardSamples " << layout.boardSamples << "\nchannels " << layout.channels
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
    return 0;
}
