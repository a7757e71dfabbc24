// The acquisition life cycle behind "Старт", the 1 ms tick and "Стоп", on the
// acquisition object's files: the recording files made with their headers,
// the frames of every tick gathered and handed to block processing, the
// endless recording put back into time order and the files finished at
// Stop. The main frame keeps the flags and the windows; what this needs of
// them comes through LiveServices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "acquisition/acquisitionreader.h"
#include "acquisition/vxdtest.h"
#include "processing/binaryrecordingfile.h"
#include "processing/blockprocessor.h"

namespace vz {

// The autosave part of the acquisition object.
class AcquisitionAutoSave : public AutoSaveSink {
 public:
    explicit AcquisitionAutoSave(CAcquisition* acquisition) : acq_(acquisition) {}
    void Bind(CAcquisition* acquisition) { acq_ = acquisition; }
    bool PartOpen() override;
    bool CreatePart(bool automatic, bool firstPart) override;
    bool WriteRecord(const void* data, size_t bytes) override;

 private:
    CAcquisition* acq_;
};

// What the life cycle needs of the main frame and its sheets.
struct LiveServices {
    // The configuration in force (CSystemConfigDlg::CurrentSysConfig): read
    // at every tick, without a copy; the reference holds until the next call.
    std::function<const SysConfiguration&()> getSysConfig;
    std::function<HardwareRecord()> hardwareRecord;           // the hardware-settings sheet's record
    std::function<const AutoSaveSettings&()> autoSaveSettings;  // its autosave settings
    std::function<int()> portionSeconds;                      // the autosave page's part time
    std::function<void(int compression)> storeAutoSaveCompression;  // settings, page, profile
    std::function<void(double gap)> setCurrentGap;            // the sheet's block and the page
};

class LiveAcquisition {
 public:
    enum class StartResult { Started, FileFailed, AutoSavePartFailed };

    explicit LiveAcquisition(CAcquisition* acquisition = nullptr);
    void SetAcquisition(CAcquisition* acquisition);
    CAcquisition* Acquisition() const { return acq_; }

    LiveServices services;
    BlockProcessor processor;  // holds the flags while a block is processed
    FilterState filters;
    FrameAccumulator pending;
    ProcessedBlock lastBlock;

    // Start, first step, while the previous recording is still on show: the
    // autosave part of a recording started by hand, then the new temporary,
    // raw and automatic data files with full headers, each made beside the
    // file it replaces. On failure what was made is removed, and the
    // previous recording, its files and file objects are as they were
    // (FileFailed: the caller shows "Невозможно открыть временный файл";
    // AutoSavePartFailed: the acquisition object has shown its message).
    StartResult PrepareRecording(bool automatic);
    // Second step, once the frame has left analysis mode: the new files take
    // the places of the old ones, then the part length, the accumulators and
    // fresh delay lines. False when a file could not take its place (the
    // prepared files are removed).
    bool CommitRecording(uint32_t tick);
    // Removes what PrepareRecording made (nothing when none is pending).
    void AbandonRecording();
    // Both steps at once.
    StartResult BeginRecording(bool automatic, uint32_t tick);

    // "Старт", once the board runs and its ring reading has begun: the
    // acquisition reader's buffer is emptied and its thread reads the ring
    // every `periodMs` from now on.
    void StartReading(int periodMs);
    // "Стоп": the reader's thread ends (what it buffered is not recorded).
    void StopReading();

    // One timer tick: unless in analysis mode, reads the ring once more
    // (`readBoard`) and takes the frames buffered since the last tick, at
    // most a packet's worth (what one read of the ring can give), keeps them
    // and processes them once there are more than 2 x N. True when a block
    // was processed (lastBlock is new, outcome tells what to do).
    bool Tick(bool analysisMode, BlockOutcome& outcome, bool readBoard = true);
    // Frames still buffered after a tick took its packet (the user-interface
    // thread was held up): the next packets are taken at once.
    uint32_t BufferedFrames() const { return reader_.BufferedFrames(); }
    // Packets of the tick still buffered (BufferedFrames in packets, rounded up).
    uint32_t BufferedPackets() const;
    const AcquisitionReader& Reader() const { return reader_; }

    // Stop: puts an endless recording back into time order, completes the
    // autosave series, rewrites the headers and closes the three files.
    // False when a file operation failed (the message has been shown).
    // `seriesDone` is called when a series was completed (for the database),
    // after the headers are written and the files closed.
    bool FinishRecording(const std::function<void()>& seriesDone);

    // The output worker's write of the digital output word (its own thread).
    // The board's asynchronous request and the ring reading of the ticks
    // are serialised: one device, two threads. False without a board.
    bool WriteDigitalOutput(uint16_t word);

    // Messages of the current recording, each shown once.
    bool FirstTimeThisRecording(const std::string& text) { return shown_.insert(text).second; }

    // Channel layout of the current board set-up.
    static ChannelLayout CurrentLayout();

 private:
    BlockTargets& Targets();
    // Frames of a packet: what one read of the ring can give.
    uint32_t PacketFrames() const;
    bool AutoSaveDirMissing() const;
    const SysConfiguration& Config();

    // acq_, the ring reads of the reader and of the tick, and the device
    // calls of the output worker.
    std::mutex deviceMutex_;
    CAcquisition* acq_ = nullptr;
    AcquisitionReader reader_;
    AcquisitionAutoSave autoSave_{nullptr};
    BinaryRecordingFile temp_, raw_, auto_;
    std::set<std::string> shown_;
    BlockTargets targets_;
    AutoSaveSettings autoSaveSettings_;  // of the block being processed

    // The files of a Start being prepared: temporary, raw, automatic.
    struct PreparedFile {
        std::unique_ptr<BinaryFile> file;
        std::filesystem::path path;    // where it is made (a temporary beside the target)
        std::filesystem::path target;  // the file it replaces
    };
    PreparedFile prepared_[3];
    bool partPrepared_ = false;
    bool autoSaveOff_ = false;  // this recording goes without autosave
    std::string keptPartName_, keptSeriesName_;
};

}  // namespace vz
