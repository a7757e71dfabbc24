#pragma once
// The acquisition object: the one place that knows the board. It sets the
// board up through liblcomp.so, keeps the channel layout of the last set-up,
// reads the board's ring and owns the recording files.
//
// Threads: everything runs on the user-interface thread, except
// WriteDigitalOutput (the output worker), GetChannelCount (any thread), and
// ReadNewFrames and NoteLostFrames, which the acquisition reader's thread
// calls between BeginRingReading and the end of the recording, serialised
// with the user-interface thread's reads by the reader's device lock.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "acquisition/acquisitionhost.h"
#include "acquisition/binaryfile.h"
#include "acquisition/cvrnheader.h"
#include "acquisition/datapacket.h"
#include "acquisition/framelayout.h"
#include "acquisition/hardecp.h"
#include "acquisition/vrnheader.h"
#include "board/ldevice.h"
#include "settings/hardwarerecord.h"

// The layout of the last board set-up attempt, replaced also when a *.vrn or
// *.cvrn header is read. Written on the user-interface thread only.
extern HardwareRecord CurrentChannelLayout;

// Loads the board library by absolute path (once per path; it stays loaded)
// and keeps the address of its "CreateInstance" in a program-wide pointer.
// Null when the library or the export is missing.
void* LoadBoardLibrary(const std::filesystem::path& absolutePath);
// The factory found by the last successful LoadBoardLibrary, or null.
lcomp::CreateInstanceFn BoardFactory();

// One X, Y pair read from a recording.
struct SamplePair {
  int x = 0;
  int y = 0;
  bool operator==(const SamplePair&) const = default;
};

class CAcquisition : public CHardEcp {
 public:
  static constexpr uint32_t kRingSamples = 12288;
  static constexpr uint16_t kRingBytes = 24576;

  explicit CAcquisition(AcquisitionHost* host = nullptr);
  ~CAcquisition() override;

  // The host (main frame) that the routines ask for records and flags. Also
  // the source of the board-set-up flag for GetChannelCount: the counts
  // follow the layout only while a host is set and its flag is set.
  void SetHost(AcquisitionHost* host);
  AcquisitionHost* Host() const { return m_pHost; }

  // ----- board set-up ----------------------------------------------------
  // Stores the record here and in CurrentChannelLayout and sets the board
  // up; on failure shows "Ошибка! Плата не сконфигурирована!".
  bool InitBoard(HardwareRecord record);
  // The set-up sequence; each failed step shows its message. A new set-up
  // first closes and releases the device of the previous one; a failed one
  // closes and releases what it opened.
  bool InitLcompBoard(HardwareRecord record);
  // The board library, by default liblcomp.so in the program's folder.
  void SetBoardLibraryPath(std::filesystem::path path) { m_libraryPath = std::move(path); }
  const std::filesystem::path& BoardLibraryPath() const { return m_libraryPath; }
  bool HasDevice() const { return m_pDevice != nullptr; }

  // "Старт" with the board stopped: start preparation, then start (results
  // not tested). The board writes its ring from index 0 again.
  void StartBoard();
  // After the hardware-settings sheet closes: stop, then close.
  void StopBoard();
  // The output worker: writes the digital output word (asynchronous request
  // of type 8). False without a board or when the library refuses.
  bool WriteDigitalOutput(uint16_t word);

  // Channel counts, kinds 0 to 2, of CurrentChannelLayout; the defaults 31,
  // 16 and LayoutByte while the board-set-up flag is 0.
  static uint8_t GetChannelCount(int kind);
  static uint8_t GetChannelCount(int kind, const HardwareRecord& layout, bool boardSetUp);
  // The positions of a processed frame from the counts of kinds 1 and 2 and
  // the layout's additional channel (present by default while the board is
  // not set up), normalised.
  static vz::FrameLayout GetFrameLayout();
  static vz::FrameLayout GetFrameLayout(const HardwareRecord& layout, bool boardSetUp);
  // The stream record and channel table the set-up hands to the library.
  static lcomp::StreamParameters MakeStreamParameters(const HardwareRecord& record);
  static void BuildChannelTable(const HardwareRecord& record,
                                uint32_t (&words)[lcomp::kChannelWords]);

