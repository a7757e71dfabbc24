// Board set-up through the library: the step messages, the channel table and
// stream record handed to the board, the channel counts, the library path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "platform/paths.h"
#include "processing/signalhelpers.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"
#include "tests/support/testhome.h"

namespace {

const char* const kNotConfigured = "Ошибка! Плата не сконфигурирована!";

// The operations of a set-up in their order, as the simulated board counts
// them (the digital-output requests come between EnableCorrection and
// SetParametersStream).
const char* const kSetUpOrder[] = {
    "CreateInstance",   "QueryInterface",      "Release",          "OpenLDevice",
    "LoadBios",         "PlataTest",           "ReadPlataDescr",   "GetSlotParam",
    "FillDAQparameters", "RequestBufferStream", "EnableCorrection", "IoAsync",
    "SetParametersStream"};

// Makes a folder current for one test and goes back afterwards.
struct CurrentDirectory {
  std::filesystem::path saved = std::filesystem::current_path();
  explicit CurrentDirectory(const std::filesystem::path& dir) { std::filesystem::current_path(dir); }
  ~CurrentDirectory() { std::filesystem::current_path(saved); }
};

TEST(BoardSetUp, DefaultRecordSetsTheBoardUpWithItsStreamRecord) {
  lcomp::ISimulator* sim = simboard::Fresh();
  ASSERT_NE(sim, nullptr);
  FakeHost host;
  CAcquisition acq(&host);
  vz::MessageRecorder messages;
  ASSERT_TRUE(acq.InitBoard(host.hardware));
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(acq.m_BoardRecord.Configured, 1);
  EXPECT_EQ(CurrentChannelLayout.Configured, 1);
  EXPECT_EQ(CurrentChannelLayout.AdcChannels, 31);
  EXPECT_EQ(sim->ChannelCount(), 32u);
  EXPECT_DOUBLE_EQ(sim->RateKHz(), 150.0);
  EXPECT_EQ(sim->OutputConfigMode(), 1) << "digital outputs configured";
  ASSERT_EQ(sim->OutputEventCount(), 1u) << "output word 0 while the board is stopped";
  EXPECT_EQ(sim->GetOutputEvent(0).word, 0);
  EXPECT_EQ(acq.LastReadPosition(), 0u);
  // The whole table of 32 words, gains 4 and 4 (code 1): 64 + input code.
  const uint32_t inputs[32] = {32, 48, 49, 33, 47, 63, 51, 35, 36, 52, 53, 37, 38, 54, 55, 39,
                               56, 40, 41, 57, 58, 42, 43, 59, 60, 44, 45, 61, 62, 46, 47, 63};
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(sim->ChannelWord(i), 64 + inputs[i]) << "word " << i;
}

TEST(BoardSetUp, RunningBoardGetsNoOutputWordAtSetUp) {
  lcomp::ISimulator* sim = simboard::Fresh();
  ASSERT_NE(sim, nullptr);
  FakeHost host;
  host.boardStopped = false;
  CAcquisition acq(&host);
  ASSERT_TRUE(acq.InitBoard(host.hardware));
  EXPECT_EQ(sim->OutputEventCount(), 0u);
  EXPECT_TRUE(acq.WriteDigitalOutput(0xA000));
  ASSERT_EQ(sim->OutputEventCount(), 1u);
  EXPECT_EQ(sim->GetOutputEvent(0).word, 0xA000);
}

TEST(BoardSetUp, ChannelTableFollowsGainsAndChannelCount) {
  struct Case {
    int nch;
    uint8_t gain, dopGain;
    std::vector<uint32_t> words;
  } cases[] = {
      {6, 16, 4, {160, 176, 177, 161, 111, 127}},
      {6, 1, 1, {32, 48, 49, 33, 47, 63}},
      {6, 64, 16, {224, 240, 241, 225, 175, 191}},
      {4, 4, 64, {96, 112, 113, 97}},
      {2, 4, 4, {96, 112}},
      // A gain that is no power of 4 counts as the next lower one.
      {6, 8, 5, {96, 112, 113, 97, 111, 127}},
  };
  for (const Case& c : cases) {
    HardwareRecord r = RecordWithChannels(c.nch);
    r.GeneralUsil = c.gain;
    r.DopChanUsil = c.dopGain;
    uint32_t words[lcomp::kChannelWords];
    CAcquisition::BuildChannelTable(r, words);
    for (size_t i = 0; i < c.words.size(); ++i)
      EXPECT_EQ(words[i], c.words[i]) << "nch " << c.nch << " word " << i;
    for (size_t i = c.words.size(); i < 32; ++i) EXPECT_EQ(words[i], 0u) << "unused word " << i;
  }
  // Sixteen pairs: pair 15 repeats the additional channel's inputs with its gain.
  HardwareRecord full = RecordWithChannels(32);
  full.GeneralUsil = 1;
  full.DopChanUsil = 64;
  uint32_t words[lcomp::kChannelWords];
  CAcquisition::BuildChannelTable(full, words);
  EXPECT_EQ(words[4], 3u * 64 + 47);
  EXPECT_EQ(words[30], 3u * 64 + 47);
  EXPECT_EQ(words[31], 3u * 64 + 63);
  for (uint32_t w : words)
    if (w) {
      EXPECT_NE(w % 64, 34u);
      EXPECT_NE(w % 64, 50u);
    }
}

TEST(BoardSetUp, StreamRecordCarriesTheFixedValuesAndTheRate) {
  const lcomp::StreamParameters sp = CAcquisition::MakeStreamParameters(RecordWithChannels(10, 222));
  EXPECT_EQ(sp.type, 1u);
  EXPECT_EQ(sp.fifo, 96u);
  EXPECT_EQ(sp.irqStep, 96u);
  EXPECT_EQ(sp.pages, 128u);
  EXPECT_EQ(sp.autoInit, 1u);
  EXPECT_DOUBLE_EQ(sp.rate, 222.0);
  EXPECT_EQ(sp.syncType, 3u);
  EXPECT_EQ(sp.channelCount, 10u);
  EXPECT_EQ(sp.irqEnable, 1u);
  EXPECT_EQ(sp.adcEnable, 1u);
}

TEST(BoardSetUp, EachFailedStepShowsItsMessageThenTheFinalOne) {
  struct Case {
    const char* op;
    const char* message;
  } cases[] = {
      {"CreateInstance", "CallCreateInstance failed.Карта занята другим приложением"},
      {"QueryInterface", "QueryInterface failed"},
      {"Release", "Ошибка! Release failed"},
      {"OpenLDevice", "Ошибка! OpenLDevice failed"},
      {"LoadBios", "Ошибка! LoadBios failed"},
      {"PlataTest", "Ошибка! PlataTest failed"},
      {"ReadPlataDescr", "Ошибка! ReadPlataDescr failed"},
      {"GetSlotParam", "Ошибка! GetSlotParam failed"},
      {"FillDAQparameters", "Ошибка! FillDAQparameters failed"},
      {"RequestBufferStream", "Ошибка! RequestBufferStream failed"},
      {"EnableCorrection", "Ошибка! EnableCorrection failed"},
      {"SetParametersStream", "Ошибка! SetParametersStream failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    lcomp::ISimulator* sim = simboard::Fresh();
    ASSERT_NE(sim, nullptr);
    FakeHost host;  // its board-set-up flag is the main frame's, recorded from InitBoard's result
    CAcquisition acq(&host);
    ASSERT_TRUE(sim->FailOperation(c.op));
    vz::MessageRecorder messages;
    host.boardSetUp = acq.InitBoard(host.hardware);
    EXPECT_FALSE(host.boardSetUp);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{c.message, kNotConfigured}));
    for (const auto& e : messages.Entries()) EXPECT_EQ(e.icon, vz::MsgIcon::None);
    EXPECT_FALSE(acq.HasDevice());
    EXPECT_EQ(acq.m_BoardRecord.Configured, 0);
    // The layout is the new record, the counts still the defaults.
    EXPECT_EQ(CurrentChannelLayout.AdcChannels, host.hardware.AdcChannels);
    EXPECT_EQ(CAcquisition::GetChannelCount(0), 31);
    EXPECT_EQ(CAcquisition::GetChannelCount(1), 16);
    EXPECT_EQ(CAcquisition::GetChannelCount(2), 2);
    // What the failed set-up opened it closed again.
    const bool wasOpened = std::string(c.op) != "CreateInstance" &&
                           std::string(c.op) != "QueryInterface" &&
                           std::string(c.op) != "Release" && std::string(c.op) != "OpenLDevice";
    EXPECT_EQ(sim->CallCount("CloseLDevice"), wasOpened ? 1u : 0u);
    // ... and released the factory object and the interface it obtained.
    const uint32_t released = std::string(c.op) == "CreateInstance"   ? 0u
                              : std::string(c.op) == "QueryInterface" ? 1u
                                                                      : 2u;
    EXPECT_EQ(sim->CallCount("Release"), released);
    // The steps run in their order and a failed one ends the set-up.
    bool reached = false;
    for (const char* step : kSetUpOrder) {
      const bool isFailing = std::string(step) == c.op;
      if (std::string(step) != "Release") {
        if (reached) {
          EXPECT_EQ(sim->CallCount(step), 0u) << step << " after the failed step";
        } else {
          // With the board stopped the output word 0 follows the configuration.
          const uint32_t calls = std::string(step) == "IoAsync" ? 2u : 1u;
          EXPECT_EQ(sim->CallCount(step), calls) << step << " before or at the failed step";
        }
      }
      reached = reached || isFailing;
    }
    EXPECT_EQ(acq.ReadBoardData().count, 0u);
    EXPECT_FALSE(acq.WriteDigitalOutput(1));
    sim->FailOperation(nullptr);
  }
}

