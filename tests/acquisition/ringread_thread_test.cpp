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
  // The board runs from its start; reading begins at its newest frame then.
  const uint64_t begin = acq.LastReadAbsolute();
  FrameLog log;
  log.nch = 32;

  int reads = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    const DataPacket packet = acq.ReadBoardData();
    // Whatever the board wrote by now bounds the frames of this read.
    ASSERT_TRUE(log.Take(packet, sim->SamplesWritten(), acq.LastReadAbsolute()));
    ++reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  acq.StopBoard();
  // Take what the board wrote before it stopped.
  for (int i = 0; i < 3; ++i) {
    const DataPacket packet = acq.ReadBoardData();
    ASSERT_TRUE(log.Take(packet, sim->SamplesWritten(), acq.LastReadAbsolute()));
  }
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
    log.ExpectInOrderWithOnlyStraddlingSkips(begin);
    EXPECT_EQ(log.frames.size(), (readUpTo - begin) / 32);
    EXPECT_TRUE(messages.Texts().empty());
  } else {
    // The machine stalled longer than a ring lap: the loss is reported and
    // accounted for exactly.
    EXPECT_EQ(log.frames.size() + acq.LostFrames(), (readUpTo - begin) / 32);
    EXPECT_EQ(messages.Texts().size(), 1u);
  }
  sim->Reset();
}

// The output worker writes the digital output word through the same device
// while the user-interface thread reads the ring and even sets the board up
// again (the hardware-settings command). Each round of reading lasts until
// the worker has got a number of words through, however slowly the machine
// runs, so that every round really overlaps the worker's writes.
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

  constexpr int kRounds = 3;
  constexpr int kWordsPerRound = 20;
  constexpr int kReadsPerRound = 50;
  std::atomic<bool> stop{false};
  std::atomic<int> accepted{0};  // words the library took so far
  std::vector<uint16_t> sent;    // the worker's own: words the library took
  std::thread worker([&] {
    uint16_t word = 0;
    while (!stop.load()) {
      word = static_cast<uint16_t>(word == 0 ? 0x8000 : word >> 1);
      // Refused while the board is closed between two set-ups.
      if (acq.WriteDigitalOutput(word)) {
        sent.push_back(word);
        accepted.fetch_add(1);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // The worker is stopped and joined however the test ends.
  struct Joiner {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Joiner() {
      stop.store(true);
      if (thread.joinable()) thread.join();
    }
  } joiner{stop, worker};
  // Only a guard against a hang; nothing is measured against it.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (int round = 0; round < kRounds; ++round) {
    const int before = accepted.load();
    int reads = 0;
    while (reads < kReadsPerRound || accepted.load() - before < kWordsPerRound) {
      ASSERT_LT(std::chrono::steady_clock::now(), giveUp)
          << "round " << round << ": the worker's words are not taken";
      acq.ReadBoardData();
      ++reads;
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
  EXPECT_GE(sent.size(), static_cast<size_t>(kRounds * kWordsPerRound));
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

// Reads that come about one ring lap apart: the board overwrites the
// oldest unread frames, sometimes while they are being copied. Whatever
// a read hands out must be whole frames of the stream in order, and every
// frame up to the last read position is either received or counted lost.
TEST(RingReadLive, ReadsThatLagAboutALapGiveWholeFramesOrCountTheLoss) {
  lcomp::ISimulator* sim = simboard::Fresh(false, "ramp");
  ASSERT_NE(sim, nullptr);
  FakeHost host;  // 32 ADC channels at 150 kHz: one lap is 81.92 ms
  CAcquisition acq(&host);
  vz::MessageRecorder messages;
  ASSERT_TRUE(acq.InitBoard(host.hardware));
  host.boardSetUp = true;
  acq.StartBoard();
  acq.BeginRingReading();
  const uint64_t begin = acq.LastReadAbsolute();
  FrameLog log;
  log.nch = 32;

  // Pauses around one lap, in steps of a tenth of a millisecond.
  const int pausesUs[] = {80000, 81500, 81900, 82300, 79000, 81700, 83000, 81800, 81000, 82000};
  for (int round = 0; round < 3; ++round) {
    for (int pause : pausesUs) {
      std::this_thread::sleep_for(std::chrono::microseconds(pause));
      // Then a short tick, so that reading goes on from where it stands.
      for (int tick = 0; tick < 2; ++tick) {
        const DataPacket packet = acq.ReadBoardData();
        ASSERT_TRUE(log.Take(packet, sim->SamplesWritten(), acq.LastReadAbsolute()));
      }
    }
  }
  acq.StopBoard();
  uint64_t next = begin;
  for (uint64_t abs : log.frames) {
    ASSERT_GE(abs, next) << "out of order or repeated";
    next = abs + log.nch;
  }
  EXPECT_EQ(log.frames.size() + acq.LostFrames(), (acq.LastReadAbsolute() - begin) / log.nch)
      << "every frame is received or counted lost";
  if (acq.LostFrames() > 0) {
    EXPECT_EQ(messages.Texts().size(), 1u) << "the loss is reported once";
  }
  sim->Reset();
}

}  // namespace
