// Reading the board's ring with the deterministic board: the cases at the
// ring end, the frame boundaries, and the overrun report.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "tests/acquisition/fakehost.h"
#include "tests/acquisition/ringread_support.h"
#include "tests/board/simboard.h"

namespace {

constexpr uint32_t L = 12288;

struct RingFixture {
  lcomp::ISimulator* sim = nullptr;
  FakeHost host;
  CAcquisition acq{&host};
  FrameLog log;

  explicit RingFixture(int nch) {
    sim = simboard::Fresh();
    if (!sim) return;
    host.hardware = RecordWithChannels(nch);
    if (!acq.InitBoard(host.hardware)) return;
    host.boardSetUp = true;
    acq.StartBoard();
    acq.BeginRingReading();
    log.nch = static_cast<uint32_t>(nch);
  }
  bool Ready() const { return sim && acq.HasDevice(); }
  uint32_t Read(uint64_t advance) {
    sim->Advance(advance);
    const DataPacket packet = acq.ReadBoardData();
    EXPECT_TRUE(log.Take(packet, sim->SamplesWritten(), acq.LastReadAbsolute()));
    EXPECT_EQ(acq.LastReadAbsolute() % log.nch, 0u) << "read position off a frame boundary";
    EXPECT_EQ(acq.LastReadAbsolute() % L, acq.LastReadPosition());
    return packet.count;
  }
};

TEST(RingRead, NoFrameOrASingleFrameGivesAnEmptyPacket) {
  RingFixture f(6);
  ASSERT_TRUE(f.Ready());
  EXPECT_EQ(f.Read(0), 0u) << "nothing written";
  EXPECT_EQ(f.Read(5), 0u) << "part of a frame";
  EXPECT_EQ(f.Read(1), 0u) << "exactly one frame is left for the next read";
  EXPECT_EQ(f.Read(6), 2u) << "the single frame comes with the next one";
  EXPECT_EQ(f.Read(6 * 7 + 3), 7u);
  f.log.ExpectInOrderWithOnlyStraddlingSkips();
  EXPECT_EQ(f.log.frames.size(), 9u);
}

TEST(RingRead, AcrossTheRingEnd) {
  struct Case {
    int nch;
    uint64_t before, after;  // samples written before the first read, then before the second
    size_t skipped;          // frames passed over at the ring end
  } cases[] = {
      {6, L - 600, 1200, 0},    // 12288 is a multiple of 6: every frame
      {32, L - 320, 640, 0},
      {10, L - 598, 1200, 1},   // 12288 mod 10 = 8: the frame over the end is skipped
      {14, L - 702, 1400, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("nch " + std::to_string(c.nch));
    RingFixture f(c.nch);
    ASSERT_TRUE(f.Ready());
    ASSERT_GT(f.Read(c.before), 0u);
    ASSERT_LT(f.acq.LastReadPosition(), L);
    const uint64_t from = f.acq.LastReadAbsolute();
    ASSERT_GT(f.Read(c.after), 0u);
    ASSERT_GT(f.acq.LastReadAbsolute(), L) << "the second read went over the ring end";
    f.log.ExpectInOrderWithOnlyStraddlingSkips();
    const uint64_t expectedFrames = (f.acq.LastReadAbsolute() - 0) / c.nch;
    EXPECT_EQ(f.log.frames.size() + c.skipped, expectedFrames);
    (void)from;
  }
}

TEST(RingRead, SyncWordJustBeforeTheRingEndGivesNothingYet) {
  for (int nch : {6, 10, 32}) {
    SCOPED_TRACE(nch);
    RingFixture f(nch);
    ASSERT_TRUE(f.Ready());
    ASSERT_GT(f.Read(L / 2), 0u);
    // The sync word within the last NCh - 1 samples before the end.
    EXPECT_EQ(f.Read(L - L / 2 - static_cast<uint64_t>(nch) + 1), 0u);
    EXPECT_EQ(f.Read(nch - 2), 0u);
    // Once it has wrapped the frames come, with no frame lost but a straddler.
    EXPECT_GT(f.Read(5 * nch), 0u);
    f.log.ExpectInOrderWithOnlyStraddlingSkips();
  }
}

TEST(RingRead, ASingleFrameBeforeTheRingEndIsNotPassedOver) {
  // NCh 10: the frame boundaries of the first lap are multiples of 10; the
  // last whole frame before the end is 12270..12279, the straddler 12280.
  RingFixture f(10);
  ASSERT_TRUE(f.Ready());
  ASSERT_GT(f.Read(12275), 0u);
  EXPECT_EQ(f.acq.LastReadPosition(), 12270u) << "the frame at 12270 is not complete yet";
  ASSERT_GT(f.Read(12300 - 12275 + 40), 0u);
  f.log.ExpectInOrderWithOnlyStraddlingSkips();
  ASSERT_GE(f.log.frames.size(), 2u);
  EXPECT_NE(std::find(f.log.frames.begin(), f.log.frames.end(), 12270u), f.log.frames.end());
}

TEST(RingRead, PropertyRandomPollIntervalsBelowOneLap) {
  for (int nch : {6, 10, 32}) {
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE("nch " + std::to_string(nch) + " seed " + std::to_string(seed));
      RingFixture f(nch);
      ASSERT_TRUE(f.Ready());
      std::mt19937 rng(seed);
      // Mostly ticks of a few frames, now and then a long pause, always
      // less than a lap with what the last read left behind.
      std::uniform_int_distribution<uint64_t> small(0, 8 * static_cast<uint64_t>(nch));
      std::uniform_int_distribution<uint64_t> large(0, L - 4 * static_cast<uint64_t>(nch));
      std::bernoulli_distribution pause(0.1);
      vz::MessageRecorder messages;
      for (int tick = 0; tick < 3000; ++tick) {
        const uint64_t unread = f.sim->SamplesWritten() - f.acq.LastReadAbsolute();
        const uint64_t room = L - 2 * static_cast<uint64_t>(nch) - unread;
        f.Read(std::min(room, pause(rng) ? large(rng) : small(rng)));
      }
      f.log.ExpectInOrderWithOnlyStraddlingSkips();
      EXPECT_EQ(f.acq.LostFrames(), 0u);
      EXPECT_TRUE(messages.Texts().empty());
      // Everything up to the last read position was received or is a straddler.
      size_t straddlers = 0;
      for (uint64_t a = 0; a < f.acq.LastReadAbsolute(); a += nch)
        straddlers += FrameLog::Straddles(a, nch) ? 1 : 0;
      EXPECT_EQ(f.log.frames.size() + straddlers, f.acq.LastReadAbsolute() / nch);
      if (L % nch == 0) {
        EXPECT_EQ(straddlers, 0u);
      }
      EXPECT_GT(f.acq.LastReadAbsolute(), 20u * L) << "the run went round the ring many times";
    }
  }
}

TEST(RingRead, AnOverrunIsCountedAndReportedOncePerRecording) {
  RingFixture f(10);
  ASSERT_TRUE(f.Ready());
  vz::MessageRecorder messages;
  ASSERT_GT(f.Read(1000), 0u);
  const uint64_t before = f.acq.LastReadAbsolute();
  // More than a lap without a read: the unread frames are gone.
  EXPECT_EQ(f.Read(L + 5000), 0u);
  const uint64_t lost = f.acq.LostFrames();
  EXPECT_EQ(lost, (f.acq.LastReadAbsolute() - before) / 10);
  EXPECT_GE(lost, (L + 5000 - 10) / 10 - 1);
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find(std::to_string(lost)), std::string::npos);
  EXPECT_EQ(messages.Entries()[0].icon, vz::MsgIcon::Exclamation);
  // Reading goes on from the newest frame boundary with whole, ordered frames.
  const uint64_t resumed = f.acq.LastReadAbsolute();
  for (int i = 0; i < 50; ++i) f.Read(333);
  FrameLog after = f.log;
  after.frames.erase(std::remove_if(after.frames.begin(), after.frames.end(),
                                    [&](uint64_t a) { return a < resumed; }),
                     after.frames.end());
  after.ExpectInOrderWithOnlyStraddlingSkips(resumed);
  // A second overrun in the same recording adds to the count without a message.
  EXPECT_EQ(f.Read(2 * L), 0u);
  EXPECT_GT(f.acq.LostFrames(), lost);
  EXPECT_EQ(messages.Texts().size(), 1u);
  // The next recording starts from the newest frames, with no loss from the idle time.
  f.sim->Advance(5 * L);
  f.acq.BeginRingReading();
  EXPECT_EQ(f.acq.LostFrames(), 0u);
  EXPECT_GT(f.Read(500), 0u);
  EXPECT_EQ(f.acq.LostFrames(), 0u);
  EXPECT_EQ(messages.Texts().size(), 1u);
}

TEST(RingRead, WithoutABoardThePacketIsEmpty) {
  CAcquisition acq;
  EXPECT_EQ(acq.ReadBoardData().count, 0u);
  acq.BeginRingReading();
  EXPECT_EQ(acq.ReadBoardData().count, 0u);
}

// The acquisition timer's period against the ring at each total rate: well
// inside a lap everywhere (at most a quarter), never longer than 10 ms,
// never below 1 ms.
TEST(RingRead, TheTimerPeriodStaysWellInsideALapAtEveryRate) {
  struct Case {
    int rateKHz;
    int periodMs;
  };
  const Case kCases[] = {{-5, 10}, {0, 10}, {1, 10}, {150, 10}, {307, 10}, {308, 9}, {400, 7}, {3072, 1}, {100000, 1}};
  for (const Case& c : kCases) {
    const int period = CAcquisition::TimerPeriodMs(c.rateKHz);
    EXPECT_EQ(period, c.periodMs) << c.rateKHz << " kHz";
    if (c.rateKHz > 0 && c.rateKHz <= 3072) {
      EXPECT_LE(period * c.rateKHz * 4, static_cast<int>(L)) << "a quarter lap at " << c.rateKHz << " kHz";
    }
  }
}

}  // namespace
