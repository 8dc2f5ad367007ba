#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace quindle::tool {

// How the waiting thread of RunInterruptible meets the platform: how the
// worker is started, woken up and waited for, and how a stop ends the
// process.
struct WorkWatch {
  std::function<std::thread(std::function<void()> body)> start;
  std::function<void()> wake;         // called by the worker once finished
  std::function<void()> waitForWake;  // returns once woken, or spuriously
  const std::atomic<int>* stopSignal;
  std::function<void(int signal)> end;  // does not return
};

// Runs `work` on a thread of its own while this thread waits, and returns its
// status or throws what it threw. A stop wins over finished work, so that a
// stop always ends with the signal's status.
int RunWatched(const std::function<int()>& work, const WorkWatch& watch);

}  // namespace quindle::tool
