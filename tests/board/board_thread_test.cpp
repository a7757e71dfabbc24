// The board's own thread writes the ring in steps of the interrupt step and
// stores the sync word after the samples it covers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/board/simboard.h"

namespace {

TEST(BoardThread, WritesWholeStepsAndTheSyncWordFollowsTheSamples) {
  lcomp::ISimulator* sim = simboard::Fresh(false, "ramp");
  ASSERT_NE(sim, nullptr);
  lcomp::IUnknownBoard* unk = simboard::Factory()(0);
  ASSERT_NE(unk, nullptr);
  void* out = nullptr;
  ASSERT_GE(unk->QueryInterface(lcomp::kIidLDevice, &out), 0);
  unk->Release();
  auto* dev = static_cast<lcomp::ILDevice*>(out);
  ASSERT_NE(dev->OpenLDevice(), 0);
  ASSERT_EQ(dev->LoadBios("l780"), 0);
  lcomp::StreamParameters sp;
  // A slow rate, so that a busy machine cannot take this thread away for the
  // whole time the 16-bit ramp still tells the steps apart.
  sp.rate = 20;
  sp.channelCount = 32;
  ASSERT_EQ(dev->FillDAQparameters(&sp), 0);
  uint32_t size = 512000;
  void* ring = nullptr;
  void* sync = nullptr;
  ASSERT_EQ(dev->SetParametersStream(&sp, &size, &ring, &sync, 1), 0);
  ASSERT_EQ(dev->InitStartLDevice(), 0);
  ASSERT_EQ(dev->StartLDevice(), 0);
  auto* samples = static_cast<int16_t*>(ring);
  auto* word = static_cast<int16_t*>(sync);

  int checks = 0;
  uint64_t last = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < until) {
    const int16_t p = std::atomic_ref<int16_t>(*word).load(std::memory_order_acquire);
    const uint64_t written = dev->SamplesWritten();
    ASSERT_GE(p, 0);
    ASSERT_LT(p, 12288);
    EXPECT_EQ(p % 96, 0) << "the sync word moves in interrupt steps";
    EXPECT_GE(written, last);
    last = written;
    // The sample just below the sync word is complete: the ramp value of its index.
    if (written >= 96 && written < 65536) {  // while the 16-bit ramp keeps steps of 96 apart
      const uint32_t below = (static_cast<uint32_t>(p) + 12288 - 1) % 12288;
      const int16_t v = std::atomic_ref<int16_t>(samples[below]).load(std::memory_order_relaxed);
      // Only while the board has not come round to that slot again since:
      // on a busy machine this thread can sleep for a lap or more.
      const uint64_t after = dev->SamplesWritten();
      if (after < 65536 && after - written < 12288 - 2 * 96) {
        EXPECT_EQ(static_cast<uint16_t>(v) % 96, 95u) << "last sample of a step";
        ++checks;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GT(last, 0u);
  EXPECT_GT(checks, 0) << "no read while the ramp still tells the steps apart";
  EXPECT_EQ(dev->StopLDevice(), 0);
  EXPECT_FALSE(sim->Running());
  const uint64_t stopped = dev->SamplesWritten();
  EXPECT_EQ(stopped % 96, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(dev->SamplesWritten(), stopped) << "a stopped board writes nothing";
  dev->CloseLDevice();
  dev->Release();
  sim->Reset();
}

}  // namespace
