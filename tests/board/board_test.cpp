// The simulated board library as a program would drive it: factory, device
// interface, stream, ring and sync word, output timeline, failure injection,
// and the shape of its eddy-current signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/board/simboard.h"
#include "tests/support/testhome.h"

namespace {

using lcomp::ILDevice;

// Divides a raw 16-bit sample into volts: 32768 / 6553.6 = 5, so full scale is 5 V.
constexpr double kCountsPerVolt = 6553.6;

// A device set up the way the program does it.
struct OpenBoard {
  // Stays null when the factory or the interface lookup fails. Tests check it before they use the
  // board, and the destructor skips its work.
  ILDevice* dev = nullptr;
  // Both pointers lead into memory that the board hands out in SetParametersStream; nothing here
  // frees it.
  int16_t* ring = nullptr;
  int16_t* sync = nullptr;
  lcomp::StreamParameters sp;

  // Opens the board, loads and tests the firmware, fills in the parameters, requests the buffer
  // and fetches the stream addresses, in that order. A failed step is reported by its EXPECT but
  // does not end the constructor; only a missing object or interface does.
  explicit OpenBoard(uint32_t nch, double rate = 150.0,
                     lcomp::CreateInstanceFn create = simboard::Factory()) {
    lcomp::IUnknownBoard* unk = create(0);
    if (!unk) return;
    void* out = nullptr;
    if (unk->QueryInterface(lcomp::kIidLDevice, &out) < 0) return;
    // QueryInterface added a reference of its own, so the factory's can go. The single Release in
    // the destructor is then the last one.
    unk->Release();
    dev = static_cast<ILDevice*>(out);
    // Success is non-zero here, while the calls after it return 0 for success.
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
    // Takes the same size variable as the request above, so it works with whatever length that
    // call left there.
    EXPECT_EQ(dev->SetParametersStream(&sp, &size, &r, &s, 1), 0);
    ring = static_cast<int16_t*>(r);
    sync = static_cast<int16_t*>(s);
  }
  // Stops, closes and releases in that order. Tests that reset the simulator afterwards keep the
  // board in an inner block, so that this has run by then.
  ~OpenBoard() {
    if (dev) {
      dev->StopLDevice();
      dev->CloseLDevice();
      dev->Release();
    }
  }
  // The library changes the sync word and the ring through its own pointers, so both are read with
  // atomic loads.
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
  // One changed bit makes an identifier that the board does not know. The lookup must fail and
  // leave the output pointer null.
  other.data1 ^= 1;
  EXPECT_LT(unk->QueryInterface(other, &out), 0);
  EXPECT_EQ(out, nullptr);
  ASSERT_GE(unk->QueryInterface(lcomp::kIidLDevice, &out), 0);
  ASSERT_NE(out, nullptr);
  // The factory object is released while the interface keeps it alive.
  EXPECT_NE(unk->Release(), 0u);
  // Release returns the references that remain: some after the factory object goes, none after the
  // interface does.
  EXPECT_EQ(static_cast<ILDevice*>(out)->Release(), 0u);
}

TEST(BoardLibrary, StreamNeedsAnOpenBoardAndAValidRecord) {
  ASSERT_NE(simboard::Fresh(), nullptr);
  // Built by hand and not with OpenBoard, because this test has to make calls in the wrong order.
  lcomp::IUnknownBoard* unk = simboard::Factory()(0);
  void* out = nullptr;
  ASSERT_GE(unk->QueryInterface(lcomp::kIidLDevice, &out), 0);
  unk->Release();
  auto* dev = static_cast<ILDevice*>(out);
  EXPECT_NE(dev->LoadBios("l780"), 0) << "firmware before the board is opened";
  ASSERT_NE(dev->OpenLDevice(), 0);
  // A refused firmware name does not count as loaded, so the board test below must still fail.
  EXPECT_NE(dev->LoadBios("other"), 0);
  EXPECT_NE(dev->PlataTest(), 0) << "test before the firmware is loaded";
  EXPECT_EQ(dev->LoadBios("l780"), 0);
  EXPECT_EQ(dev->PlataTest(), 0);

  // The failing rows each spoil one value of an otherwise usable record. 128 pages give a ring of
  // 12288, or 96 samples a page; at that page size 1000 pages would need 96000 positions, more
  // than 16 bits can count.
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
  // A null name disarms the failure, as the empty string does further down. It has to happen
  // before OpenBoard, whose constructor calls the same factory.
  sim->FailOperation(nullptr);

  OpenBoard board(6);
  ASSERT_NE(board.dev, nullptr);
  ILDevice* d = board.dev;
  // The calls below write into this copy and the local pointers, so the board's own record, ring
  // and sync pointers stay as they were.
  lcomp::StreamParameters sp = board.sp;
  lcomp::AsyncRequest req;
  // IoAsync refuses a type it does not know, so the request needs a valid one to succeed once the
  // failure is cleared.
  req.type = lcomp::kAsyncDigitalOut;
  lcomp::BoardDescription descr;
  lcomp::SlotParameters slot;
  uint32_t size = 512000;
  void* r = nullptr;
  void* s = nullptr;
  struct Case {
    const char* op;
    // Hides the different conventions of the calls: OpenLDevice and Release report failure with 0,
    // QueryInterface with a negative value and the others with a non-zero one.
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
    // Taken after arming, to show that a call made to fail is still counted, and counted once.
    const uint32_t before = sim->CallCount(c.op);
    EXPECT_TRUE(c.failed()) << c.op << " should fail while armed";
    EXPECT_EQ(sim->CallCount(c.op), before + 1) << c.op;
    sim->FailOperation("");
    // These two are not repeated once they work again. A successful QueryInterface would add a
    // reference that nobody gives back, and a successful Release would use up the one the
    // destructor needs.
    if (std::string(c.op) == "Release" || std::string(c.op) == "QueryInterface") continue;
    EXPECT_FALSE(c.failed()) << c.op << " should work again once cleared";
  }
}

TEST(BoardLibrary, DeterministicRampFillsTheRingAndStoresTheSyncWordAfterIt) {
  lcomp::ISimulator* sim = simboard::Fresh();
  ASSERT_NE(sim, nullptr);
  OpenBoard board(10);
  ASSERT_NE(board.dev, nullptr);
  // Advance returns the number of samples written.
  EXPECT_EQ(sim->Advance(100), 0u) << "a board not started writes nothing";
  ASSERT_EQ(board.dev->InitStartLDevice(), 0);
  ASSERT_EQ(board.dev->StartLDevice(), 0);
  EXPECT_TRUE(sim->Running());

  // The sync word is the running total modulo 12288. The totals are 0, 1, 96, 12096, 12288, 12293
  // and 24581: the fifth lands on the end of the ring and gives 0, and the last adds a whole lap
  // and leaves 5 unchanged.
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
    // Counts back from the newest sample, as the one at total is not written yet, and stays within
    // one lap because older samples are overwritten. The first is 24580, in slot 24580 % 12288 =
    // 4.
    const uint64_t abs = total - back;
    EXPECT_EQ(static_cast<uint16_t>(board.At(static_cast<uint32_t>(abs % 12288))),
              static_cast<uint16_t>(abs & 0xFFFF));
  }
  // Start preparation begins the stream again at the ring start.
  ASSERT_EQ(board.dev->InitStartLDevice(), 0);
  EXPECT_EQ(board.Sync(), 0);
  EXPECT_EQ(sim->SamplesWritten(), 0u);
  // Preparation also leaves the board stopped; StartLDevice is needed before it writes again.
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
    // Advancing after the write stamps word i with sample 480 * i: 0, 480, 960 and 1440.
    sim->Advance(480);
  }
  lcomp::AsyncRequest unknown;
  unknown.type = 99;
  EXPECT_NE(board.dev->IoAsync(&unknown), 0);
  // Only the four digital words count as events; the configuration request and the refused type do
  // not.
  ASSERT_EQ(sim->OutputEventCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    const lcomp::OutputEvent e = sim->GetOutputEvent(i);
    EXPECT_EQ(e.word, words[i]);
    EXPECT_EQ(e.sampleIndex, 480u * i);
    if (i > 0) {
      // Equal times are allowed, as two writes may come close together.
      EXPECT_GE(e.timeNs, sim->GetOutputEvent(i - 1).timeNs);
    }
  }
}

