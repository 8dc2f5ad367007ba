#pragma once

#include <functional>

namespace quindle::tool {

// Runs `work` on a thread of its own while the calling thread waits for it to
// finish or for SIGINT or SIGTERM, and returns its status.
//
// On such a signal every temporary file still in flight is removed at once (a
// target is then either as it was or completely replaced), `onInterrupted`
// prints what was done, and the process ends with status 128 + the signal's
// number (130, 143) without waiting for the work.
int RunInterruptible(const std::function<int()>& work,
                     const std::function<void(int signal)>& onInterrupted);

// The signal that asked the tool to stop, or 0; workers look before each file.
int StopSignal() noexcept;

// "SIGINT", "SIGTERM".
const char* SignalName(int signal) noexcept;

// A write beyond the file-size limit then fails with "File too large" and is
// reported like any other write failure, instead of killing the tool.
void IgnoreFileSizeLimitSignal() noexcept;

}  // namespace quindle::tool
