/*
 * Runs one command at a time on a worker thread, with the command word as its state machine. Run
 * dispatches on that word: an indication passes from request to beep to idle, while a pulse
 * request or a trim changes the queued schedule and then leads into playing, which repeats until
 * the schedule is empty. The worker moves the word on mainly by compare-and-swap, so a command
 * posted meanwhile survives. The mutex guards the level, the schedules and the caption, and it is
 * released before the owner is called.
 */
#include "app/serialthread.h"

#include <algorithm>

#include "platform/beep.h"

namespace {

const int32_t* Delays(const VihodConfiguration& v, int32_t out[3]) {
  out[0] = v.Zadergka1, out[1] = v.Zadergka2, out[2] = v.Zadergka3;
  return out;
}

}  // namespace

bool OutputSchedule::Empty() const {
  for (const auto& m : masks) {
    if (m[0] != 0 || m[1] != 0) return false;
  }
  return true;
}

// Position 70 is bit 6 of word 1. Output must be 0 to 2 and q 0 to 127, as neither is checked.
bool OutputSchedule::Position(int output, int q) const {
  return (masks[static_cast<size_t>(output)][static_cast<size_t>(q / 64)] >> (q % 64)) & 1u;
}

void OutputSchedule::Set(int output, int q) {
  masks[static_cast<size_t>(output)][static_cast<size_t>(q / 64)] |= uint64_t{1} << (q % 64);
}

void OutputSchedule::Clear(int output, int q) {
  masks[static_cast<size_t>(output)][static_cast<size_t>(q / 64)] &= ~(uint64_t{1} << (q % 64));
}

void OutputSchedule::Add(const OutputSchedule& pulses) {
  for (size_t k = 0; k < masks.size(); ++k) {
    masks[k][0] |= pulses.masks[k][0];
    masks[k][1] |= pulses.masks[k][1];
  }
}

void OutputSchedule::TrimAtStop(const VihodConfiguration& outputs) {
  int32_t delays[3];
  Delays(outputs, delays);
  for (int q = 0; q < kPositions; ++q) {
    for (int k = 0; k < kOutputs; ++k) {
      // With a delay of 250 ms, positions 0 and 1 end at 100 and 200 ms and stay; position 2 ends
      // at 300 ms, so it and all later ones are cleared.
      if (static_cast<int64_t>(delays[k]) <= static_cast<int64_t>(q + 1) * kPeriodMs) Clear(k, q);
    }
  }
}

uint16_t OutputSchedule::Step(uint16_t word) {
  for (int k = 0; k < kOutputs; ++k) {
    // Outputs 0, 1 and 2 drive bits 0x8000, 0x4000 and 0x2000; the other bits of word pass through
    // unchanged.
    const auto bit = static_cast<uint16_t>(0x8000u >> k);
    if (masks[static_cast<size_t>(k)][0] & 1u)
      word = static_cast<uint16_t>(word | bit);
    else
      word = static_cast<uint16_t>(word & ~bit);
    auto& m = masks[static_cast<size_t>(k)];
    // The lowest bit of the second word moves to the top of the first, so position 64 becomes 63.
    // This must happen before the second word is shifted, or that bit would be lost.
    m[0] = (m[0] >> 1) | ((m[1] & 1u) << 63);
    m[1] >>= 1;
  }
  return word;
}

OutputSchedule BuildOutputPulses(const VihodConfiguration& v) {
  const int32_t on[3] = {v.bVihodVkl1, v.bVihodVkl2, v.bVihodVkl3};
  const int32_t duration[3] = {v.Dlitelnost1, v.Dlitelnost2, v.Dlitelnost3};
  int32_t delay[3];
  Delays(v, delay);
  OutputSchedule s;
  for (int k = 0; k < OutputSchedule::kOutputs; ++k) {
    if (!on[k]) continue;
    for (int q = 0; q < OutputSchedule::kPositions; ++q) {
      const int64_t t = static_cast<int64_t>(q) * OutputSchedule::kPeriodMs;
      // A delay of 250 ms and a duration of 300 ms set positions 3, 4 and 5 (300, 400 and 500 ms).
      // The sum is formed in 64 bits so that large settings cannot overflow.
      if (delay[k] <= t && t < static_cast<int64_t>(delay[k]) + duration[k]) s.Set(k, q);
    }
  }
  return s;
}

