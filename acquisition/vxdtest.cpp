// The acquisition object: board set-up, channel counts and the ring reading.
#include "acquisition/vxdtest.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/message.h"
#include "platform/paths.h"

HardwareRecord CurrentChannelLayout{};

namespace {

struct LoadedLibrary {
  void* handle = nullptr;
  lcomp::CreateInstanceFn factory = nullptr;
};

std::mutex g_libraryMutex;
std::map<std::string, LoadedLibrary>& Libraries() {
  static std::map<std::string, LoadedLibrary> libraries;
  return libraries;
}
std::atomic<lcomp::CreateInstanceFn> g_factory{nullptr};

// The host whose board-set-up flag the channel counts follow.
std::atomic<AcquisitionHost*> g_countHost{nullptr};

void Say(const char* text) { vz::ShowMessage(text, vz::MsgIcon::None); }

// Whole-number base-4 logarithm of a gain byte (0 for 0 and 1).
uint32_t GainCode(uint8_t gain) {
  uint32_t code = 0;
  while (gain >= 4 && code < 3) {
    gain = static_cast<uint8_t>(gain / 4);
    ++code;
  }
  return code;
}

}  // namespace

void* LoadBoardLibrary(const std::filesystem::path& absolutePath) {
  std::lock_guard lock(g_libraryMutex);
  const std::string key = absolutePath.string();
  auto it = Libraries().find(key);
  if (it == Libraries().end()) {
    LoadedLibrary lib;
    // Only by absolute path: never through the search path or the current directory.
    if (absolutePath.is_absolute()) lib.handle = ::dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib.handle) {
      lib.factory = reinterpret_cast<lcomp::CreateInstanceFn>(
          ::dlsym(lib.handle, lcomp::kCreateInstanceName));
    }
    if (!lib.handle) return nullptr;  // a library that appears later is tried again
    it = Libraries().emplace(key, lib).first;
  }
  if (!it->second.factory) return nullptr;
  g_factory.store(it->second.factory);
  return it->second.handle;
}

lcomp::CreateInstanceFn BoardFactory() { return g_factory.load(); }

CAcquisition::CAcquisition(AcquisitionHost* host)
    : m_libraryPath(vz::ProgramDir() / lcomp::kLibraryFileName) {
  SetHost(host);
  m_Packet.count = 0;
}

CAcquisition::~CAcquisition() {
  for (std::unique_ptr<BinaryFile>* slot :
       {&m_pTempFile, &m_pDataVrnFile, &m_pSecondTempFile, &m_pCompDataFile, &m_pAutoDataFile,
        &m_pResultsFile}) {
    if (*slot && (*slot)->IsOpen()) (*slot)->Close();
    slot->reset();
  }
  AcquisitionHost* mine = m_pHost;
  g_countHost.compare_exchange_strong(mine, nullptr);
}

void CAcquisition::SetHost(AcquisitionHost* host) {
  AcquisitionHost* old = m_pHost;
  m_pHost = host;
  // An object without a host (a tool's) leaves the main frame's flag in place.
  if (host)
    g_countHost.store(host);
  else if (old)
    g_countHost.compare_exchange_strong(old, nullptr);
}

// ----- channel counts --------------------------------------------------------

uint8_t CAcquisition::GetChannelCount(int kind, const HardwareRecord& layout, bool boardSetUp) {
  switch (kind) {
    case 0:
      return boardSetUp ? static_cast<uint8_t>((layout.AdcChannels + 1) / 2) : 31;
    case 1:
      return boardSetUp ? static_cast<uint8_t>((layout.AdcChannels + layout.DopChan) / 2) : 16;
    case 2:
      return boardSetUp ? std::min<uint8_t>(static_cast<uint8_t>(layout.AdcChannels / 2),
                                            layout.LayoutByte)
                        : layout.LayoutByte;
    default:
      return 0;
  }
}

vz::FrameLayout CAcquisition::GetFrameLayout(const HardwareRecord& layout, bool boardSetUp) {
  vz::FrameLayout l;
  l.boardSamples = static_cast<int>(layout.AdcChannels) + 1;
  l.channels = GetChannelCount(1, layout, boardSetUp);
  l.mainChannels = GetChannelCount(2, layout, boardSetUp);
  l.additional = !boardSetUp || layout.DopChan != 0;
  return l.Normalised();
}

vz::FrameLayout CAcquisition::GetFrameLayout() {
  AcquisitionHost* host = g_countHost.load();
  const bool setUp = host != nullptr && host->IsBoardSetUp();
  return GetFrameLayout(CurrentChannelLayout, setUp);
}

