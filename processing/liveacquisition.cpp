/*
 * Carries one recording from start to stop on the files of an acquisition object. PrepareRecording
 * makes the new files beside the old ones and CommitRecording swaps them in and resets the
 * processing state. Tick then moves frames from reader_ through pending into processor, and
 * FinishRecording reorders, writes headers and closes. The steps share acq_, prepared_ and the
 * autosave flags, so a commit succeeds only after a successful prepare.
 */
#include "processing/liveacquisition.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/message.h"
#include "platform/paths.h"
#include "processing/signalhelpers.h"

namespace vz {

// The tests run left to right, so a missing acquisition object or results file counts as no open
// part and is not dereferenced.
bool AcquisitionAutoSave::PartOpen() { return acq_ && acq_->m_pResultsFile && acq_->m_pResultsFile->IsOpen(); }

bool AcquisitionAutoSave::CreatePart(bool automatic, bool firstPart) {
    return acq_ && acq_->CreateResultsFile(automatic, firstPart);
}

bool AcquisitionAutoSave::WriteRecord(const void* data, size_t bytes) {
    return PartOpen() && acq_->m_pResultsFile->Write(data, bytes);
}

LiveAcquisition::LiveAcquisition(CAcquisition* acquisition) { SetAcquisition(acquisition); }

// Binding the same object again returns early and leaves a running reader alone. The reader is
// unbound before the mutex is taken, because its ring reads use that mutex too.
void LiveAcquisition::SetAcquisition(CAcquisition* acquisition) {
    if (acquisition == acq_) return;
    reader_.Bind(nullptr, nullptr);  // its thread reads the object no more
    std::lock_guard lock(deviceMutex_);
    acq_ = acquisition;
    autoSave_.Bind(acquisition);
}

// The lock comes before the test of acq_, so SetAcquisition cannot swap the object between the
// test and the call.
bool LiveAcquisition::WriteDigitalOutput(uint16_t word) {
    std::lock_guard lock(deviceMutex_);
    return acq_ && acq_->WriteDigitalOutput(word);
}

ChannelLayout LiveAcquisition::CurrentLayout() {
    const FrameLayout frame = CAcquisition::GetFrameLayout();
    ChannelLayout layout;
    layout.boardSamples = frame.boardSamples;
    layout.channels = frame.channels;
    layout.mainChannels = frame.mainChannels;
    layout.additional = frame.additional;
    return layout;
}

// The fallback is static because a reference is returned. It is zeroed except for CompressV, which
// is 1.
const SysConfiguration& LiveAcquisition::Config() {
    if (services.getSysConfig) return services.getSysConfig();
    static const SysConfiguration kNone = [] {
        SysConfiguration cfg{};
        cfg.CompressV = 1;
        return cfg;
    }();
    return kNone;
}

// Binds the wrappers afresh at each call, since CommitRecording replaces the file objects behind
// them. A file that is not usable becomes a null pointer, which FinishRecording tests before
// reordering. The result refers to members and changes with the next call.
BlockTargets& LiveAcquisition::Targets() {
    // Kept from call to call: the names are copied only when they change.
    BlockTargets& t = targets_;
    temp_.Bind(acq_ ? acq_->m_pTempFile.get() : nullptr);
    raw_.Bind(acq_ ? acq_->m_pDataVrnFile.get() : nullptr);
    auto_.Bind(acq_ ? acq_->m_pAutoDataFile.get() : nullptr);
    t.tempFile = temp_.Usable() ? &temp_ : nullptr;
    t.rawFile = raw_.Usable() ? &raw_ : nullptr;
    t.autoFile = auto_.Usable() ? &auto_ : nullptr;
    t.autoSave = &autoSave_;
    if (acq_ && t.tempName != acq_->m_TempFileName) t.tempName = acq_->m_TempFileName;
    return t;
}

namespace {

// Without a settings service autosave counts as off. The result is a copy, so a step works with
// the same settings throughout.
AutoSaveSettings AutoSaveOf(const LiveServices& s) {
    if (s.autoSaveSettings) return s.autoSaveSettings();
    AutoSaveSettings off;
    off.AutoSaveUse = 0;
    return off;
}

// The error code form of remove is used, so a file that is missing or cannot be deleted raises no
// exception.
void RemoveFile(const std::string& windowsName) {
    std::error_code ec;
    std::filesystem::remove(MapPath(windowsName), ec);
}

constexpr const char* kNoAutoSaveDir =
    "Не задан \"Каталог сохранения\" автосохранения (страница \"Автосохранение\" аппаратных настроек). "
    "Эта запись идёт без автосохранения.";

}  // namespace

// A name of spaces and tabs alone counts as missing, and so does having no acquisition object or
// no host.
bool LiveAcquisition::AutoSaveDirMissing() const {
    const std::string dir = acq_ && acq_->Host() ? acq_->Host()->GetAutoSaveDir() : std::string();
    return dir.find_first_not_of(" \t") == std::string::npos;
}

// Discards whatever an earlier call prepared before filling the slots again. The acquisition's
// three recording file objects are not touched here, so the previous recording stays usable if a
// step fails.
LiveAcquisition::StartResult LiveAcquisition::PrepareRecording(bool automatic) {
    AbandonRecording();
    if (!acq_ || acq_->m_TempFileName.empty()) return StartResult::FileFailed;
    const AutoSaveSettings autoSave = AutoSaveOf(services);
    // Kept before a part is opened, so that AbandonRecording can put both names back.
    keptPartName_ = acq_->m_PartName;
    keptSeriesName_ = acq_->m_SeriesName;
    autoSaveOff_ = false;
    if (autoSave.AutoSaveUse && AutoSaveDirMissing()) {
        // Without a folder the parts would have nowhere to go.
        ShowMessage(kNoAutoSaveDir, MsgIcon::Exclamation);
        // The recording still starts: the flag skips the part below and makes CommitRecording turn
        // autosave off in the processor.
        autoSaveOff_ = true;
    }

    // The autosave part of a recording started by hand comes first: a
    // directory that fails costs nothing.
    if (autoSave.AutoSaveUse && !automatic && !autoSaveOff_) {
        if (!processor.OpenAutoSavePart(autoSave_, false, true)) {
            AbandonRecording();
            return StartResult::AutoSavePartFailed;
        }
        // Set only after the part was opened, so AbandonRecording closes and deletes a results
        // file only when there is one from this start.
        partPrepared_ = true;
    }
    // Each new file is made whole beside the one it replaces.
    const std::string names[3] = {acq_->m_TempFileName, CAcquisition::kDataVrnName, CAcquisition::kAutoDataName};
    for (int i = 0; i < 3; ++i) {
        PreparedFile& p = prepared_[i];
        p.target = MapPathForWriting(names[i]);
        p.file = std::make_unique<BinaryFile>();
        // A file can take the place of a file only (a folder in its place
        // stays); a link in its place is replaced, never written through.
        std::error_code ec;
        // symlink_status looks at the link itself, so a link that points to a folder still counts
        // as a link and can be replaced.
        const auto status = std::filesystem::symlink_status(p.target, ec);
        const bool replaceable = !std::filesystem::exists(status) || std::filesystem::is_regular_file(status) ||
                                 std::filesystem::is_symlink(status);
        const bool made = replaceable && p.file->OpenTemporaryBeside(p.target);
        // The path is noted only for a file that was made, so cleanup deletes nothing else. The
        // header is written while the file is still a temporary, so a failed write shows up before
        // the old recording is replaced.
        if (made) p.path = p.file->Path();
        if (!made || !acq_->WriteVrnHeader(1, p.file.get())) {
            AbandonRecording();
            return StartResult::FileFailed;
        }
    }
    return StartResult::Started;
}

// Resets each slot after closing and deleting its file, so a second call finds nothing to do.
// Slots already moved out by CommitRecording are empty and their files stay.
void LiveAcquisition::AbandonRecording() {
    for (PreparedFile& p : prepared_) {
        if (p.file) {
            p.file->Close();
            p.file.reset();
            std::error_code ec;
            if (!p.path.empty()) std::filesystem::remove(p.path, ec);
        }
        p = PreparedFile{};
    }
    if (partPrepared_ && acq_) {
        // Copied before the close, so the file deleted is the part under the name it had while
        // open.
        const std::string part = acq_->m_PartName;
        acq_->CloseResultsFile(false, 0);
        RemoveFile(part);
        acq_->m_PartName = keptPartName_;
        acq_->m_SeriesName = keptSeriesName_;
    }
    partPrepared_ = false;
}

bool LiveAcquisition::CommitRecording(uint32_t tick) {
    if (!acq_ || !prepared_[0].file || !prepared_[1].file || !prepared_[2].file) {
        AbandonRecording();
        return false;
    }
    std::unique_ptr<BinaryFile>* slots[3] = {&acq_->m_pTempFile, &acq_->m_pDataVrnFile, &acq_->m_pAutoDataFile};
    for (int i = 0; i < 3; ++i) {
        PreparedFile& p = prepared_[i];
        // Files are swapped one by one. If the second fails, the first is already in the
        // acquisition object and stays there; only the slots not yet moved are cleaned up.
        if (!p.file->ReplaceTarget(p.target)) {
            AbandonRecording();
            return false;
        }
        // The old file object goes; the new one is already open at its name.
        if (*slots[i]) (*slots[i])->Close();
        *slots[i] = std::move(p.file);
        p = PreparedFile{};
    }
    // From here the part belongs to the recording. Were the flag left set, the AbandonRecording at
    // the next start would delete it.
    partPrepared_ = false;

    shown_.clear();
    // A copy, because the reference from the service holds only until its next call.
    const SysConfiguration cfg = Config();
    const AutoSaveSettings autoSave = AutoSaveOf(services);
    processor.ResetForStart(tick);
    // Comes after ResetForStart, so the reset cannot undo it.
    if (autoSaveOff_) processor.TurnAutoSaveOff();
    pending.Clear();
    lastBlock.count = 0;
    const HardwareRecord hw = services.hardwareRecord ? services.hardwareRecord() : CurrentChannelLayout;
    // The part time from the service goes before the one stored in the autosave settings.
    const int portion = services.portionSeconds ? services.portionSeconds() : autoSave.AutoSavePortionTime;
    const AutoSavePortion p =
        ComputeAutoSavePortion(hw.AdcFreq, cfg.CompressV, 2 * CAcquisition::GetChannelCount(0), portion,
                               autoSave.AutoSaveCompressionAuto != 0, autoSave.AutoSaveCompression);
    if (autoSave.AutoSaveCompressionAuto && services.storeAutoSaveCompression)
        services.storeAutoSaveCompression(p.compression);
    processor.recordsPerPart = p.recordsPerPart;
    filters.Alloc(cfg.Filter);
    return true;
}

// A failed prepare is passed on as it is, so the caller can tell an autosave failure from a file
// failure; a failed commit is reported as FileFailed.
LiveAcquisition::StartResult LiveAcquisition::BeginRecording(bool automatic, uint32_t tick) {
    const StartResult prepared = PrepareRecording(automatic);
    if (prepared != StartResult::Started) return prepared;
    return CommitRecording(tick) ? StartResult::Started : StartResult::FileFailed;
}

void LiveAcquisition::StartReading(int periodMs) {
    reader_.Bind(acq_, &deviceMutex_);
    // A period of zero or less is raised to 1 ms.
    reader_.Start(std::chrono::milliseconds(std::max(periodMs, 1)));
}

void LiveAcquisition::StopReading() { reader_.Stop(); }

uint32_t LiveAcquisition::BufferedPackets() const {
    const uint32_t perPacket = PacketFrames();
    // Rounds up: with 512 frames per packet, 513 buffered frames give (513 + 511) / 512 = 2
    // packets, and none give 0.
    return (reader_.BufferedFrames() + perPacket - 1) / perPacket;
}

uint32_t LiveAcquisition::PacketFrames() const {
    // At least 1, so BufferedPackets has a valid divisor and Tick can still take a frame when one
    // frame is larger than the ring.
    return std::max<uint32_t>(1, CAcquisition::kRingSamples / static_cast<uint32_t>(reader_.FrameSamples()));
}

// The outcome is cleared first, so it holds defaults when no block is processed. Analysis mode
// stops the taking of new frames only; frames already in pending can still make a block.
bool LiveAcquisition::Tick(bool analysisMode, BlockOutcome& outcome, bool readBoard) {
    outcome = BlockOutcome{};
    const ChannelLayout layout = CurrentLayout();
    if (!analysisMode && acq_) {
        // Ticks without a "Старт" of this object (the reader bound at the
        // first one), or after the ring reading began with other frames.
        if (reader_.Acquisition() != acq_ || reader_.FrameSamples() != acq_->ReadFrameSamples())
            reader_.Bind(acq_, &deviceMutex_);
        if (readBoard) reader_.ReadNow();
        // The layout cannot change during a recording (a recording is opened
        // in analysis mode only); frames of another size are never taken.
        if (reader_.FrameSamples() == layout.boardSamples) {
            // A backlog beyond one packet stays in the reader for later ticks. Extend provides the
            // room in pending that Take then fills.
            const uint32_t frames = std::min(reader_.BufferedFrames(), PacketFrames());
            reader_.Take(pending.Extend(frames, layout.boardSamples), frames);
        }
    }
    const SysConfiguration& cfg = Config();
    if (!pending.Ready(cfg.CompressV)) return false;
    BlockTargets& targets = Targets();
    // Copied into the member: fixed while the block is processed, and no
    // allocation once the member holds the folder name.
    if (services.autoSaveSettings) {
        autoSaveSettings_ = services.autoSaveSettings();
    } else {
        autoSaveSettings_ = AutoSaveOf(services);
    }
    processor.Process(cfg, autoSaveSettings_, layout, pending.Samples(), pending.Frames(), filters, targets,
                      lastBlock, outcome);
    // Cleared only after Process, which reads the samples from pending.
    pending.Clear();
    if (outcome.gapMeasured && services.setCurrentGap) services.setCurrentGap(outcome.gap);
    return true;
}

// A failure is remembered in `ok` but does not end the method, so the remaining files still get
// their headers and are closed.
bool LiveAcquisition::FinishRecording(const std::function<void()>& seriesDone) {
    if (!acq_) return true;
    bool ok = true;
    BlockTargets& t = Targets();
    if (processor.state.endless && t.tempFile) {
        // Both values are read before the reorder, which moves the file position. The raw file is
        // cut at the same place, which relies on the two files being written in step.
        const uint64_t length = t.tempFile->Length();
        const uint64_t position = t.tempFile->Position();
        if (!ReorderEndlessRecording(*t.tempFile, length, position) ||
            (t.rawFile && !ReorderEndlessRecording(*t.rawFile, length, position))) {
            ShowMessage("Ошибка записи в файл " + acq_->m_TempFileName +
                            ". Бесконечная запись не упорядочена по времени.",
                        MsgIcon::Exclamation);
            ok = false;
        }
    }
    const AutoSaveSettings autoSave = AutoSaveOf(services);
    bool enterSeries = false;
    if (autoSave.AutoSaveUse && autoSave_.PartOpen()) {
        // The flush must precede the close, while the part can still take a record.
        if (!processor.FlushAutoSaveRecord(autoSave_, CurrentLayout().mainChannels)) ok = false;
        if (!acq_->CloseResultsFile(true, 1)) ok = false;
        enterSeries = autoSave.AutoSaveUseMySQL != 0;
    } else if (autoSave.AutoSaveUse && processor.AutoSaveDisabled() && processor.AutoSavePartStarted() &&
               !acq_->m_SeriesName.empty()) {
        // Autosave stopped during the recording: the parts it wrote are
        // still entered, up to the last one.
        enterSeries = autoSave.AutoSaveUseMySQL != 0;
    }
    bool headers = acq_->WriteVrnHeader(0, acq_->m_pTempFile.get());
    acq_->CloseTempFile(false);
    for (auto* slot : {&acq_->m_pDataVrnFile, &acq_->m_pAutoDataFile}) {
        if (!*slot) continue;
        // The header call stands left of &&, so this file gets its header even when an earlier one
        // failed.
        headers = acq_->WriteVrnHeader(0, slot->get()) && headers;
        (*slot)->Close();
    }
    if (!headers) {
        ShowMessage("Ошибка записи заголовка файла записи сигнала. Возможно, диск переполнен.",
                    MsgIcon::Exclamation);
        ok = false;
    }
    // The series goes to the database once the recording's files are
    // finished, so that however long the server takes, they are whole.
    if (enterSeries && seriesDone) seriesDone();
    return ok;
}

}  // namespace vz
