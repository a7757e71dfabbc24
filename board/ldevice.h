#pragma once
// The device interface of the acquisition board library liblcomp.so, as the
// program sees it. The library is loaded at run time; its factory
// "CreateInstance" gives an object that is queried for ILDevice.
//
// Results: 0 is success unless an operation says otherwise (QueryInterface:
// negative is failure; Release: the remaining count, 0 counts as failure for
// the factory object; OpenLDevice: a nonzero handle, 0 is failure).
//
// This header is shared by the library (board/) and the program
// (acquisition/); it holds nothing but plain declarations.
#include <cstdint>
#include <cstring>

namespace lcomp {

struct Guid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
  bool operator==(const Guid& o) const { return std::memcmp(this, &o, sizeof(Guid)) == 0; }
};

// {32BB8320-B41B-11CF-A6BB-0080C7B2D682}: the device interface.
inline constexpr Guid kIidLDevice = {0x32BB8320, 0xB41B, 0x11CF,
                                     {0xA6, 0xBB, 0x00, 0x80, 0xC7, 0xB2, 0xD6, 0x82}};

// The ring of one stream: pages x interrupt step samples (96 x 128 = 12288).
inline constexpr uint32_t kMaxRingSamples = 32768;  // the sync word is a signed 16-bit index
inline constexpr int kChannelWords = 128;

// Stream record handed to FillDAQparameters and SetParametersStream.
struct StreamParameters {
  uint32_t type = 1;            // 1: ADC stream
  uint32_t fifo = 96;           // FIFO size, samples
  uint32_t irqStep = 96;        // interrupt step: samples written per step
  uint32_t pages = 128;         // ring length = pages x irqStep samples
  uint32_t autoInit = 1;        // 1: the ring is written round and round
  double rate = 0.0;            // total sampling rate, kHz
  float frameDelay = 0.0f;      // delay between frames, ms (0: none)
  float scale = 0.0f;           // unused
  uint32_t filled[4] = {};      // filled by the library: ring samples, frame rate (Hz x 1000),
                                // step period (ns), board revision
  uint32_t syncType = 3;        // 3: start without synchronisation
  uint32_t syncSensitivity = 0;
  uint32_t syncMode = 0;
  uint32_t syncChannel = 0;
  uint32_t syncThreshold = 0;
  uint32_t channelCount = 0;    // NCh: samples in one frame
  uint32_t channels[kChannelWords] = {};  // 64 x gain code + input code, first NCh used
  uint32_t irqEnable = 1;
  uint32_t adcEnable = 1;
};

// Request types of IoAsync.
inline constexpr uint32_t kAsyncDigitalOutConfig = 4;  // mode 1: outputs enabled
inline constexpr uint32_t kAsyncDigitalOut = 8;        // data[0]: the 16-bit output word

struct AsyncRequest {
  uint32_t type = 0;
  uint32_t reserved1[3] = {};
  float rate = 0.0f;
  uint32_t reserved2[2] = {};
  uint32_t channels[kChannelWords] = {};
  uint32_t data[kChannelWords] = {};
  uint32_t mode = 0;
};

// What ReadPlataDescr and GetSlotParam fill; the program keeps them unread.
struct BoardDescription {
  char serial[16] = {};
  char name[16] = {};
  char revision = 0;
  char dspType[7] = {};
  int32_t quartz = 0;
  int32_t isDacPresent = 0;
  int32_t reserved[16] = {};
};

struct SlotParameters {
  uint32_t base = 0;
  uint32_t baseLength = 0;
  uint32_t memory = 0;
  uint32_t memoryLength = 0;
  uint32_t irq = 0;
  uint32_t boardType = 0;
  uint32_t dspType = 0;
  uint32_t dma = 0;
  uint32_t dmaDac = 0;
  uint32_t dspFlags = 0;
  uint32_t reserved[8] = {};
};

class IUnknownBoard {
 public:
  virtual int32_t QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknownBoard() = default;
};

class ILDevice : public IUnknownBoard {
 public:
  // Opens the board of the factory's slot; a nonzero handle, 0 on failure.
  virtual intptr_t OpenLDevice() = 0;
  virtual int32_t CloseLDevice() = 0;
  // Loads the board's firmware by name (the program passes "l780").
  virtual int32_t LoadBios(const char* name) = 0;
  virtual int32_t PlataTest() = 0;
  virtual int32_t ReadPlataDescr(BoardDescription* description) = 0;
  virtual int32_t GetSlotParam(SlotParameters* slot) = 0;
  // Checks a stream record and fills its library words.
  virtual int32_t FillDAQparameters(StreamParameters* parameters) = 0;
  // size: in bytes, in and out (the library may lower it); stream 1: ADC.
  virtual int32_t RequestBufferStream(uint32_t* size, uint32_t stream) = 0;
  virtual int32_t EnableCorrection(uint16_t enable) = 0;
  virtual int32_t IoAsync(AsyncRequest* request) = 0;
  // Sets the stream up and hands out the ring (int16 samples) and the sync
  // word (int16: ring index of the next sample to be written). Both stay
  // valid for the rest of the run. The sync word is stored atomically after
  // the samples it covers.
  virtual int32_t SetParametersStream(StreamParameters* parameters, uint32_t* size,
                                      void** ring, void** syncWord, uint32_t stream) = 0;
  virtual int32_t InitStartLDevice() = 0;
  virtual int32_t StartLDevice() = 0;
  virtual int32_t StopLDevice() = 0;
  // Samples written into the ring since the stream was last set up or
  // prepared for start (the sync word is this count modulo the ring
  // length once a step is complete). A step counts from the moment the
  // board begins to write it, and the board stores each sample with
  // release: read after the sync word the count is never behind it, and
  // read after a copy from the ring made with acquire loads it covers every
  // sample the copy may have met. The program uses it to notice a ring
  // overrun between two reads and during a read.
  virtual uint64_t SamplesWritten() = 0;

 protected:
  ~ILDevice() = default;
};

// extern "C" IUnknownBoard* CreateInstance(uint32_t slot): null on failure.
using CreateInstanceFn = IUnknownBoard* (*)(uint32_t slot);
inline constexpr const char* kCreateInstanceName = "CreateInstance";
inline constexpr const char* kLibraryFileName = "liblcomp.so";

}  // namespace lcomp