int AlarmDurationMs(int index) { return ZadergkaIndexToMs(index); }

SerialThread::SerialThread() = default;

// The thread must end here, while the members that Run uses still exist.
SerialThread::~SerialThread() { StopAndJoin(); }

bool SerialThread::SwapCommand(int16_t from, int16_t to) {
  return CommandWord().compare_exchange_strong(from, to);
}

void SerialThread::ResumeUntilRunning() {
  // A thread held by more than its own suspension is resumed until it runs.
  for (int i = 0; i < 64 && Resume() > 1; ++i) {
  }
}

void SerialThread::WaitIndicator(int level) {
  {
    std::lock_guard lock(mutex_);
    // A weaker request cannot lower a level still waiting to be shown. Level and command change
    // under one lock, so IndicationPass cannot reset the level between them.
    level_ = std::max(level, level_);
    SetCommand(kIndicate);
  }
  ResumeUntilRunning();
}

int SerialThread::Level() const {
  std::lock_guard lock(mutex_);
  return level_;
}

void SerialThread::RequestOutputPulses() {
  SetCommand(kAddPulses);
  ResumeUntilRunning();
}

void SerialThread::RequestOutputTrim() {
  SetCommand(kTrimAtStop);
  Resume();
}

void SerialThread::BuildOutputMasks() {
  SerialThreadOwner* owner = owner_.load();
  // The copy is taken before locking, so the owner is never called with the mutex held.
  const SysConfiguration cfg = owner ? owner->ConfigurationCopy() : SysConfiguration{};
  const OutputSchedule pulses = BuildOutputPulses(cfg.Vihod);
  std::lock_guard lock(mutex_);
  newPulses_ = pulses;
}

OutputSchedule SerialThread::Schedule() const {
  std::lock_guard lock(mutex_);
  return schedule_;
}

OutputSchedule SerialThread::NewPulses() const {
  std::lock_guard lock(mutex_);
  return newPulses_;
}

uint16_t SerialThread::OutputWord() const { return outputWord_.load(); }

void SerialThread::PostTextCommand(const std::string& caption, int range, int position) {
  {
    std::lock_guard lock(mutex_);
    progressCaption_ = caption;
  }
  // Range and position are stored before the command, so a worker that sees the new command also
  // finds its values.
  progressRange_.store(range);
  progressPosition_.store(position);
  SetCommand(kProgress);
  Resume();
}

void SerialThread::SetProgressPosition(int position) {
  progressPosition_.store(position);
  SerialThreadOwner* owner = owner_.load();
  if (!owner) return;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  // The position is already stored at this point, so a call within 30 ms of the last one skips
  // only the interface refresh, not the progress.
  if (now - lastKeepAliveMs_.load() < 30) return;
  lastKeepAliveMs_.store(now);
  owner->KeepUserInterfaceAlive();
}

std::string SerialThread::ProgressCaption() const {
  std::lock_guard lock(mutex_);
  return progressCaption_;
}

// No resume is needed while the progress command is active: ProgressPass does not suspend, so Run
// sees the change after its short sleep and hides the window.
void SerialThread::EndProgress() { SetCommand(kIdle); }