TEST(BoardLibrary, SettingsComeFromTheEnvironmentAndCalls) {
  lcomp::ISimulator* sim = simboard::Sim();
  ASSERT_NE(sim, nullptr);
  // Configure returns false for an unknown key, for text where a number is needed and for an
  // unknown signal name.
  EXPECT_FALSE(sim->Configure("no_such_key", "1"));
  EXPECT_FALSE(sim->Configure("tube_s", "abc"));
  EXPECT_FALSE(sim->Configure("signal", "square"));
  EXPECT_TRUE(sim->Configure("gap_v", "2,0")) << "a decimal comma is taken";

  ::setenv("LCOMP_TUBE_S", "0.5", 1);
  ::setenv("LCOMP_GAP_S", "0.5", 1);
  // Reset reads the environment, so the variables are set before it and removed straight after,
  // where later tests cannot pick them up.
  sim->Reset();
  ::unsetenv("LCOMP_TUBE_S");
  ::unsetenv("LCOMP_GAP_S");
  sim->Configure("deterministic", "1");
  {
    // The rate is in thousands of samples a second over all channels: 6000 / 6 = 1000 frames. Half
    // a second of tube is then frames 0 to 499, and the gap runs from 500 to 999.
    OpenBoard board(6, 6.0);  // 1000 frames a second
    ASSERT_NE(board.dev, nullptr);
    EXPECT_TRUE(sim->TubeAtFrame(0));
    EXPECT_TRUE(sim->TubeAtFrame(499));
    EXPECT_FALSE(sim->TubeAtFrame(500));
    EXPECT_FALSE(sim->TubeAtFrame(999));
    EXPECT_TRUE(sim->TubeAtFrame(1000));
  }
  // With the variables gone, this drops the short tube and gap for the tests that follow.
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
  // 2000 frames of 6 channels are 12000 samples, fewer than the 12288 of the ring, so each frame
  // is read before it can be overwritten.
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
      // Finds channel c of frame f in the ring. Frame 2048 is back at slot 0, since 2048 * 6 =
      // 12288.
      auto v = [&](uint32_t c) { return board.At(static_cast<uint32_t>((base + c) % L)) / kCountsPerVolt; };
      const double gapY = std::fabs(v(5));
      // The larger amplitude of the two main pairs, so a defect seen by either one counts.
      const double mainAmp = std::max(std::hypot(v(0), v(1)), std::hypot(v(2), v(3)));
      const bool tube = sim->TubeAtFrame(f);
      const uint64_t inPeriod = f % 7500;
      // A period is 7500 frames: 5000 of tube and 2500 of gap. The first and last 500 frames of
      // the tube are left out to keep its ends from the averages.
      const bool clearOfEnds = inPeriod > 500 && inPeriod < 4500;
      if (tube && clearOfEnds) {
        gapInTube += gapY;
        ++inTube;
        mainInTubeMax = std::max(mainInTubeMax, mainAmp);
        const bool high = mainAmp > 0.5;
        // Counts upward crossings of 0.5 V, not frames, so a defect that stays high for many
        // frames adds one.
        if (high && !wasHigh) ++excursions;
        wasHigh = high;
      } else if (!tube && inPeriod > 5100) {
        gapBetween += gapY;
        ++between;
        mainBetweenMax = std::max(mainBetweenMax, mainAmp);
      }
    }
  }
  // The counts are divisors below, so an empty one must end the test here.
  ASSERT_GT(inTube, 0u);
  ASSERT_GT(between, 0u);
  // The tube threshold of the program is 1 V of gap.
  EXPECT_GT(gapInTube / inTube, 2.0) << "gap well above the threshold with a tube in the coil";
  EXPECT_LT(gapBetween / between, 0.1) << "gap near zero between tubes";
  EXPECT_LT(mainBetweenMax, 0.2) << "only noise and drift between tubes";
  EXPECT_GT(mainInTubeMax, 0.8) << "defects of a few hundred mV to volts";
  EXPECT_GE(excursions, 1);
}


