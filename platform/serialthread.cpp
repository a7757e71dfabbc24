/*
 * Parks and wakes one worker thread through a suspend count, a stop flag and one condition
 * variable, all changed under one mutex. Main holds the new thread until the count reaches 0, then
 * enters Run. The variable serves both directions: controllers wake the worker, and the worker
 * announces that it waits.
 */
#include "platform/serialthread.h"

#include <chrono>

namespace vz {

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() { StopAndJoin(); }

void WorkerThread::CreateSuspended() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return;
  suspendCount_ = 1;
  thread_ = std::thread([this] { Main(); });
}

void WorkerThread::Main() {
  {
    std::unique_lock lock(mutex_);
    waiting_ = true;
    cv_.notify_all();
    cv_.wait(lock, [this] { return suspendCount_ == 0 || stop_.load(); });
    waiting_ = false;
    if (stop_.load()) return;
  }
  Run();
}

int WorkerThread::Resume() {
  std::lock_guard lock(mutex_);
  const int previous = suspendCount_;
  if (suspendCount_ > 0) {
    if (--suspendCount_ == 0) cv_.notify_all();
  } else {
    // The worker is running, so the wake is kept for its next SuspendSelf. It is a flag: two such
    // calls still skip one suspension.
    wakePending_ = true;
  }
  return previous;
}

int WorkerThread::Suspend() {
  std::lock_guard lock(mutex_);
  return suspendCount_++;
}

void WorkerThread::SuspendSelf() {
  std::unique_lock lock(mutex_);
  if (wakePending_) {
    wakePending_ = false;
    return;
  }
  // Adds to outside suspensions: after one Suspend the count becomes 2 and takes two Resume calls.
  ++suspendCount_;
  waiting_ = true;
  cv_.notify_all();
  cv_.wait(lock, [this] { return suspendCount_ == 0 || stop_.load(); });
  waiting_ = false;
  wakePending_ = false;
}

void WorkerThread::SuspendPoint() {
  std::unique_lock lock(mutex_);
  if (suspendCount_ == 0 || stop_.load()) return;
  waiting_ = true;
  cv_.notify_all();
  cv_.wait(lock, [this] { return suspendCount_ == 0 || stop_.load(); });
  waiting_ = false;
}

void WorkerThread::SleepMs(int ms) {
  if (ms <= 0) return;
  std::unique_lock lock(mutex_);
  cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

bool WorkerThread::IsSuspended() {
  std::lock_guard lock(mutex_);
  return waiting_;
}

bool WorkerThread::WaitUntilSuspended(int timeoutMs) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return waiting_; });
}

void WorkerThread::StopAndJoin() {
  {
    // Without the mutex, stop could fall between a waiter's check and its sleep, and the notify
    // would be missed.
    std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  cv_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace vz
