// The acquisition reader on the board's own thread: its thread empties the
// ring into the program's buffer while the taker (the user-interface thread
// of the program, this thread here) is held up for longer than the ring
// lasts, and the output worker writes the digital output word through the
// same device meanwhile. On the ramp signal each sample is the low 16 bits
// of its absolute index, so a frame shows where it came from.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "acquisition/acquisitionreader.h"
#include "acquisition/vxdtest.h"
#include "platform/message.h"
#include "tests/acquisition/fakehost.h"
#include "tests/board/simboard.h"

namespace {

using namespace std::chrono_literals;

constexpr int kNch = 32;  // the default layout: 15 main channels and the additional one

struct Taken {
  std::vector<uint16_t> firsts;  // first sample of each frame taken, in order
  bool whole = true;             // every frame was a whole frame of the stream
};

class ReaderOnTheBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = simboard::Fresh(false, "ramp");
    ASSERT_NE(sim, nullptr);
    ASSERT_TRUE(acq.InitBoard(host.hardware));  // 32 samples a frame at 150 kHz
    host.boardSetUp = true;
    acq.StartBoard();
    acq.BeginRingReading();
  }
  void TearDown() override { sim->Reset(); }

  // Takes what the reader holds, as the tick does: a read of its own first.
  void TakeAll(vz::AcquisitionReader& reader, Taken& taken) {
    reader.ReadNow();
    const uint32_t frames = reader.BufferedFrames();
    std::vector<int16_t> samples(static_cast<size_t>(frames) * kNch);
    ASSERT_EQ(reader.Take(samples.data(), frames), frames);
    for (uint32_t f = 0; f < frames; ++f) {
      const int16_t* s = samples.data() + static_cast<size_t>(f) * kNch;
      for (int c = 1; c < kNch; ++c)
        if (static_cast<uint16_t>(s[c]) != static_cast<uint16_t>(s[0] + c)) taken.whole = false;
      taken.firsts.push_back(static_cast<uint16_t>(s[0]));
    }
  }
  // Takes every 10 ms for `ms`, held up once `heldMs` long in the middle,
  // while a worker writes the output word every 2 ms through the device lock.
  Taken Run(vz::AcquisitionReader& reader, int ms, int heldMs) {
    std::atomic<bool> done{false};
    std::atomic<int> words{0};
    std::thread worker([&] {
      uint16_t word = 0;
      while (!done.load()) {
        {
          std::lock_guard lock(deviceLock);
          if (acq.WriteDigitalOutput(word ^= 0x8000)) words.fetch_add(1);
        }
        std::this_thread::sleep_for(2ms);
      }
    });
    Taken taken;
    reader.Bind(&acq, &deviceLock);
    start = reader.StartAbsolute();
    reader.Start(10ms);
    const auto begin = std::chrono::steady_clock::now();
    bool held = false;
    while (std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(ms)) {
      TakeAll(reader, taken);
      if (!held && std::chrono::steady_clock::now() - begin > std::chrono::milliseconds((ms - heldMs) / 2)) {
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
      } else {
        std::this_thread::sleep_for(10ms);
      }
    }
    reader.Stop();
    TakeAll(reader, taken);
    done.store(true);
    worker.join();
    EXPECT_GT(words.load(), 20) << "the worker's writes overlapped the reading";
    return taken;
  }
  // Frames from the start of the reading to its end.
  uint64_t Span() const { return (acq.LastReadAbsolute() - start) / kNch; }
  static std::vector<size_t> Breaks(const Taken& t) {
    std::vector<size_t> breaks;
    for (size_t a = 1; a < t.firsts.size(); ++a)
      if (static_cast<uint16_t>(t.firsts[a] - t.firsts[a - 1]) != kNch) breaks.push_back(a);
    return breaks;
  }

  vz::MessageRecorder messages;
  lcomp::ISimulator* sim = nullptr;
  FakeHost host;
  CAcquisition acq{&host};
  std::mutex deviceLock;
  uint64_t start = 0;
};

TEST_F(ReaderOnTheBoard, AHoldUpFourTimesTheRingLosesNoFrame) {
  vz::AcquisitionReader reader;
  // The ring lasts 82 ms at 150 kHz.
  const Taken taken = Run(reader, 1200, 330);
  EXPECT_TRUE(taken.whole);
  EXPECT_EQ(reader.OverflowFrames(), 0u);
  EXPECT_TRUE(messages.Texts().empty()) << "the reader reports nothing itself";
  // The reader's thread may itself have been kept from running for a lap on
  // a loaded machine (the ring's own loss is counted): everything read is
  // accounted for either way.
  EXPECT_EQ(taken.firsts.size() + acq.LostFrames(), Span());
  if (acq.LostFrames() == 0) {
    EXPECT_TRUE(Breaks(taken).empty());
    EXPECT_GT(taken.firsts.size(), 1.0 * 150000 / kNch) << "a second at least";
  }
}

TEST_F(ReaderOnTheBoard, ABufferFullDropsTheFramesThatComeAfterInOnePieceAndCountsThem) {
  // 2048 frames of 32 samples, 0.44 s at 150 kHz, held up for a second.
  vz::AcquisitionReader reader(1u << 16);
  const Taken taken = Run(reader, 1600, 1000);
  ASSERT_EQ(reader.CapacityFrames(), 2048u);
  EXPECT_TRUE(taken.whole);
  ASSERT_GT(reader.OverflowFrames(), 0u);
  EXPECT_GE(acq.LostFrames(), reader.OverflowFrames());
  EXPECT_EQ(taken.firsts.size() + acq.LostFrames(), Span());
  EXPECT_TRUE(messages.Texts().empty()) << "the reader reports nothing itself";
  if (acq.LostFrames() == reader.OverflowFrames()) {
    // Only the buffer overflowed: the frames it held come first, then one hole.
    const std::vector<size_t> breaks = Breaks(taken);
    ASSERT_EQ(breaks.size(), 1u);
    const size_t b = breaks.front();
    EXPECT_GE(b, reader.CapacityFrames());
    EXPECT_EQ(static_cast<uint16_t>(taken.firsts[b] - taken.firsts[b - 1]),
              static_cast<uint16_t>((acq.LostFrames() + 1) * kNch));
  }
  // The loss is told once by the user-interface thread, with its count.
  acq.ReportLostFrames();
  acq.ReportLostFrames();
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("потеряно кадров: " + std::to_string(acq.LostFrames()) + "."), std::string::npos);
}

}  // namespace