uint8_t CAcquisition::GetChannelCount(int kind) {
  AcquisitionHost* host = g_countHost.load();
  const bool setUp = host != nullptr && host->IsBoardSetUp();
  return GetChannelCount(kind, CurrentChannelLayout, setUp);
}

// ----- set-up ----------------------------------------------------------------

void CAcquisition::BuildChannelTable(const HardwareRecord& record,
                                     uint32_t (&words)[lcomp::kChannelWords]) {
  struct Pair {
    uint32_t first, second;
    bool additional;
  };
  static constexpr Pair kPairs[16] = {
      {32, 48, false}, {49, 33, false}, {47, 63, true},  {51, 35, false},
      {36, 52, false}, {53, 37, false}, {38, 54, false}, {55, 39, false},
      {56, 40, false}, {41, 57, false}, {58, 42, false}, {43, 59, false},
      {60, 44, false}, {45, 61, false}, {62, 46, false}, {47, 63, true}};
  std::fill(std::begin(words), std::end(words), 0u);
  const uint32_t g = GainCode(record.GeneralUsil);
  const uint32_t a = GainCode(record.DopChanUsil);
  const uint32_t nch = static_cast<uint32_t>(record.AdcChannels) + 1;
  for (uint32_t k = 0; k < 16; ++k) {
    const uint32_t gain = kPairs[k].additional ? a : g;
    if (nch >= 2 * k + 2) {
      words[2 * k] = 64 * gain + kPairs[k].first;
      words[2 * k + 1] = 64 * gain + kPairs[k].second;
    } else if (nch == 2 * k + 1) {
      // An odd channel count (only from a record read from a file): the
      // last word takes the first input of the next pair.
      words[2 * k] = 64 * gain + kPairs[k].first;
    }
  }
}

lcomp::StreamParameters CAcquisition::MakeStreamParameters(const HardwareRecord& record) {
  lcomp::StreamParameters sp;
  sp.type = 1;
  sp.fifo = 96;
  sp.irqStep = 96;
  sp.pages = 128;
  sp.autoInit = 1;
  sp.rate = static_cast<double>(record.AdcFreq);
  sp.frameDelay = 0.0f;
  sp.scale = 0.0f;
  sp.syncType = 3;
  sp.syncSensitivity = sp.syncMode = sp.syncChannel = sp.syncThreshold = 0;
  sp.channelCount = static_cast<uint32_t>(record.AdcChannels) + 1;
  BuildChannelTable(record, sp.channels);
  sp.irqEnable = 1;
  sp.adcEnable = 1;
  return sp;
}

bool CAcquisition::InitBoard(HardwareRecord record) {
  m_BoardRecord = record;
  CurrentChannelLayout = record;
  if (InitLcompBoard(record)) {
    m_BoardRecord.Configured = 1;
    CurrentChannelLayout.Configured = 1;
    return true;
  }
  Say("Ошибка! Плата не сконфигурирована!");
  return false;
}

void CAcquisition::DropDevice() {
  lcomp::ILDevice* old = nullptr;
  {
    std::lock_guard lock(m_deviceMutex);
    old = m_pDevice;
    m_pDevice = nullptr;
  }
  m_pRing = nullptr;
  m_pSyncWord = nullptr;
  if (old) {
    old->CloseLDevice();
    old->Release();
  }
}

