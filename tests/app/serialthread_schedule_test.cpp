// The pulse schedules of the output thread, step by step without a thread.
#include <gtest/gtest.h>

#include <vector>

#include "app/serialthread.h"

namespace {

VihodConfiguration Outputs(int on1, int delay1, int dur1, int on2 = 0, int delay2 = 0, int dur2 = 0,
                           int on3 = 0, int delay3 = 0, int dur3 = 0) {
  VihodConfiguration v;
  v.bVihodVkl1 = on1, v.Zadergka1 = delay1, v.Dlitelnost1 = dur1;
  v.bVihodVkl2 = on2, v.Zadergka2 = delay2, v.Dlitelnost2 = dur2;
  v.bVihodVkl3 = on3, v.Zadergka3 = delay3, v.Dlitelnost3 = dur3;
  return v;
}

std::vector<int> SetPositions(const OutputSchedule& s, int output) {
  std::vector<int> q;
  for (int i = 0; i < OutputSchedule::kPositions; ++i) {
    if (s.Position(output, i)) q.push_back(i);
  }
  return q;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// Plays the schedule until it is empty; the words written, one per step.
std::vector<uint16_t> PlayOut(OutputSchedule& s, uint16_t word = 0, int maxSteps = 200) {
  std::vector<uint16_t> words;
  while (!s.Empty() && maxSteps-- > 0) {
    word = s.Step(word);
    words.push_back(word);
  }
  return words;
}

TEST(OutputPulses, PositionsFromDelayAndDuration) {
  static_assert(OutputSchedule::kPeriodMs == 100);
  struct Case {
    int on, delay, duration;
    std::vector<int> positions;
  } cases[] = {
      {1, 0, 200, {0, 1}},
      {1, 200, 400, {2, 3, 4, 5}},
      {1, 240, 100, {3}},              // 300 is the only start in [240, 340)
      {1, 30, 10, {}},                 // shorter than a period, between two starts
      {1, 0, 0, {}},
      {0, 0, 1000, {}},                // switched off: no pulses
      {1, 12000, 2000, Range(120, 127)},  // crosses into the second mask, cut at 128
      {1, 6300, 200, {63, 64}},        // the two masks join without a gap
      {1, 0, 100000, Range(0, 127)},
      {1, 7000, 100, {70}},            // past 6.4 s
      {1, 10000, 2000, Range(100, 119)},  // the longest delay and duration of the outputs page
      {1, 13000, 100, {}},             // beyond the schedule (no such delay can be set)
  };
  for (const auto& c : cases) {
    const OutputSchedule s = BuildOutputPulses(Outputs(c.on, c.delay, c.duration));
    EXPECT_EQ(SetPositions(s, 0), c.positions) << c.on << " " << c.delay << " " << c.duration;
    EXPECT_TRUE(SetPositions(s, 1).empty());
    EXPECT_TRUE(SetPositions(s, 2).empty());
  }
  // Each output has its own delay and duration.
  const OutputSchedule s = BuildOutputPulses(Outputs(1, 0, 100, 1, 100, 100, 1, 200, 200));
  EXPECT_EQ(SetPositions(s, 0), (std::vector<int>{0}));
  EXPECT_EQ(SetPositions(s, 1), (std::vector<int>{1}));
  EXPECT_EQ(SetPositions(s, 2), (std::vector<int>{2, 3}));
}

TEST(OutputPulses, PlayingWritesOneWordPerPosition) {
  // Output 1 after 200 ms for 400 ms, output 2 off, output 3 at once for 100 ms.
  OutputSchedule s = BuildOutputPulses(Outputs(1, 200, 400, 0, 0, 1000, 1, 0, 100));
  EXPECT_EQ(PlayOut(s), (std::vector<uint16_t>{0x2000, 0, 0x8000, 0x8000, 0x8000, 0x8000}));
  // Bits of the word that are no output are left as they are.
  OutputSchedule t = BuildOutputPulses(Outputs(0, 0, 0, 1, 0, 200));
  EXPECT_EQ(PlayOut(t, 0x0011), (std::vector<uint16_t>{0x4011, 0x4011}));
}

TEST(OutputPulses, DetectionsOneSecondApartMergeIntoOneLongerPulse) {
  const OutputSchedule detection = BuildOutputPulses(Outputs(1, 0, 2000));
  OutputSchedule s;
  s.Add(detection);
  std::vector<uint16_t> words;
  for (int i = 0; i < 10; ++i) words.push_back(s.Step(0));  // 1 s
  s.Add(detection);
  const std::vector<uint16_t> rest = PlayOut(s);
  words.insert(words.end(), rest.begin(), rest.end());
  // One pulse of 3 s: the first detection's 2 s extended by the second.
  EXPECT_EQ(words, std::vector<uint16_t>(30, 0x8000));
}

TEST(OutputPulses, StopDropsEverythingFromTheDelayOn) {
  struct Case {
    int delay, duration, stepsBeforeStop;
    int onStepsBefore, onStepsAfter;
  } cases[] = {
      // Positions 10..29; Stop after 15 steps: 5 played, positions 9.. dropped,
      // so 9 more (900 ms < the delay of 1000 ms).
      {1000, 2000, 15, 5, 9},
      // Stop before the pulse began: only what falls before the delay after Stop plays.
      {1000, 2000, 1, 0, 0},
      {1000, 2000, 5, 0, 4},
      // Delay 0: everything queued goes at once.
      {0, 2000, 10, 10, 0},
      // Delay 150: positions ending at or after 150 ms go (q >= 1); position 0 stays.
      {150, 3000, 4, 2, 1},
  };
  for (const auto& c : cases) {
    OutputSchedule s = BuildOutputPulses(Outputs(1, c.delay, c.duration));
    int before = 0;
    for (int i = 0; i < c.stepsBeforeStop; ++i) before += (s.Step(0) & 0x8000) ? 1 : 0;
    s.TrimAtStop(Outputs(1, c.delay, c.duration));
    int after = 0;
    for (uint16_t w : PlayOut(s)) after += (w & 0x8000) ? 1 : 0;
    EXPECT_EQ(before, c.onStepsBefore) << c.delay << "/" << c.duration;
    EXPECT_EQ(after, c.onStepsAfter) << c.delay << "/" << c.duration;
  }
  // Trimming goes by each output's own delay, whether it is on or not.
  OutputSchedule s;
  for (int q = 0; q < 128; ++q) s.Set(0, q), s.Set(1, q), s.Set(2, q);
  s.TrimAtStop(Outputs(0, 200, 0, 1, 0, 0, 1, 12800, 0));
  EXPECT_EQ(SetPositions(s, 0), (std::vector<int>{0}));
  EXPECT_TRUE(SetPositions(s, 1).empty());
  EXPECT_EQ(SetPositions(s, 2), Range(0, 126));
}

TEST(AlarmDuration, IndexToMilliseconds) {
  const std::pair<int, int> cases[] = {{0, 10}, {1, 500}, {2, 1500}, {3, 5000}, {4, 0}, {-1, 0}};
  for (const auto& [index, ms] : cases) EXPECT_EQ(AlarmDurationMs(index), ms) << index;
}

}  // namespace