TEST(BoardSetUp, MissingLibraryOrExportCountsAsAFailedFactoryCall) {
  FakeHost host;
  // The library lies in the current directory: a relative name would find it.
  CurrentDirectory inProgramDir(vz::ProgramDir());
  const std::string missing[] = {
      (vz::ProgramDir() / "no-such-liblcomp.so").string(),
      "liblcomp.so",  // a bare name is never searched for
      "./liblcomp.so",  // nor looked up from the current directory
      (vz::ProgramDir() / "test_acquisition").string(),  // a file that is no library
  };
  for (const std::string& path : missing) {
    SCOPED_TRACE(path);
    CAcquisition acq(&host);
    acq.SetBoardLibraryPath(path);
    vz::MessageRecorder messages;
    EXPECT_FALSE(acq.InitBoard(host.hardware));
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{"CallCreateInstance failed.Карта занята другим приложением",
                                        kNotConfigured}));
  }
  CAcquisition acq(&host);
  EXPECT_EQ(acq.BoardLibraryPath(), vz::ProgramDir() / "liblcomp.so");
}

TEST(BoardSetUp, TheLibraryIsLoadedOnceFromTheProgramFolder) {
  const std::filesystem::path path = vz::ProgramDir() / "liblcomp.so";
  void* first = LoadBoardLibrary(path);
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LoadBoardLibrary(path), first);
  // The program's factory is the one of the copy the tests drive.
  EXPECT_EQ(BoardFactory(), simboard::Factory());
  // A set-up with the default path uses that copy and loads nothing else.
  lcomp::ISimulator* sim = simboard::Fresh();
  ASSERT_NE(sim, nullptr);
  FakeHost host;
  CAcquisition acq(&host);
  ASSERT_TRUE(acq.InitBoard(host.hardware));
  ASSERT_TRUE(acq.InitBoard(host.hardware));
  EXPECT_EQ(sim->CallCount("CreateInstance"), 2u);
  EXPECT_EQ(LoadBoardLibrary(path), first);
}