void SerialThread::Run() {
  while (!StopRequested()) {
    SuspendPoint();
    if (StopRequested()) break;
    const int16_t command = Command();
    if (command != kProgress && progressShown_) {
      progressShown_ = false;
      if (SerialThreadOwner* owner = owner_.load()) owner->HideProgress();
    }
    switch (command) {
      case kIndicate:
        // Marking the request as taken lets IndicationPass recognise a later one, which sets the
        // word back to kIndicate.
        SwapCommand(kIndicate, kIndicating);
        SleepMs(50);
        // A request that came meanwhile is taken into this indication.
        SwapCommand(kIndicate, kIndicating);
        continue;
      case kIndicating:
        IndicationPass();
        continue;
      case kAddPulses: {
        BuildOutputMasks();
        {
          std::lock_guard lock(mutex_);
          schedule_.Add(newPulses_);
        }
        // A command that came meanwhile (another detection, Stop) is seen
        // on the next pass instead of being overwritten.
        SwapCommand(kAddPulses, kPlay);
        continue;
      }
      case kTrimAtStop: {
        SerialThreadOwner* owner = owner_.load();
        const SysConfiguration cfg = owner ? owner->ConfigurationCopy() : SysConfiguration{};
        {
          std::lock_guard lock(mutex_);
          schedule_.TrimAtStop(cfg.Vihod);
        }
        SwapCommand(kTrimAtStop, kPlay);
        continue;
      }
      case kPlay:
        PlayPass();
        continue;
      case kProgress:
        ProgressPass();
        continue;
      default:
        break;
    }
    // Nothing to do: wait for the next command instead of spinning.
    SuspendSelf();
  }
}

void SerialThread::IndicationPass() {
  SerialThreadOwner* owner = owner_.load();
  const SysConfiguration cfg = owner ? owner->ConfigurationCopy() : SysConfiguration{};
  int level = 0;
  {
    std::lock_guard lock(mutex_);
    level = level_;
  }
  if (owner && level == 1) owner->SetIndicatorColor("Yellow");
  if (owner && level == 2) owner->SetIndicatorColor("Red");
  if (level > 0) {
    // The pitch falls as the level rises: 880 Hz at level 1, 440 Hz at level 2.
    vz::Beep(static_cast<uint32_t>(880 / level),
             static_cast<uint32_t>(AlarmDurationMs(cfg.Porogi.ZadergkaIndex)));
  }
  bool finished = false;
  {
    std::lock_guard lock(mutex_);
    // A new request during the beep (command 1 again) is carried out next,
    // with the level it raised; otherwise the indication ends.
    if (Command() != kIndicate) {
      level_ = 0;
      SetCommand(kIdle);
      finished = true;
    }
  }
  if (!finished) return;
  if (owner) owner->SetIndicatorColor("No");
  SuspendSelf();
}

void SerialThread::PlayPass() {
  SerialThreadOwner* owner = owner_.load();
  uint16_t word = 0;
  bool empty = false;
  {
    // Testing, stepping and storing under one lock keeps the schedule and the output word in
    // agreement for other threads.
    std::lock_guard lock(mutex_);
    empty = schedule_.Empty();
    word = outputWord_.load();
    if (empty)
      word = static_cast<uint16_t>(word & ~0xE000u);
    else
      word = schedule_.Step(word);
    outputWord_.store(word);
  }
  if (owner) owner->WriteOutputWord(word);
  if (empty) {
    playing_ = false;
    // If another command arrived during the last write, the swap fails and the thread stays awake
    // to carry it out.
    if (SwapCommand(kPlay, kIdle)) SuspendSelf();
    return;
  }
  // One position per period, counted from the first step so that the
  // writes do not add up to a drift.
  const auto now = std::chrono::steady_clock::now();
  const auto period = std::chrono::milliseconds(OutputSchedule::kPeriodMs);
  // A first step, or one more than a period late, restarts the clock instead of rushing to catch
  // up. A step due at 1000 ms but run at 1030 sleeps 70 ms to reach 1100; run at 1150, it sets the
  // next one to 1250.
  if (!playing_ || now > nextStep_ + period) nextStep_ = now;
  playing_ = true;
  nextStep_ += period;
  const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(nextStep_ - now).count();
  SleepMs(static_cast<int>(rest));
}

// The command stays kProgress, so Run repeats this pass about every 50 ms and picks up new
// positions without a further command.
void SerialThread::ProgressPass() {
  if (SerialThreadOwner* owner = owner_.load()) {
    owner->UpdateProgress(ProgressCaption(), progressRange_.load(), progressPosition_.load());
  }
  progressShown_ = true;
  SleepMs(50);
}