// A copy of the library in a folder of its own is a board of its own, and
// it reads the settings file beside it; the environment overrides the file.
TEST(BoardLibrary, SettingsFileBesideTheLibrary) {
  namespace fs = std::filesystem;
  // A second file is needed because dlopen returns the library already loaded when it is given the
  // same file again.
  const fs::path dir = fs::path(vz::test::TestHome()) / "board-copy";
  fs::create_directories(dir);
  fs::copy_file(simboard::LibraryPath(), dir / lcomp::kLibraryFileName,
                fs::copy_options::overwrite_existing);
  {
    // The inner block closes the stream, so the text is on disk before the library is loaded. The
    // last three lines must be passed over without spoiling the settings above them.
    std::ofstream conf(dir / "liblcomp.conf");
    conf << "# the simulated board of the test\n"
            "tube_s = 0,25   # a decimal comma is taken\n"
            "gap_s=0.75\n"
            "deterministic = 1\n"
            "no_such_key = 3\n"
            "noise_mv = lots\n"
            "a line without a value\n";
  }
  ::setenv("LCOMP_GAP_S", "0.5", 1);
  // RTLD_LOCAL keeps the symbols of the copy out of the lookups of libraries loaded later.
  void* lib = ::dlopen((dir / lcomp::kLibraryFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << ::dlerror();
  auto simFn = reinterpret_cast<lcomp::SimulatorFn>(::dlsym(lib, lcomp::kSimulatorName));
  auto create = reinterpret_cast<lcomp::CreateInstanceFn>(::dlsym(lib, lcomp::kCreateInstanceName));
  ASSERT_NE(simFn, nullptr);
  ASSERT_NE(create, nullptr);
  lcomp::ISimulator* copy = simFn();  // the board takes its settings when first used
  ::unsetenv("LCOMP_GAP_S");
  ASSERT_NE(copy, simboard::Sim()) << "a board of its own";
  {
    OpenBoard board(6, 6.0, create);  // 1000 frames a second
    ASSERT_NE(board.dev, nullptr);
    // Tube 0.25 s from the file, gap 0.5 s from the environment.
    struct Case {
      uint64_t frame;
      bool tube;
    } cases[] = {{0, true}, {249, true}, {250, false}, {749, false}, {750, true}, {999, true},
                 {1000, false}};
    // At 1000 frames a second the tube lasts 250 frames and the gap 500, a period of 750. The
    // file's own gap would make frame 750 a gap frame.
    for (const Case& c : cases) EXPECT_EQ(copy->TubeAtFrame(c.frame), c.tube) << c.frame;
    // Deterministic from the file: the board moves only when advanced.
    ASSERT_EQ(board.dev->InitStartLDevice(), 0);
    ASSERT_EQ(board.dev->StartLDevice(), 0);
    const uint64_t programBoard = simboard::Sim()->SamplesWritten();
    EXPECT_EQ(copy->Advance(960), 960u);
    EXPECT_EQ(board.Sync(), 960);
    EXPECT_EQ(simboard::Sim()->SamplesWritten(), programBoard) << "the program's board is untouched";
  }
  // Without the environment the file's gap holds.
  copy->Reset();
  {
    OpenBoard board(6, 6.0, create);
    ASSERT_NE(board.dev, nullptr);
    // Tube and gap now make 250 + 750 = 1000 frames. Under the environment's gap frame 999 was
    // inside a tube, so these two checks tell the settings apart.
    EXPECT_FALSE(copy->TubeAtFrame(999));
    EXPECT_TRUE(copy->TubeAtFrame(1000));
  }
  copy->Reset();
}

// What a main channel of the eddy signal looks like: samples of one X/Y
// pair, in volts, from a deterministic board.
struct PairTrace {
  // The three vectors run in parallel, one entry for each frame.
  std::vector<double> x, y;
  std::vector<bool> tube;
};

// Opens a board of its own and closes it on return, so the simulator must be configured before the
// call. The trace is empty when no board could be opened, which is why callers check its size
// first.
PairTrace TraceMainPair(lcomp::ISimulator* sim, uint64_t frames, uint32_t xChannel = 0) {
  PairTrace t;
  OpenBoard board(6, 30.0);  // 5000 frames a second
  if (!board.dev) return t;
  board.dev->InitStartLDevice();
  board.dev->StartLDevice();
  const uint32_t nch = 6, L = 12288;
  const uint64_t step = 1000;  // frames per advance, below one lap
  for (uint64_t f0 = 0; f0 < frames; f0 += step) {
    sim->Advance(step * nch);
    // The second condition cuts the last block short when frames is not a multiple of 1000,
    // although the board has advanced by the whole step.
    for (uint64_t f = f0; f < f0 + step && f < frames; ++f) {
      const uint64_t base = f * nch;
      t.x.push_back(board.At(static_cast<uint32_t>((base + xChannel) % L)) / kCountsPerVolt);
      t.y.push_back(board.At(static_cast<uint32_t>((base + xChannel + 1) % L)) / kCountsPerVolt);
      t.tube.push_back(sim->TubeAtFrame(f));
    }
  }
  return t;
}

TEST(BoardLibrary, EddySignalHasANoiseFloorAndASlowDrift) {
  lcomp::ISimulator* sim = simboard::Fresh(true, "eddy");
  ASSERT_NE(sim, nullptr);
  // One short tube at the start, then a long gap: noise and drift alone.
  sim->Configure("tube_s", "0.01");
  sim->Configure("gap_s", "100");
  sim->Configure("noise_mv", "12");
  sim->Configure("drift_mv", "250");
  sim->Configure("drift_s", "2");
  const PairTrace t = TraceMainPair(sim, 10000);  // two seconds: one drift period
  ASSERT_EQ(t.x.size(), 10000u);
  // Noise: frame-to-frame differences, sqrt(2) times the noise floor.
  double sumSq = 0;
  size_t n = 0;
  // The tube of 0.01 s covers the first 50 frames; starting at 200 keeps it out of the noise.
  for (size_t i = 200; i + 1 < t.x.size(); ++i) {
    const double d = t.x[i + 1] - t.x[i];
    sumSq += d * d;
    ++n;
  }
  // The difference of two independent samples has twice the variance of one, hence the division by
  // 2 before the root. The limits of 6 and 24 mV are half and twice the set 12.
  const double noiseMv = std::sqrt(sumSq / static_cast<double>(n) / 2.0) * 1000.0;
  EXPECT_GT(noiseMv, 6.0) << "a visible noise floor";
  EXPECT_LT(noiseMv, 24.0) << "small noise";
  // Drift: means of 20 ms windows move slowly but over the period by hundreds of mV.
  std::vector<double> meanX, meanY;
  // Averaging 100 frames lowers noise of 12 mV to about 1.2 mV, so what is left in the means is
  // the drift.
  for (size_t w = 0; w + 100 <= t.x.size(); w += 100) {
    double sx = 0, sy = 0;
    for (size_t i = w; i < w + 100; ++i) {
      sx += t.x[i];
      sy += t.y[i];
    }
    meanX.push_back(sx / 100);
    meanY.push_back(sy / 100);
  }
  double stepMax = 0;
  for (size_t i = 2; i + 1 < meanX.size(); ++i)
    stepMax = std::max(stepMax, std::fabs(meanX[i + 1] - meanX[i]));
  // Skips the first window, which holds the tube.
  const auto [minX, maxX] = std::minmax_element(meanX.begin() + 1, meanX.end());
  const auto [minY, maxY] = std::minmax_element(meanY.begin() + 1, meanY.end());
  EXPECT_GT(*maxX - *minX, 0.3) << "the balance drifts on X";
  EXPECT_GT(*maxY - *minY, 0.05) << "and on Y";
  // A sine of 250 mV over 2 s, which is 100 windows, changes by at most 250 * 2 * pi / 100, about
  // 16 mV, between windows. The limit of 25 mV leaves room for noise.
  EXPECT_LT(stepMax, 0.025) << "slowly";
}

TEST(BoardLibrary, DefectsAreFigureEightsAtTheSetPhaseAtRandomPlaces) {
  lcomp::ISimulator* sim = simboard::Fresh(true, "eddy");
  ASSERT_NE(sim, nullptr);
  sim->Configure("tube_s", "1");
  sim->Configure("gap_s", "0.2");
  // Without noise and drift, whatever exceeds 1 mV in the middle of a tube can be taken for a
  // defect.
  sim->Configure("noise_mv", "0");
  sim->Configure("drift_mv", "0");
  sim->Configure("defects_per_tube", "3");
  sim->Configure("defect_min_mv", "500");
  sim->Configure("defect_max_mv", "2500");
  sim->Configure("defect_ms", "40");
  sim->Configure("defect_phase", "60");
  // 1.2 s at 5000 frames a second.
  const uint64_t period = 6000;  // frames of one tube and its gap
  const PairTrace t = TraceMainPair(sim, 8 * period);
  ASSERT_EQ(t.x.size(), 8 * period);

  // Excursions in the middle part of each tube (clear of the tube ends).
  struct Excursion {
    // Start and end are both inside the excursion, so its length is end - start + 1.
    uint64_t tube, start, end;
  };
  std::vector<Excursion> found;
  for (uint64_t f = 0; f < t.x.size(); ++f) {
    const uint64_t inPeriod = f % period;
    if (!t.tube[f] || inPeriod < 300 || inPeriod > 4700) continue;
    if (std::hypot(t.x[f], t.y[f]) < 1e-3) continue;
    // The eight passes through the balance point in its middle: a frame or
    // two at zero do not end it.
    if (!found.empty() && f - found.back().end <= 3) {
      // Up to two quiet frames are bridged: after frame 100, frame 103 continues the excursion and
      // 104 begins a new one.
      found.back().end = f;
    } else {
      found.push_back({f / period, f, f});
    }
  }
  ASSERT_GE(found.size(), 4u) << "defects in the tubes";
  const double phase = 60.0 * std::acos(-1.0) / 180.0;
  std::vector<uint64_t> places;
  for (const Excursion& e : found) {
    SCOPED_TRACE("defect at frame " + std::to_string(e.start));
    double along = 0, alongMin = 0, across = 0, acrossMin = 0, peak = 0, peakAngle = 0;
    for (uint64_t f = e.start; f <= e.end; ++f) {
      // Turns the point back by the set phase, so that a is its part along the defect's axis and b
      // its part across. The point (0.5, 0.866) at 60 degrees gives a = 1 and b = 0.
      const double a = t.x[f] * std::cos(phase) + t.y[f] * std::sin(phase);
      const double b = -t.x[f] * std::sin(phase) + t.y[f] * std::cos(phase);
      along = std::max(along, a);
      alongMin = std::min(alongMin, a);
      across = std::max(across, b);
      acrossMin = std::min(acrossMin, b);
      const double r = std::hypot(t.x[f], t.y[f]);
      if (r > peak) {
        peak = r;
        peakAngle = std::atan2(t.y[f], t.x[f]);
      }
    }
    // The set range of 0.5 to 2.5 V with a small margin at both ends.
    EXPECT_GE(peak, 0.45);
    EXPECT_LE(peak, 2.7);
    // The long axis lies along the set phase (either direction) ...
    const double off = std::remainder(peakAngle - phase, std::acos(-1.0));
    // The remainder by pi treats opposite directions as one: a peak on the other lobe, at -120
    // degrees, is 180 away from 60 and gives 0. The limit of 0.25 radians is about 14 degrees.
    EXPECT_LT(std::fabs(off), 0.25) << "angle " << peakAngle;
    // ... with both lobes of the eight: both signs along and across it.
    EXPECT_GT(along, 0.3 * peak);
    EXPECT_LT(alongMin, -0.3 * peak);
    EXPECT_GT(across, 0.05 * peak);
    EXPECT_LT(acrossMin, -0.05 * peak);
    // A short excursion: about the set 40 ms (200 frames).
    EXPECT_LE(e.end - e.start + 1, 200u);
    // May be shorter than 200 frames, because samples under 1 mV at the start and end are not
    // counted.
    EXPECT_GE(e.end - e.start + 1, 150u);
    places.push_back(e.start % period);
  }
  std::sort(places.begin(), places.end());
  // Places are taken within the period, which lays all tubes over each other; the first and last
  // must lie more than 1500 frames apart.
  EXPECT_GT(places.back() - places.front(), period / 4) << "placed at random along the tubes";
}

TEST(BoardLibrary, TheSameSeedGivesTheSameSignal) {
  // Starts from a fresh simulator each time, so that the runs differ in the seed alone. Channel 2
  // selects the second main pair.
  auto run = [](const char* seed) {
    lcomp::ISimulator* sim = simboard::Fresh(true, "eddy");
    EXPECT_TRUE(sim->Configure("seed", seed));
    sim->Configure("tube_s", "0.4");
    sim->Configure("gap_s", "0.2");
    return TraceMainPair(sim, 6000, 2);
  };
  const PairTrace a = run("777"), b = run("777"), c = run("778");
  // Two empty traces would compare equal, so the length is checked first.
  ASSERT_EQ(a.x.size(), 6000u);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_NE(a.x, c.x);
}

}  // namespace