  // ----- ring reading ----------------------------------------------------
  // The period of the acquisition timer for a board at `rateKHz` (total
  // sampling rate): reads must follow each other well inside one lap of the
  // ring (12288 samples: 81.92 ms at 150 kHz, 30.72 ms at 400 kHz), so a
  // quarter of a lap, and no more than 10 ms, so that the displays, the
  // indication and the outputs follow the signal closely. The tick takes
  // whatever frames have arrived, so a longer period only makes its packets
  // larger.
  static int TimerPeriodMs(int rateKHz);
  // The whole frames written since the last read, in the object's packet;
  // count 0 when nothing new or no board. The packet stays valid until the
  // next read. Frames the board overwrote before they were read are
  // counted, not reported (the reader's thread reads this way).
  const DataPacket& ReadNewFrames();
  // The same read, as a whole copy of the packet, with the loss reported.
  DataPacket ReadBoardData() {
    ReadNewFrames();
    ReportLostFrames();
    return m_Packet;
  }
  const DataPacket& Packet() const { return m_Packet; }
  // Call at "Старт" once the board runs: reading starts at the board's
  // newest frame boundary (what was written while nobody read is not a
  // part of the recording) and the lost-frame report is armed again.
  void BeginRingReading();
  // Samples in a frame as the ring is read: NCh of the layout in force at
  // the last set-up or BeginRingReading.
  int ReadFrameSamples() const { return static_cast<int>(m_nReadSamples); }
  // Frames lost before the program held them, since the last
  // BeginRingReading or set-up: overwritten in the board's ring, or dropped
  // because the acquisition reader's buffer was full.
  uint64_t LostFrames() const { return m_lostFrames.load(); }
  // Adds to the count (any thread).
  void NoteLostFrames(uint64_t frames) { m_lostFrames.fetch_add(frames); }
  // User-interface thread: the first loss of a recording is told by a message
  // with the count so far; later ones only add to the count.
  void ReportLostFrames();
  uint32_t LastReadPosition() const { return m_nLastReadPos; }
  uint32_t FrameRemainder() const { return m_nFrameRemainder; }
  // Absolute sample index (since the board's ring started) of the last read position.
  uint64_t LastReadAbsolute() const { return m_lastReadAbs; }

  // ----- data and temporary files ------------------------------------------
  static constexpr int GetVrnHeaderSize() { return static_cast<int>(kVrnHeaderSize); }
  // Mode 1: a full header at the file's position; mode 0: configuration and
  // display records rewritten (bytes 3556 to 53583); other modes nothing.
  // False only when a write failed (a missing or closed file is skipped).
  bool WriteVrnHeader(int mode, BinaryFile* file);
  // The full header of mode 1 as it stands now, without keeping anything:
  // the plan it carries (with the date, the time and, while the
  // identification window is open, the saved file name) comes back in
  // `plan`. KeepHeaderPlan then keeps that plan as mode 1 does: it becomes
  // the plan record, and with the identification window open its date, time
  // and file name go to the profile. A save keeps it once its file is whole.
  void ComposeVrnHeader(VrnHeader& header, PlanRecord& plan);
  void KeepHeaderPlan(const PlanRecord& plan);
  // On the data file. apply = false: skips the header. apply = true: reads
  // and checks the whole header, then puts each record into force; a short
  // or corrupt header is refused with a message and changes nothing.
  bool ReadVrnHeader(bool apply);
  bool OpenTempFile();
  bool OpenDataVrnFile();
  bool OpenAutoDataFile();
  bool CreateSecondTempFile();
  void CloseTempFile(bool deleteObject);
  void CloseSecondTempFile(bool deleteObject);
  bool ChooseDataFile();
  bool OpenDataFile();
  void CloseDataFile();
  // Whole processed frames of the decimated (which 0) or processed (1)
  // display file, read from byteOffset behind the header.
  int ReadTempFrames(void* dest, int byteOffset, int maxBytes, int which);
  int OpenTempFileForReading(void* dest, int byteOffset, int maxBytes, int which) {
    return ReadTempFrames(dest, byteOffset, maxBytes, which);
  }
  // Values index and index + 1 of the temporary (which 0) or processed
  // display file; (0, 0) on any failure.
  SamplePair ReadTempSamples(int index, int which);

