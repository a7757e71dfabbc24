// The simulated board library as a program would drive it: factory, device
// interface, stream, ring and sync word, output timeline, failure injection,
// and the shape of its eddy-current signal.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/board/simboard.h"

namespace {

using lcomp::ILDevice;

constexpr double kCountsPerVolt = 6553.6;

// A device set up the way the program does it.
struct OpenBoard {
  ILDevice* dev = nullptr;
  int16_t* ring = nullptr;
  int16_t* sync = nullptr;
  lcomp::StreamParameters sp;

  explicit OpenBoard(uint32_t nch, double rate = 150.0) {
    lcomp::IUnknownBoard* unk = simboard::Factory()(0);
    if (!unk) return;
    void* out = nullptr;
    if (unk->QueryInterface(lcomp::kIidLDevice, &out) < 0) return;
    unk->Release();
    dev = static_cast<ILDevice*>(out);
    EXPECT_NE(dev->OpenLDevice(), 0);
    EXPECT_EQ(dev->LoadBios("l780"), 0);
    EXPECT_EQ(dev->PlataTest(), 0);
    sp.rate = rate;
    sp.channelCount = nch;
    // Channel words of the program's table for six channels, then fillers.
    const uint32_t words[] = {32, 48, 49, 33, 47, 63, 51, 35, 36, 52};
    for (uint32_t i = 0; i < nch; ++i) sp.channels[i] = 64 + words[i % 10];
    EXPECT_EQ(dev->FillDAQparameters(&sp), 0);
    uint32_t size = 512000;
    EXPECT_EQ(dev->RequestBufferStream(&size, 1), 0);
    void* r = nullptr;
    void* s = nullptr;
    EXPECT_EQ(dev->SetParametersStream(&sp, &size, &r, &s, 1), 0);
    ring = static_cast<int16_t*>(r);
    sync = static_cast<int16_t*>(s);
  }
  ~OpenBoard() {
    if (dev) {
      dev->StopLDevice();
      dev->CloseLDevice();
      dev->Release();
    }
  }
  int16_t Sync() const { return std::atomic_ref<int16_t>(*sync).load(); }
  int16_t At(uint32_t i) const { return std::atomic_ref<int16_t>(ring[i]).load(); }
};

TEST(BoardLibrary, FactoryGivesTheDeviceInterfaceOfSlotZeroOnly) {
  ASSERT_NE(simboard::Fresh(), nullptr);
  lcomp::CreateInstanceFn create = simboard::Factory();
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create(1), nullptr);
  lcomp::IUnknownBoard* unk = create(0);
  ASSERT_NE(unk, nullptr);
  void* out = nullptr;
  lcomp::Guid other = lcomp::kIidLDevice;
  other.data1 ^= 1;
  EXPECT_LT(unk->QueryInterface(other, &out), 0);
  EXPECT_EQ(out, nullptr);
  ASSERT_GE(unk->QueryInterface(lcomp::kIidLDevice, &out), 0);
  ASSERT_NE(out, nullptr);
  // The factory object is released while the interface keeps it alive.
  EXPECT_NE(unk->Release(), 0u);
  EXPECT_EQ(static_cast<ILDevice*>(out)->Release(), 0u);
}