TEST(BoardSetUp, TheStartUpDirectoryIsMadeCurrentBeforeTheFirmwareIsLoaded) {
  namespace fs = std::filesystem;
  const fs::path startup = fs::path(vz::test::TestHome()) / "startup";
  const fs::path elsewhere = fs::path(vz::test::TestHome()) / "elsewhere";
  fs::create_directories(startup);
  fs::create_directories(elsewhere);
  struct Case {
    const char* failing;  // nullptr: nothing fails
    bool madeCurrent;
  } cases[] = {{nullptr, true}, {"OpenLDevice", false}, {"LoadBios", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing ? c.failing : "no failure");
    lcomp::ISimulator* sim = simboard::Fresh();
    ASSERT_NE(sim, nullptr);
    CurrentDirectory at(elsewhere);
    FakeHost host;
    host.startupDir = startup;
    CAcquisition acq(&host);
    if (c.failing) {
      ASSERT_TRUE(sim->FailOperation(c.failing));
    }
    vz::MessageRecorder messages;
    EXPECT_EQ(acq.InitBoard(host.hardware), c.failing == nullptr);
    EXPECT_EQ(fs::equivalent(fs::current_path(), c.madeCurrent ? startup : elsewhere), true);
    sim->FailOperation(nullptr);
  }
}

TEST(BoardSetUp, RefusedOutputRequestsDoNotStopTheSetUp) {
  lcomp::ISimulator* sim = simboard::Fresh();
  ASSERT_NE(sim, nullptr);
  ASSERT_TRUE(sim->FailOperation("IoAsync"));
  FakeHost host;
  CAcquisition acq(&host);
  vz::MessageRecorder messages;
  EXPECT_TRUE(acq.InitBoard(host.hardware));
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_EQ(sim->CallCount("IoAsync"), 2u) << "configuration and output word 0, both tried";
  EXPECT_EQ(sim->CallCount("SetParametersStream"), 1u);
  sim->FailOperation(nullptr);
}