bool CAcquisition::InitLcompBoard(HardwareRecord record) {
  DropDevice();

  lcomp::IUnknownBoard* factoryObject = nullptr;
  if (LoadBoardLibrary(m_libraryPath)) {
    if (lcomp::CreateInstanceFn create = BoardFactory()) factoryObject = create(0);
  }
  if (!factoryObject) {
    Say("CallCreateInstance failed.Карта занята другим приложением");
    return false;
  }
  void* queried = nullptr;
  if (factoryObject->QueryInterface(lcomp::kIidLDevice, &queried) < 0 || !queried) {
    factoryObject->Release();
    Say("QueryInterface failed");
    return false;
  }
  auto* device = static_cast<lcomp::ILDevice*>(queried);
  bool opened = false;
  // A failed step closes and releases what this set-up opened.
  auto fail = [&](const char* text) {
    if (opened) device->CloseLDevice();
    device->Release();
    Say(text);
    return false;
  };
  if (factoryObject->Release() == 0) return fail("Ошибка! Release failed");
  if (device->OpenLDevice() == 0) return fail("Ошибка! OpenLDevice failed");
  opened = true;
  if (m_pHost) {
    const std::filesystem::path dir = m_pHost->StartupDirectory();
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
      // The firmware is found by the library itself; a directory that is
      // gone does not stop the set-up.
    }
  }
  if (device->LoadBios("l780") != 0) return fail("Ошибка! LoadBios failed");
  if (device->PlataTest() != 0) return fail("Ошибка! PlataTest failed");
  lcomp::BoardDescription description;
  if (device->ReadPlataDescr(&description) != 0) return fail("Ошибка! ReadPlataDescr failed");
  lcomp::SlotParameters slot;
  if (device->GetSlotParam(&slot) != 0) return fail("Ошибка! GetSlotParam failed");
  lcomp::StreamParameters sp = MakeStreamParameters(record);
  if (device->FillDAQparameters(&sp) != 0) return fail("Ошибка! FillDAQparameters failed");
  uint32_t size = 512000;
  if (device->RequestBufferStream(&size, 1) != 0) return fail("Ошибка! RequestBufferStream failed");
  if (device->EnableCorrection(1) != 0) return fail("Ошибка! EnableCorrection failed");
  {
    lcomp::AsyncRequest request;
    request.type = lcomp::kAsyncDigitalOutConfig;
    request.mode = 1;
    device->IoAsync(&request);  // result not tested
    if (m_pHost && m_pHost->IsBoardStopped()) {
      lcomp::AsyncRequest out;
      out.type = lcomp::kAsyncDigitalOut;
      out.data[0] = 0;
      device->IoAsync(&out);
    }
  }
  void* ring = nullptr;
  void* sync = nullptr;
  if (device->SetParametersStream(&sp, &size, &ring, &sync, 1) != 0 || !ring || !sync)
    return fail("Ошибка! SetParametersStream failed");

  {
    std::lock_guard lock(m_deviceMutex);
    m_pDevice = device;
  }
  m_pRing = static_cast<int16_t*>(ring);
  m_pSyncWord = static_cast<int16_t*>(sync);
  m_nLastReadPos = 0;
  m_nFrameRemainder = 0;
  m_lastReadAbs = 0;
  m_nReadSamples = sp.channelCount;
  m_lostFrames = 0;
  m_lossReported = false;
  return true;
}

void CAcquisition::StartBoard() {
  if (!m_pDevice) return;
  m_pDevice->InitStartLDevice();
  m_pDevice->StartLDevice();
  // The stream begins again at the ring start.
  m_nLastReadPos = 0;
  m_nFrameRemainder = 0;
  m_lastReadAbs = 0;
}

void CAcquisition::StopBoard() {
  if (!m_pDevice) return;
  m_pDevice->StopLDevice();
  m_pDevice->CloseLDevice();
}

bool CAcquisition::WriteDigitalOutput(uint16_t word) {
  std::lock_guard lock(m_deviceMutex);
  if (!m_pDevice) return false;
  lcomp::AsyncRequest request;
  request.type = lcomp::kAsyncDigitalOut;
  request.data[0] = word;
  return m_pDevice->IoAsync(&request) == 0;
}

// ----- ring reading ----------------------------------------------------------

int CAcquisition::TimerPeriodMs(int rateKHz) {
  constexpr int kLongestMs = 10;
  if (rateKHz <= 0) return kLongestMs;
  // A lap lasts kRingSamples / rateKHz ms.
  const int quarterLap = static_cast<int>(kRingSamples / (4u * static_cast<uint32_t>(rateKHz)));
  return std::clamp(quarterLap, 1, kLongestMs);
}

void CAcquisition::CopyFrames(uint32_t& n, uint32_t from, uint32_t to, uint32_t minFrames) {
  const uint32_t nch = m_nReadSamples;
  uint32_t k = (to - from) / nch;
  if (k < minFrames) k = 0;  // a single new frame is left for the next read
  m_nFrameRemainder = (to - from) - k * nch;
  const uint32_t samples = k * nch;
  int16_t* dest = m_Packet.samples + static_cast<size_t>(n) * nch;
  // The board writes the ring while we read it; the samples below the sync
  // word are complete, and each is read as one 16-bit unit. Acquire: a
  // sample the board is overwriting shows in its count read afterwards.
  for (uint32_t i = 0; i < samples; ++i)
    dest[i] = std::atomic_ref<int16_t>(m_pRing[from + i]).load(std::memory_order_acquire);
  m_Packet.count += k;
  n += k;
}

void CAcquisition::ReportLostFrames() {
  const uint64_t lost = m_lostFrames.load();
  if (lost == 0 || m_lossReported) return;
  m_lossReported = true;
  vz::ShowMessage("Потеря данных: плата перезаписала данные до их чтения (компьютер не "
                  "успевал читать данные), потеряно кадров: " +
                      std::to_string(lost) +
                      ". Запись продолжается, пропущенный участок в неё не попадёт.",
                  vz::MsgIcon::Exclamation);
}

