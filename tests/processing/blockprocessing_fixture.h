// Shared set-up of the block-processing tests: a neutral configuration
// (gain 1, phase 0, no centring, filters off), board frames built from
// per-channel values, and recording files in memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "processing/blockprocessor.h"
#include "processing/recordingio.h"
#include "settings/hardwarerecord.h"
#include "settings/sysconfiguration.h"

namespace vz::test {

inline SysConfiguration NeutralConfig(int compressV = 1) {
    SysConfiguration cfg{};
    cfg.CompressV = compressV;
    for (auto& e : cfg.Calibration[0]) e = {0, 0, 1000, 0};
    cfg.DopChan.DopKoef = 1000;
    cfg.DopChan.NomZazor = 4000;
    cfg.DopChan.ParamKorr1 = 500;
    cfg.DopChan.ParamKorr2 = 4000;
    cfg.DopChan.DalayStart = 500;
    cfg.DopChan.DelayStop = 500;
    return cfg;
}

inline AutoSaveSettings NoAutoSave() {
    AutoSaveSettings a;
    a.AutoSaveUse = 0;
    return a;
}

// A board frame of `layout.boardSamples` samples; pair k gets (x[k], y[k]).
struct FrameBuilder {
    explicit FrameBuilder(const ChannelLayout& l) : layout(l) {}
    ChannelLayout layout;
    std::vector<int16_t> samples;
    uint32_t frames = 0;
    void Add(const std::vector<int16_t>& xy) {  // x0, y0, x1, y1, ...
        const size_t base = samples.size();
        samples.resize(base + layout.boardSamples, 0);
        for (size_t i = 0; i < xy.size() && i < static_cast<size_t>(layout.boardSamples); ++i)
            samples[base + i] = xy[i];
        ++frames;
    }
    void Clear() {
        samples.clear();
        frames = 0;
    }
};

// An autosave part kept in memory: records appended, parts counted.
struct MemoryAutoSave : AutoSaveSink {
    struct Part {
        bool automatic;
        bool firstPart;
        std::vector<int16_t> values;
    };
    std::vector<Part> parts;
    bool open = false;
    bool failCreate = false;
    bool PartOpen() override { return open; }
    bool CreatePart(bool automatic, bool firstPart) override {
        open = false;
        if (failCreate) return false;
        parts.push_back({automatic, firstPart, {}});
        open = true;
        return true;
    }
    bool WriteRecord(const void* data, size_t bytes) override {
        if (!open) return false;
        const auto* v = static_cast<const int16_t*>(data);
        parts.back().values.insert(parts.back().values.end(), v, v + bytes / 2);
        return true;
    }
};

// The three recording files in memory, each with a header's worth of bytes.
struct MemoryRecording {
    MemoryRecordingFile temp, raw, autoData;
    MemoryAutoSave autoSave;
    BlockTargets targets;
    MemoryRecording() {
        for (MemoryRecordingFile* f : {&temp, &raw, &autoData}) {
            std::vector<uint8_t> header(kRecordingHeaderBytes, 0);
            f->Write(header.data(), header.size());
        }
        targets.tempFile = &temp;
        targets.rawFile = &raw;
        targets.autoFile = &autoData;
        targets.autoSave = &autoSave;
    }
    static std::vector<int16_t> Frames(MemoryRecordingFile& f) {
        std::vector<int16_t> v((f.Bytes().size() - kRecordingHeaderBytes) / 2);
        if (!v.empty()) std::memcpy(v.data(), f.Bytes().data() + kRecordingHeaderBytes, v.size() * 2);
        return v;
    }
};

}  // namespace vz::test