TEST(BoardSetUp, ARepeatedSetUpClosesAndReleasesThePreviousDevice) {
  lcomp::ISimulator* sim = simboard::Fresh();
  ASSERT_NE(sim, nullptr);
  FakeHost host;
  CAcquisition acq(&host);
  ASSERT_TRUE(acq.InitBoard(RecordWithChannels(6)));
  acq.StartBoard();
  sim->Advance(600);
  ASSERT_TRUE(acq.InitBoard(RecordWithChannels(10)));
  EXPECT_EQ(sim->CallCount("CreateInstance"), 2u);
  EXPECT_EQ(sim->CallCount("CloseLDevice"), 1u);
  // Two factory objects and the first interface.
  EXPECT_EQ(sim->CallCount("Release"), 3u);
  EXPECT_EQ(sim->ChannelCount(), 10u);
  EXPECT_EQ(acq.LastReadPosition(), 0u);
  // The hardware-settings command: stop and close, set up again.
  acq.StopBoard();
  EXPECT_FALSE(sim->Running());
  EXPECT_EQ(sim->CallCount("StopLDevice"), 1u);
  ASSERT_TRUE(acq.InitBoard(RecordWithChannels(6)));
}

TEST(ChannelCount, FramePositionsFollowTheCountsAndTheAdditionalChannel) {
  // Main channels with gain 1, the additional channel with gain 0.5: the
  // transform of one sample shows which rule a position follows.
  SysConfiguration cfg{};
  for (auto& e : cfg.Calibration[0]) e = {0, 0, 1000, 0};
  cfg.DopChan.DopKoef = 500;
  struct Case {
    int adc, dop;
    bool setUp;
    int channels, main, additional;  // -1: none
  } cases[] = {
      {31, 1, true, 16, 2, 15},
      {31, 0, true, 15, 2, -1},   // no additional channel: 2..14 spare
      {5, 0, true, 2, 2, -1},     // both positions main channels
      {3, 1, true, 2, 1, 1},
      {3, 0, true, 1, 1, -1},
      {1, 1, true, 1, 0, 0},      // the additional channel alone
      {5, 0, false, 16, 2, 15},   // not set up: the defaults, additional channel last
  };
  for (const Case& c : cases) {
    HardwareRecord r;
    r.AdcChannels = static_cast<uint8_t>(c.adc);
    r.DopChan = c.dop;
    r.LayoutByte = 2;
    const vz::FrameLayout l = CAcquisition::GetFrameLayout(r, c.setUp);
    SCOPED_TRACE(testing::Message() << c.adc << " " << c.dop << " " << c.setUp);
    EXPECT_EQ(l.boardSamples, c.adc + 1);
    EXPECT_EQ(l.channels, c.channels);
    EXPECT_EQ(l.mainChannels, c.main);
    EXPECT_EQ(l.AdditionalPosition(), c.additional);
    for (int p = 0; p < l.channels; ++p) {
      const vz::SignalPoint t = vz::TransformSample(1000, 0, p, cfg, l);
      const int expected = p < c.main ? 1000 : (p == c.additional ? 500 : 0);
      EXPECT_EQ(t.x, expected) << "position " << p;
    }
  }
}

TEST(ChannelCount, LayoutCountsOnlyWhileTheBoardIsSetUp) {
  struct Case {
    int adc, dop, layout;
    bool setUp;
    uint8_t k0, k1, k2;
  } cases[] = {
      {31, 1, 2, true, 16, 16, 2},
      {5, 1, 2, true, 3, 3, 2},
      {3, 1, 2, true, 2, 2, 1},   // one main channel: the smaller of 1 and 2
      {31, 0, 2, true, 16, 15, 2},
      {31, 1, 7, true, 16, 16, 7},
      {5, 1, 2, false, 31, 16, 2},
      {3, 1, 9, false, 31, 16, 9},  // the default of kind 2 is the layout byte itself
  };
  for (const Case& c : cases) {
    HardwareRecord r;
    r.AdcChannels = static_cast<uint8_t>(c.adc);
    r.DopChan = c.dop;
    r.LayoutByte = static_cast<uint8_t>(c.layout);
    EXPECT_EQ(CAcquisition::GetChannelCount(0, r, c.setUp), c.k0) << c.adc << " " << c.setUp;
    EXPECT_EQ(CAcquisition::GetChannelCount(1, r, c.setUp), c.k1) << c.adc << " " << c.setUp;
    EXPECT_EQ(CAcquisition::GetChannelCount(2, r, c.setUp), c.k2) << c.adc << " " << c.setUp;
  }
  // The program-wide counts ask the host's flag; without a host the defaults.
  FakeHost host;
  CurrentChannelLayout = RecordWithChannels(6);
  {
    CAcquisition acq(&host);
    host.boardSetUp = true;
    EXPECT_EQ(CAcquisition::GetChannelCount(0), 3);
    host.boardSetUp = false;
    EXPECT_EQ(CAcquisition::GetChannelCount(0), 31);
    host.boardSetUp = true;
    { CAcquisition tool; }  // an object of a tool, without a host
    EXPECT_EQ(CAcquisition::GetChannelCount(0), 3) << "the main frame's flag still counts";
  }
  EXPECT_EQ(CAcquisition::GetChannelCount(0), 31) << "no main frame any more";
}

}  // namespace
