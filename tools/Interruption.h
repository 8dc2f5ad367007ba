#pragma once

#include <functional>

namespace quindle::tool {

// Runs `work` on a thread of its own while the calling thread waits for it to
// finish or for SIGINT, SIGTERM or SIGHUP, and returns its status.
//
// On such a signal, outputs being put in place under a CommitHold are
// finished, every temporary file still in flight is removed, `onInterrupted`
// prints what was done, and the process ends with status 128 + the signal's
// number (129, 130, 143) without waiting for the rest of the work. A target is
// then either as it was or completely replaced, also one rewritten in place.
int RunInterruptible(const std::function<int()>& work,
                     const std::function<void(int signal)>& onInterrupted);

// Holds the end of the process from just before an output is put in place
// until the file is counted: copying into a target in place is not atomic,
// and a count must match the targets replaced. Once a signal has asked the
// tool to stop, Acquire waits for the end of the process.
class CommitHold {
 public:
  CommitHold() = default;
  CommitHold(const CommitHold&) = delete;
  CommitHold& operator=(const CommitHold&) = delete;
  ~CommitHold() { Release(); }
  void Acquire();
  void Release() noexcept;

 private:
  bool held_ = false;
};

// The signal that asked the tool to stop, or 0; workers look before each file.
int StopSignal() noexcept;

// "SIGINT", "SIGTERM", "SIGHUP".
const char* SignalName(int signal) noexcept;

// A write beyond the file-size limit then fails with "File too large" and is
// reported like any other write failure, instead of killing the tool.
void IgnoreFileSizeLimitSignal() noexcept;

}  // namespace quindle::tool