TEST(BoardLibrary, StreamNeedsAnOpenBoardAndAValidRecord) {
  ASSERT_NE(simboard::Fresh(), nullptr);
  lcomp::IUnknownBoard* unk = simboard::Factory()(0);
  void* out = nullptr;
  ASSERT_GE(unk->QueryInterface(lcomp::kIidLDevice, &out), 0);
  unk->Release();
  auto* dev = static_cast<ILDevice*>(out);
  EXPECT_NE(dev->LoadBios("l780"), 0) << "firmware before the board is opened";
  ASSERT_NE(dev->OpenLDevice(), 0);
  EXPECT_NE(dev->LoadBios("other"), 0);
  EXPECT_NE(dev->PlataTest(), 0) << "test before the firmware is loaded";
  EXPECT_EQ(dev->LoadBios("l780"), 0);
  EXPECT_EQ(dev->PlataTest(), 0);

  struct Case {
    const char* what;
    uint32_t nch;
    double rate;
    uint32_t pages;
    bool ok;
  } cases[] = {
      {"program's record", 32, 150, 128, true},
      {"no channels", 0, 150, 128, false},
      {"too many channels", 129, 150, 128, false},
      {"no rate", 6, 0, 128, false},
      {"ring beyond the 16-bit sync word", 6, 150, 1000, false},
  };
  for (const Case& c : cases) {
    lcomp::StreamParameters sp;
    sp.channelCount = c.nch;
    sp.rate = c.rate;
    sp.pages = c.pages;
    EXPECT_EQ(dev->FillDAQparameters(&sp) == 0, c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(sp.filled[0], 12288u) << "ring length filled in";
    }
  }
  uint32_t size = 512000;
  EXPECT_NE(dev->RequestBufferStream(&size, 0), 0) << "only the ADC stream";
  dev->CloseLDevice();
  dev->Release();
}

TEST(BoardLibrary, EachOperationCanBeMadeToFail) {
  lcomp::ISimulator* sim = simboard::Fresh();
  ASSERT_NE(sim, nullptr);
  EXPECT_FALSE(sim->FailOperation("NoSuchOperation"));

  ASSERT_TRUE(sim->FailOperation("CreateInstance"));
  EXPECT_EQ(simboard::Factory()(0), nullptr);
  sim->FailOperation(nullptr);

  OpenBoard board(6);
  ASSERT_NE(board.dev, nullptr);
  ILDevice* d = board.dev;
  lcomp::StreamParameters sp = board.sp;
  lcomp::AsyncRequest req;
  req.type = lcomp::kAsyncDigitalOut;
  lcomp::BoardDescription descr;
  lcomp::SlotParameters slot;
  uint32_t size = 512000;
  void* r = nullptr;
  void* s = nullptr;
  struct Case {
    const char* op;
    std::function<bool()> failed;  // true when the call reported failure
  } cases[] = {
      {"OpenLDevice", [&] { return d->OpenLDevice() == 0; }},
      {"LoadBios", [&] { return d->LoadBios("l780") != 0; }},
      {"PlataTest", [&] { return d->PlataTest() != 0; }},
      {"ReadPlataDescr", [&] { return d->ReadPlataDescr(&descr) != 0; }},
      {"GetSlotParam", [&] { return d->GetSlotParam(&slot) != 0; }},
      {"FillDAQparameters", [&] { return d->FillDAQparameters(&sp) != 0; }},
      {"RequestBufferStream", [&] { return d->RequestBufferStream(&size, 1) != 0; }},
      {"EnableCorrection", [&] { return d->EnableCorrection(1) != 0; }},
      {"IoAsync", [&] { return d->IoAsync(&req) != 0; }},
      {"SetParametersStream", [&] { return d->SetParametersStream(&sp, &size, &r, &s, 1) != 0; }},
      {"InitStartLDevice", [&] { return d->InitStartLDevice() != 0; }},
      {"StartLDevice", [&] { return d->StartLDevice() != 0; }},
      {"StopLDevice", [&] { return d->StopLDevice() != 0; }},
      {"QueryInterface", [&] {
         void* o = nullptr;
         return d->QueryInterface(lcomp::kIidLDevice, &o) < 0;
       }},
      {"Release", [&] { return d->Release() == 0; }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sim->FailOperation(c.op)) << c.op;
    const uint32_t before = sim->CallCount(c.op);
    EXPECT_TRUE(c.failed()) << c.op << " should fail while armed";
    EXPECT_EQ(sim->CallCount(c.op), before + 1) << c.op;
    sim->FailOperation("");
    if (std::string(c.op) == "Release" || std::string(c.op) == "QueryInterface") continue;
    EXPECT_FALSE(c.failed()) << c.op << " should work again once cleared";
  }
}

