#include "processing/blockprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/clock.h"
#include "processing/signalhelpers.h"

namespace vz {

namespace {

constexpr int kMaxChannels = 16;

// A delay in ms from the configuration, truncated to whole ms (negative as 0).
uint32_t DelayMs(double ms) {
    if (!(ms > 0)) return 0;
    if (ms >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(ms);
}

int16_t ClampTruncate(double v) {
    if (!(v > -32768.0)) return v != v ? 0 : -32768;
    if (v >= 32767.0) return 32767;
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

std::string WriteFailedMessage(const std::string& name) {
    return "Ошибка записи в файл " + name +
           ". Возможно, диск переполнен. Запись сигнала остановлена, записанные данные сохранены.";
}

}  // namespace

int16_t BlockTimeStamp(uint32_t tick, uint32_t startTick) {
    const uint32_t elapsed = tick - startTick;
    return static_cast<int16_t>(static_cast<int32_t>(elapsed % 65534u) - 32768);
}

void FrameAccumulator::Append(const int16_t* samples, uint32_t frames, int samplesPerFrame) {
    if (frames == 0 || samplesPerFrame <= 0) return;
    samples_.insert(samples_.end(), samples, samples + static_cast<size_t>(frames) * samplesPerFrame);
    frames_ += frames;
}

bool FrameAccumulator::Ready(int compressV) const {
    const uint32_t n = static_cast<uint32_t>(std::max(compressV, 1));
    return frames_ > 2u * n;
}

void BlockProcessor::ResetForStart(uint32_t tick) {
    std::fill(std::begin(sumX_), std::end(sumX_), 0);
    std::fill(std::begin(sumY_), std::end(sumY_), 0);
    std::fill(std::begin(recordA_), std::end(recordA_), Extremes{});
    std::fill(std::begin(recordB_), std::end(recordB_), Extremes{});
    averagingCounter_ = 1;
    framesInRecord_ = 0;
    averagedFrames_ = 0;
    valuesWritten = 0;
    recordingStartTick = tick;
    tubeEndTick_ = tick;
    autoSavePartStarted_ = false;
    autoSaveDisabled_ = false;
}

bool BlockProcessor::OpenAutoSavePart(AutoSaveSink& sink, bool automatic, bool firstPart) {
    if (firstPart) autoSavePartStarted_ = true;
    if (!sink.CreatePart(automatic, firstPart)) return false;
    recordsInPart_ = 1;
    return true;
}

bool BlockProcessor::FlushAutoSaveRecord(AutoSaveSink& sink, int mainChannels) {
    if (framesInRecord_ <= 0 || !sink.PartOpen()) return true;
    const int m = std::clamp(mainChannels, 0, kMaxChannels - 1);
    std::vector<int16_t> record;
    record.reserve(4 * m);
    for (int c = 0; c < m; ++c) {
        record.push_back(recordA_[c].x);
        record.push_back(recordA_[c].y);
    }
    for (int c = 0; c < m; ++c) {
        record.push_back(recordB_[c].x);
        record.push_back(recordB_[c].y);
    }
    framesInRecord_ = 0;
    return sink.WriteRecord(record.data(), record.size() * sizeof(int16_t));
}

void BlockProcessor::DisableAutoSave(BlockOutcome& outcome, const std::string& message) {
    autoSaveDisabled_ = true;
    if (!message.empty()) outcome.messages.push_back(message);
}

void BlockProcessor::GatherAutoSave(const int16_t* frame, int mainChannels, const AutoSaveSettings& autoSave,
                                    BlockTargets& targets, BlockOutcome& outcome) {
    auto follow = [](int16_t& a, int16_t& b, int16_t v) {
        if (a < b) {
            if (v < a) {
                a = b;
                b = v;
            } else if (v > b) {
                b = v;
            }
        } else {
            if (v > a) {
                a = b;
                b = v;
            } else if (v < b) {
                b = v;
            }
        }
    };
    for (int c = 0; c < mainChannels; ++c) {
        const int16_t x = frame[c * 3];
        const int16_t y = frame[c * 3 + 1];
        if (framesInRecord_ == 0) {
            recordA_[c] = recordB_[c] = Extremes{x, y};
        } else {
            follow(recordA_[c].x, recordB_[c].x, x);
            follow(recordA_[c].y, recordB_[c].y, y);
        }
    }
    ++framesInRecord_;
    if (framesInRecord_ < std::max(autoSave.AutoSaveCompression, 1)) return;
    AutoSaveSink* sink = targets.autoSave;
    if (sink && sink->PartOpen() && !FlushAutoSaveRecord(*sink, mainChannels)) {
        DisableAutoSave(outcome,
                        "Ошибка записи файла автосохранения. Возможно, диск переполнен. "
                        "Автосохранение этой записи остановлено.");
        return;
    }
    framesInRecord_ = 0;
    ++recordsInPart_;
    if (recordsInPart_ >= recordsPerPart && sink && sink->PartOpen()) {
        if (!OpenAutoSavePart(*sink, state.automatic, false)) DisableAutoSave(outcome, "");
    }
}

void BlockProcessor::ClearBlockTail(ProcessedBlock& block, int end) {
    if (lastBlockEnd_ > end) std::fill(block.values + end, block.values + lastBlockEnd_, int16_t{0});
    lastBlockEnd_ = end;
}

void BlockProcessor::Process(const SysConfiguration& cfg, const AutoSaveSettings& autoSave,
                             const ChannelLayout& layout, const int16_t* samples, uint32_t frames,
                             FilterState& filters, BlockTargets& targets, ProcessedBlock& block,
                             BlockOutcome& outcome) {
    // Only the frames of this call are valid; what an earlier call left
    // behind them is cleared at the end.
    block.count = 0;
    outcome = BlockOutcome{};

    const int C = std::clamp(layout.channels, 1, kMaxChannels);
    // The positions as the acquisition object lays them out: main channels
    // first; the additional channel last when the layout has one; spare
    // positions between (without one, up to the end).
    const bool A = layout.additional;
    const int M = std::clamp(layout.mainChannels, 0, A ? C - 1 : C);
    const int spareEnd = A ? C - 1 : C;
    const int nch = std::max(layout.boardSamples, 1);
    const int pairs = std::min(C, nch / 2);
    const int N = std::max(cfg.CompressV, 1);
    const int frameValues = 3 * C;

    if (!targets.tempFile || !targets.rawFile || !targets.autoFile) {
        ClearBlockTail(block, 0);
        return;
    }

    raw_.clear();
    filtered_.clear();
    const size_t expected = (static_cast<size_t>(frames) / N + 1) * frameValues;
    if (raw_.capacity() < expected) {
        raw_.reserve(expected);
        filtered_.reserve(expected);
    }

    const uint32_t t = GetTickCount();
    const int16_t ts = BlockTimeStamp(t, recordingStartTick);

    bool P = !state.automatic;
    if (state.automatic) {
        if (!state.recording) recordingStartTick = t;
        if (!state.tubeEnd) tubeEndTick_ = t;
        if (state.recording) {
            P = DelayMs(cfg.DopChan.DalayStart) < static_cast<uint32_t>(t - recordingStartTick);
            if (P && autoSave.AutoSaveUse && !autoSavePartStarted_ && !autoSaveDisabled_ && targets.autoSave) {
                // A part that cannot be created has shown its message; this
                // recording goes on without autosave.
                if (!OpenAutoSavePart(*targets.autoSave, true, true)) DisableAutoSave(outcome, "");
            }
        }
    }

    // Filters.
    const FilterDesign& fd = cfg.Filter;
    const int mainTaps = DesignTaps(fd.MainTaps), mainSlots = DesignSlots(fd.MainInterleave);
    const int dopTaps = DesignTaps(fd.DopTaps), dopSlots = DesignSlots(fd.DopInterleave);
    const bool mainOn = (fd.HighPassVkl || fd.LowPassVkl) && mainTaps > 0 && mainSlots > 0;
    const bool dopOn = fd.ZazorPassVkl && dopTaps > 0 && dopSlots > 0;
    if ((mainOn || dopOn) && !filters.Matches(fd)) filters.Alloc(fd);
    const FirKernel mainKernel = FirKernel::Prepare(fd.MainCoeffs, mainTaps);
    const FirKernel dopKernel = FirKernel::Prepare(fd.DopCoeffs, dopTaps);

    // Per-channel constants of this configuration.
    struct MainConst {
        double cx, cy, sx, sy, gain, cosPhi, sinPhi;
    };
    MainConst mc[kMaxChannels];
    const CalibrationEntry& common = cfg.Calibration[0][kCommonCalibrationEntry];
    for (int c = 0; c < M; ++c) {
        const CalibrationEntry& e = cfg.Calibration[0][c];
        const double phi = (static_cast<double>(common.sdvig) + e.sdvig) * std::numbers::pi / 180.0;
        mc[c] = {cfg.Centre[c].x * kCountsPerMillivolt, cfg.Centre[c].y * kCountsPerMillivolt,
                 cfg.Smesh[c].x * kCountsPerMillivolt,  cfg.Smesh[c].y * kCountsPerMillivolt,
                 (common.koef / 1000.0) * (e.koef / 1000.0), std::cos(phi), std::sin(phi)};
    }
    const double dopCx = cfg.DopChan.DopCentreX / 1000.0 * kCountsPerVolt;
    const double dopCy = cfg.DopChan.DopCentreY / 1000.0 * kCountsPerVolt;
    const double dopPhi = cfg.DopChan.DopSdvig * std::numbers::pi / 180.0;
    const double dopCos = std::cos(dopPhi), dopSin = std::sin(dopPhi);
    const double dopGain = cfg.DopChan.DopKoef / 1000.0;
    const bool gapCorrection = cfg.DopChan.DopVklKorr != 0;
    const bool detect = fd.DetectVkl != 0;
    const uint32_t stopDelay = DelayMs(cfg.DopChan.DelayStop);

    int blockIndex = 0;
    bool stopRequest = false;
    int16_t outMain[kMaxChannels * 3];

    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t* f = samples + static_cast<size_t>(i) * nch;
        for (int k = 0; k < pairs; ++k) {
            sumX_[k] += f[2 * k];
            sumY_[k] += f[2 * k + 1];
        }
        if (averagingCounter_ % N != 0) {
            ++averagingCounter_;
            continue;
        }
        const int mainSlot = mainSlots > 0 ? static_cast<int>(averagedFrames_ % mainSlots) : 0;
        const int dopSlot = dopSlots > 0 ? static_cast<int>(averagedFrames_ % dopSlots) : 0;

        // The additional channel first: its gap gives the gain correction of
        // the main channels of the same frame.
        int addX = A ? sumX_[M] / N : 0, addY = A ? sumY_[M] / N : 0;
        const int rawAddX = addX, rawAddY = addY;
        if (A && dopOn) {
            DelayLine* lx = filters.Line(FilterState::kAdditionalRingX, dopSlot);
            DelayLine* ly = filters.Line(FilterState::kAdditionalRingY, dopSlot);
            addX = lx ? lx->Step(addX, dopKernel) : 0;
            addY = ly ? ly->Step(addY, dopKernel) : 0;
        }
        const int filtAddX = addX, filtAddY = addY;
        if (A) {
            const double x = std::trunc(addX + dopCx), y = std::trunc(addY - dopCy);
            addX = ClampTruncate(std::trunc((x * dopCos + y * dopSin) * dopGain));
            addY = ClampTruncate(std::trunc((-x * dopSin + y * dopCos) * dopGain));
        }
        const double k = A && gapCorrection ? GapCorrection(addY, cfg) / 1000.0 : 1.0;

        const bool fits = blockIndex + frameValues <= kBlockValues;
        for (int c = 0; c < M; ++c) {
            int X = sumX_[c] / N, Y = sumY_[c] / N;
            if (P) {
                raw_.push_back(static_cast<int16_t>(X));
                raw_.push_back(static_cast<int16_t>(Y));
                raw_.push_back(ts);
            }
            if (mainOn) {
                DelayLine* lx = filters.Line(2 * c, mainSlot);
                DelayLine* ly = filters.Line(2 * c + 1, mainSlot);
                X = lx ? lx->Step(X, mainKernel) : 0;
                Y = ly ? ly->Step(Y, mainKernel) : 0;
            }
            if (!P) continue;
            filtered_.push_back(static_cast<int16_t>(X));
            filtered_.push_back(static_cast<int16_t>(Y));
            filtered_.push_back(ts);
            const MainConst& m = mc[c];
            const double g = std::clamp(m.gain * k, 0.01, 30.0);
            const double x = std::trunc(X + m.cx), y = std::trunc(Y - m.cy);
            double dX = (x * m.cosPhi + y * m.sinPhi) * g + m.sx;
            double dY = (-x * m.sinPhi + y * m.cosPhi) * g - m.sy;
            if (detect) {
                dX = std::fabs(std::trunc(dX));
                dY = -std::fabs(std::trunc(dY));
            }
            outMain[c * 3] = ClampTruncate(dX);
            outMain[c * 3 + 1] = ClampTruncate(dY);
            outMain[c * 3 + 2] = ts;
        }
        if (P) {
            for (int c = M; c < spareEnd; ++c) {
                for (std::vector<int16_t>* buffer : {&raw_, &filtered_}) {
                    buffer->push_back(0);
                    buffer->push_back(0);
                    buffer->push_back(ts);
                }
            }
            if (A) {
                raw_.push_back(static_cast<int16_t>(rawAddX));
                raw_.push_back(static_cast<int16_t>(rawAddY));
                raw_.push_back(ts);
                filtered_.push_back(static_cast<int16_t>(filtAddX));
                filtered_.push_back(static_cast<int16_t>(filtAddY));
                filtered_.push_back(ts);
            }
            if (fits) {
                int16_t* out = block.values + blockIndex;
                std::memcpy(out, outMain, sizeof(int16_t) * 3 * M);
                for (int c = M; c < spareEnd; ++c) {
                    out[c * 3] = 0;
                    out[c * 3 + 1] = 0;
                    out[c * 3 + 2] = ts;
                }
                if (A) {
                    out[(C - 1) * 3] = static_cast<int16_t>(addX);
                    out[(C - 1) * 3 + 1] = static_cast<int16_t>(addY);
                    out[(C - 1) * 3 + 2] = ts;
                }
                blockIndex += frameValues;
                ++block.count;
            }
        }

        // Gap and tube: only an additional channel measures the gap; without
        // one the tube counts as present.
        const double gap = std::abs(addY) * 4 / kCountsPerVolt;
        if (A) {
            outcome.gapMeasured = true;
            outcome.gap = gap;
        }
        tubePresent_ = !A || cfg.DopChan.NomZazor < gap * 1000;
        if (state.automatic && !state.recording && tubePresent_) {
            state.recording = true;
            outcome.automaticStart = true;
        }
        if (state.automatic && state.recording && valuesWritten / (3u * C) > 1000 && !tubePresent_)
            state.tubeEnd = true;
        if (state.running && state.automatic && state.tubeEnd) {
            if (static_cast<uint32_t>(GetTickCount() - tubeEndTick_) > stopDelay) {
                stopRequest = true;
                state.tubeEnd = false;
            }
        }

        std::fill(std::begin(sumX_), std::end(sumX_), 0);
        std::fill(std::begin(sumY_), std::end(sumY_), 0);
        averagingCounter_ = 1;
        ++averagedFrames_;

        if (autoSave.AutoSaveUse && state.recording && P && !autoSaveDisabled_)
            GatherAutoSave(outMain, M, autoSave, targets, outcome);
    }

    ClearBlockTail(block, blockIndex);

    // The recording files.
    auto failed = [&](const std::string& name) {
        outcome.writeFailed = true;
        outcome.messages.push_back(WriteFailedMessage(name));
        stopRequest = true;
    };
    if (state.recording) {
        const size_t bytes = filtered_.size() * sizeof(int16_t);
        if (!targets.tempFile->Write(filtered_.data(), bytes)) {
            failed(targets.tempName);
        } else {
            valuesWritten += filtered_.size();
            if (!targets.rawFile->Write(raw_.data(), raw_.size() * sizeof(int16_t)))
                failed(targets.rawName);
            else if (!targets.autoFile->Write(block.values, static_cast<size_t>(block.count) * frameValues * 2))
                failed(targets.autoName);
        }
    }

    // Size limits.
    if (!outcome.writeFailed) {
        if (!state.endless) {
            if (targets.tempFile->Length() >= limits_.stopLength) stopRequest = true;
        } else {
            const uint64_t p = targets.tempFile->Position();
            if (p >= limits_.wrapPosition && state.recording) {
                const bool ok = targets.tempFile->SetLength(p) && targets.tempFile->Seek(kRecordingHeaderBytes) &&
                                targets.rawFile->SetLength(p) && targets.rawFile->Seek(kRecordingHeaderBytes) &&
                                targets.autoFile->Seek(kRecordingHeaderBytes);
                if (!ok) failed(targets.tempName);
            }
            const uint64_t unit = std::max<uint64_t>(limits_.markUnit, 1);
            if (p / unit >= static_cast<uint64_t>(clearingMark_)) {
                outcome.clearPlane1 = true;
                clearingMark_ += 2;
                if (clearingMark_ > 10) clearingMark_ = 2;
            }
        }
    }

    if (stopRequest) {
        state.recording = false;
        state.tubeEnd = false;
        outcome.stopRequested = true;
    }
}

}  // namespace vz