  // ----- compressed autosave ---------------------------------------------
  static constexpr int GetCvrnHeaderSize() { return static_cast<int>(sizeof(CvrnHeader)); }
  bool CreateResultsFile(bool automatic, bool firstPart);
  // True, or false when the header rewrite failed; the part is closed either way.
  bool CloseResultsFile(bool updateHeader, int lastPart);
  bool WriteCvrnHeader(int firstPart, int lastPart);
  bool ReadCvrnHeader(BinaryFile& file);
  // The name of a part: dir + "\A" or "\C" + "%y%m%d_%H%M%S" + ".cvrn".
  static std::string MakePartName(const std::string& dir, bool automatic, const std::tm& when);

  // ----- members (the main frame and processing use them directly) --------
  HardwareRecord m_BoardRecord{};           // record of the last set-up
  std::unique_ptr<BinaryFile> m_pDataVrnFile;    // "C:\datavrn.vrn"
  std::unique_ptr<BinaryFile> m_pCompDataFile;   // "C:\compdata.vrn"
  std::unique_ptr<BinaryFile> m_pTempFile;       // m_TempFileName
  std::unique_ptr<BinaryFile> m_pSecondTempFile; // m_SecondTempFileName
  std::unique_ptr<BinaryFile> m_pAutoDataFile;   // "C:\autodata.vrn"
  std::unique_ptr<BinaryFile> m_pResultsFile;    // the open *.cvrn part
  BinaryFile m_DataFile;                    // the data file being opened or saved
  std::string m_RecordingName;              // shown in the main window title
  std::string m_PartName;                   // full name of the current *.cvrn part
  std::string m_SeriesName;                 // name of the first part of the series
  std::string m_TempFileName = "c:\\verluntemp.tmp";
  std::string m_DataFileName;
  std::string m_SecondTempFileName = "c:\\verlundfil.tmp";
  uint16_t m_nIrqStep = 96;
  uint16_t m_nFifoSize = 96;
  uint16_t m_nPages = 128;
  uint16_t m_nRingSize = kRingBytes;

  static constexpr const char* kDataVrnName = "C:\\datavrn.vrn";
  static constexpr const char* kCompDataName = "C:\\compdata.vrn";
  static constexpr const char* kAutoDataName = "C:\\autodata.vrn";

 private:
  void CopyFrames(uint32_t& n, uint32_t from, uint32_t to, uint32_t minFrames = 2);
  void DropDevice();
  void ResyncRing();
  bool CreateSlotFile(std::unique_ptr<BinaryFile>& slot, const std::string& name);
  BinaryFile* TempSource(int which);

  AcquisitionHost* m_pHost = nullptr;
  std::filesystem::path m_libraryPath;
  DataPacket m_Packet{};
  uint32_t m_nFrameRemainder = 0;
  uint32_t m_nLastReadPos = 0;
  uint64_t m_lastReadAbs = 0;
  uint32_t m_nReadSamples = 1;  // NCh of the reading
  std::atomic<uint64_t> m_lostFrames{0};
  bool m_lossReported = false;  // user-interface thread
  int16_t* m_pRing = nullptr;
  int16_t* m_pSyncWord = nullptr;
  lcomp::ILDevice* m_pDevice = nullptr;
  std::mutex m_deviceMutex;  // the device pointer against the output worker
};
