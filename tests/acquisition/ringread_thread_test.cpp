// The board's own thread writes the ring while the acquisition object polls
// it at about 1 ms, as the main frame's timer does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "tests/acquisition/fakehost.h"
#include "tests/acquisition/ringread_support.h"
#include "tests/board/simboard.h"

namespace {

TEST(RingReadLive, EveryFrameOfTwoSecondsArrivesInOrder) {
  lcomp::ISimulator* sim = simboard::Fresh(false, "ramp");
  ASSERT_NE(sim, nullptr);
  FakeHost host;  // the default hardware record: 32 ADC channels at 150 kHz
  CAcquisition acq(&host);
  vz::MessageRecorder messages;
  ASSERT_TRUE(acq.InitBoard(host.hardware));
  host.boardSetUp = true;
  acq.StartBoard();
  acq.BeginRingReading();
  FrameLog log;
  log.nch = 32;

  int reads = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    const DataPacket packet = acq.ReadBoardData();
    // Whatever the board wrote by now bounds the frames of this read.
    ASSERT_TRUE(log.Take(packet, sim->SamplesWritten()));
    ++reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  acq.StopBoard();
  // Take what the board wrote before it stopped.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(log.Take(acq.ReadBoardData(), sim->SamplesWritten()));
  const uint64_t written = sim->SamplesWritten();

  EXPECT_GT(reads, 100);
  ASSERT_GT(written, 12288u * 4) << "the board ran round its ring";
  const uint64_t readUpTo = acq.LastReadAbsolute();
  // 12288 is a multiple of 32: no frame straddles the ring end. At most the
  // one frame that a read always leaves for the next stays behind.
  // (With the sync word at 0 the frames up to the ring end wait for a later read.)
  if (written % 12288 != 0) {
    EXPECT_LE(written - readUpTo, 32u);
  }
  if (acq.LostFrames() == 0) {
    log.ExpectInOrderWithOnlyStraddlingSkips();
    EXPECT_EQ(log.frames.size(), readUpTo / 32);
    EXPECT_TRUE(messages.Texts().empty());
  } else {
    // The machine stalled longer than a ring lap: the loss is reported and
    // accounted for exactly.
    EXPECT_EQ(log.frames.size() + acq.LostFrames(), readUpTo / 32);
    EXPECT_EQ(messages.Texts().size(), 1u);
  }
  sim->Reset();
}

// The output worker writes the digital output word through the same device
// while the user-interface thread reads the ring and even sets the board up
// again (the hardware-settings command).
TEST(RingReadLive, OutputWordsFromAWorkerWhileTheRingIsRead) {
  lcomp::ISimulator* sim = simboard::Fresh(false, "eddy");
  ASSERT_NE(sim, nullptr);
  FakeHost host;
  host.boardStopped = false;  // no output word of its own at set-up
  CAcquisition acq(&host);
  vz::MessageRecorder messages;
  ASSERT_TRUE(acq.InitBoard(host.hardware));
  acq.StartBoard();
  acq.BeginRingReading();

  std::atomic<bool> stop{false};
  std::vector<uint16_t> sent;  // the worker's own: words the library took
  std::thread worker([&] {
    uint16_t word = 0;
    while (!stop.load()) {
      word = static_cast<uint16_t>(word == 0 ? 0x8000 : word >> 1);
      // Refused while the board is closed between two set-ups.
      if (acq.WriteDigitalOutput(word)) sent.push_back(word);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int round = 0; round < 3; ++round) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < until) {
      acq.ReadBoardData();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    acq.StopBoard();
    ASSERT_TRUE(acq.InitBoard(host.hardware));
    acq.StartBoard();
    acq.BeginRingReading();
  }
  stop.store(true);
  worker.join();
  acq.StopBoard();
  EXPECT_GT(sent.size(), 10u);
  // Every word the library took is on the timeline, in the order sent.
  ASSERT_EQ(sim->OutputEventCount(), sent.size());
  for (uint32_t i = 0; i < sim->OutputEventCount(); ++i) {
    EXPECT_EQ(sim->GetOutputEvent(i).word, sent[i]) << i;
    if (i > 0) {
      EXPECT_LE(sim->GetOutputEvent(i - 1).timeNs, sim->GetOutputEvent(i).timeNs);
    }
  }
  sim->Reset();
}

}  // namespace