void CAcquisition::ResyncRing() {
  if (!m_pRing || !m_pSyncWord || !m_pDevice) return;
  const uint32_t L = kRingSamples;
  const uint32_t nch = m_nReadSamples;
  const int16_t p = std::atomic_ref<int16_t>(*m_pSyncWord).load(std::memory_order_acquire);
  const uint64_t written = m_pDevice->SamplesWritten();
  if (p < 0 || static_cast<uint32_t>(p) >= L) return;
  const uint64_t behind = (written % L + L - static_cast<uint32_t>(p)) % L;
  const uint64_t absP = written - std::min<uint64_t>(behind, written);
  const uint64_t boundary = absP / nch * nch;
  m_lastReadAbs = boundary;
  m_nLastReadPos = static_cast<uint32_t>(boundary % L);
  m_nFrameRemainder = 0;
}

void CAcquisition::BeginRingReading() {
  m_nReadSamples = static_cast<uint32_t>(CurrentChannelLayout.AdcChannels) + 1;
  ResyncRing();
  m_lostFrames = 0;
  m_lossReported = false;
}

const DataPacket& CAcquisition::ReadNewFrames() {
  m_nRingSize = kRingBytes;
  const uint32_t L = m_nRingSize / 2;
  m_Packet.count = 0;
  if (!m_pRing || !m_pSyncWord || !m_pDevice) return m_Packet;
  const uint32_t nch = m_nReadSamples;
  if (nch > L) return m_Packet;

  const int16_t sync = std::atomic_ref<int16_t>(*m_pSyncWord).load(std::memory_order_acquire);
  if (sync < 0 || static_cast<uint32_t>(sync) >= L) return m_Packet;
  const uint32_t p = static_cast<uint32_t>(sync);

  // Where the sync word stands in the board's whole stream: the count of
  // samples written, read after the sync word, is never behind it.
  const uint64_t written = m_pDevice->SamplesWritten();
  const uint64_t behind = (written % L + L - p) % L;
  const uint64_t absP = written >= behind ? written - behind : 0;
  if (absP < m_lastReadAbs) {
    // The board began its stream anew without us: read on from its newest frame.
    ResyncRing();
    return m_Packet;
  }
  if (absP - m_lastReadAbs >= L) {
    // More than one lap since the last read: the frames from the last read
    // position on were overwritten. Count them and read on from the newest
    // frame boundary, so that no frame of a later lap is taken for an older one.
    const uint64_t boundary = absP / nch * nch;
    const uint64_t lost = (boundary - m_lastReadAbs) / nch;
    m_lastReadAbs = boundary;
    m_nLastReadPos = static_cast<uint32_t>(boundary % L);
    m_nFrameRemainder = 0;
    NoteLostFrames(lost);
    return m_Packet;
  }

  uint32_t e = (L - p < nch) ? 0 : p;
  e = e / nch * nch;
  if (e == m_nLastReadPos || e == 0) return m_Packet;

  const uint32_t startPos = m_nLastReadPos;
  const uint64_t startAbs = m_lastReadAbs;
  uint32_t n = 0;
  if (e >= m_nLastReadPos) {
    CopyFrames(n, m_nLastReadPos, e);
  } else {
    const uint32_t r = (L - m_nLastReadPos) % nch;  // samples of the frame straddling the end
    // The frames before the ring end are complete: a single one is taken
    // now, else it would be passed over by the read after the wrap.
    CopyFrames(n, m_nLastReadPos, L - r, 1);
    const uint32_t s = r ? nch - r : 0;
    if (e > nch) {
      e = s + (e - s) / nch * nch;
      CopyFrames(n, s, e);
    } else {
      e = s;
    }
  }
  m_nLastReadPos = (m_nFrameRemainder > e) ? L + e - m_nFrameRemainder : e - m_nFrameRemainder;
  m_lastReadAbs = startAbs + (m_nLastReadPos + L - startPos) % L;

  // The board must not have come round to the frames while they were
  // copied: the samples are read with acquire, so a sample of a step the
  // board had begun is covered by the count read here.
  if (m_pDevice->SamplesWritten() > startAbs + L) {
    const uint64_t boundary = absP / nch * nch;
    const uint64_t lost = boundary > startAbs ? (boundary - startAbs) / nch : 0;
    m_Packet.count = 0;
    m_lastReadAbs = std::max(boundary, startAbs);
    m_nLastReadPos = static_cast<uint32_t>(m_lastReadAbs % L);
    m_nFrameRemainder = 0;
    NoteLostFrames(lost);
  }
  return m_Packet;
}