TEST(BoardLibrary, DeterministicRampFillsTheRingAndStoresTheSyncWordAfterIt) {
  lcomp::ISimulator* sim = simboard::Fresh();
  ASSERT_NE(sim, nullptr);
  OpenBoard board(10);
  ASSERT_NE(board.dev, nullptr);
  EXPECT_EQ(sim->Advance(100), 0u) << "a board not started writes nothing";
  ASSERT_EQ(board.dev->InitStartLDevice(), 0);
  ASSERT_EQ(board.dev->StartLDevice(), 0);
  EXPECT_TRUE(sim->Running());

  struct Step {
    uint64_t advance;
    int16_t sync;  // expected sync word afterwards
  } steps[] = {{0, 0}, {1, 1}, {95, 96}, {12000, 12096}, {192, 0}, {5, 5}, {12288, 5}};
  uint64_t total = 0;
  for (const Step& s : steps) {
    sim->Advance(s.advance);
    total += s.advance;
    EXPECT_EQ(board.Sync(), s.sync) << "after " << total;
    EXPECT_EQ(sim->SamplesWritten(), total);
    EXPECT_EQ(board.dev->SamplesWritten(), total);
  }
  // Ramp: every sample is the low 16 bits of its absolute index.
  for (uint32_t back = 1; back <= 12288; back += 997) {
    const uint64_t abs = total - back;
    EXPECT_EQ(static_cast<uint16_t>(board.At(static_cast<uint32_t>(abs % 12288))),
              static_cast<uint16_t>(abs & 0xFFFF));
  }
  // Start preparation begins the stream again at the ring start.
  ASSERT_EQ(board.dev->InitStartLDevice(), 0);
  EXPECT_EQ(board.Sync(), 0);
  EXPECT_EQ(sim->SamplesWritten(), 0u);
  EXPECT_FALSE(sim->Running());
}

TEST(BoardLibrary, OutputWordsAreKeptWithTheirTime) {
  lcomp::ISimulator* sim = simboard::Fresh();
  ASSERT_NE(sim, nullptr);
  OpenBoard board(6);
  ASSERT_NE(board.dev, nullptr);
  lcomp::AsyncRequest config;
  config.type = lcomp::kAsyncDigitalOutConfig;
  config.mode = 1;
  EXPECT_EQ(board.dev->IoAsync(&config), 0);
  EXPECT_EQ(sim->OutputConfigMode(), 1);
  board.dev->InitStartLDevice();
  board.dev->StartLDevice();
  const uint16_t words[] = {0x8000, 0xC000, 0x0000, 0x2000};
  for (uint16_t w : words) {
    lcomp::AsyncRequest out;
    out.type = lcomp::kAsyncDigitalOut;
    out.data[0] = w;
    EXPECT_EQ(board.dev->IoAsync(&out), 0);
    sim->Advance(480);
  }
  lcomp::AsyncRequest unknown;
  unknown.type = 99;
  EXPECT_NE(board.dev->IoAsync(&unknown), 0);
  ASSERT_EQ(sim->OutputEventCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    const lcomp::OutputEvent e = sim->GetOutputEvent(i);
    EXPECT_EQ(e.word, words[i]);
    EXPECT_EQ(e.sampleIndex, 480u * i);
    if (i > 0) {
      EXPECT_GE(e.timeNs, sim->GetOutputEvent(i - 1).timeNs);
    }
  }
}

TEST(BoardLibrary, SettingsComeFromTheEnvironmentAndCalls) {
  lcomp::ISimulator* sim = simboard::Sim();
  ASSERT_NE(sim, nullptr);
  EXPECT_FALSE(sim->Configure("no_such_key", "1"));
  EXPECT_FALSE(sim->Configure("tube_s", "abc"));
  EXPECT_FALSE(sim->Configure("signal", "square"));
  EXPECT_TRUE(sim->Configure("gap_v", "2,0")) << "a decimal comma is taken";

  ::setenv("LCOMP_TUBE_S", "0.5", 1);
  ::setenv("LCOMP_GAP_S", "0.5", 1);
  sim->Reset();
  ::unsetenv("LCOMP_TUBE_S");
  ::unsetenv("LCOMP_GAP_S");
  sim->Configure("deterministic", "1");
  {
    OpenBoard board(6, 6.0);  // 1000 frames a second
    ASSERT_NE(board.dev, nullptr);
    EXPECT_TRUE(sim->TubeAtFrame(0));
    EXPECT_TRUE(sim->TubeAtFrame(499));
    EXPECT_FALSE(sim->TubeAtFrame(500));
    EXPECT_FALSE(sim->TubeAtFrame(999));
    EXPECT_TRUE(sim->TubeAtFrame(1000));
  }
  sim->Reset();
}

// The eddy-current signal of six channels: main pairs 0 and 1, the gap pair 2.
TEST(BoardLibrary, EddySignalShowsTubesOnTheGapAndDefectsOnlyInTubes) {
  lcomp::ISimulator* sim = simboard::Fresh(true, "eddy");
  ASSERT_NE(sim, nullptr);
  sim->Configure("tube_s", "1");
  sim->Configure("gap_s", "0.5");
  sim->Configure("defects_per_tube", "4");
  sim->Configure("defect_min_mv", "800");
  sim->Configure("defect_max_mv", "2000");
  sim->Configure("drift_mv", "50");
  OpenBoard board(6, 30.0);  // 5000 frames a second
  ASSERT_NE(board.dev, nullptr);
  board.dev->InitStartLDevice();
  board.dev->StartLDevice();

  const uint32_t nch = 6, L = 12288;
  const uint64_t framesPerRead = 2000;  // below one lap
  const uint64_t totalFrames = 5000 * 6;  // four tubes and their gaps
  double gapInTube = 0, gapBetween = 0, mainBetweenMax = 0, mainInTubeMax = 0;
  uint64_t inTube = 0, between = 0;
  int excursions = 0;
  bool wasHigh = false;
  for (uint64_t f0 = 0; f0 < totalFrames; f0 += framesPerRead) {
    sim->Advance(framesPerRead * nch);
    for (uint64_t f = f0; f < f0 + framesPerRead; ++f) {
      const uint64_t base = f * nch;
      auto v = [&](uint32_t c) { return board.At(static_cast<uint32_t>((base + c) % L)) / kCountsPerVolt; };
      const double gapY = std::fabs(v(5));
      const double mainAmp = std::max(std::hypot(v(0), v(1)), std::hypot(v(2), v(3)));
      const bool tube = sim->TubeAtFrame(f);
      const uint64_t inPeriod = f % 7500;
      const bool clearOfEnds = inPeriod > 500 && inPeriod < 4500;
      if (tube && clearOfEnds) {
        gapInTube += gapY;
        ++inTube;
        mainInTubeMax = std::max(mainInTubeMax, mainAmp);
        const bool high = mainAmp > 0.5;
        if (high && !wasHigh) ++excursions;
        wasHigh = high;
      } else if (!tube && inPeriod > 5100) {
        gapBetween += gapY;
        ++between;
        mainBetweenMax = std::max(mainBetweenMax, mainAmp);
      }
    }
  }
  ASSERT_GT(inTube, 0u);
  ASSERT_GT(between, 0u);
  // The tube threshold of the program is 1 V of gap.
  EXPECT_GT(gapInTube / inTube, 2.0) << "gap well above the threshold with a tube in the coil";
  EXPECT_LT(gapBetween / between, 0.1) << "gap near zero between tubes";
  EXPECT_LT(mainBetweenMax, 0.2) << "only noise and drift between tubes";
  EXPECT_GT(mainInTubeMax, 0.8) << "defects of a few hundred mV to volts";
  EXPECT_GE(excursions, 1);
}

}  // namespace
