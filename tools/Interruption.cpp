#include "Interruption.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>
#include <utility>

#include "CommitsEnding.h"
#include "WatchedWork.h"
#include "files/ReplacingFile.h"

namespace quindle::tool {
namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores into it");

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> stopSignal{0};

// The self-pipe: the handler and the finished work each write a byte to wake
// the waiting thread.
int wakeRead = -1;
int wakeWrite = -1;

void Wake() noexcept {
  const char byte = 0;
  // A full pipe already holds a wake-up; nothing else can fail here.
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
}

void OnStopSignal(int signal) {
  const int savedErrno = errno;
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
  Wake();
  errno = savedErrno;
}

void InstallHandlers() {
  if (wakeRead >= 0) return;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot create a pipe");
  }
  wakeRead = ends[0];
  wakeWrite = ends[1];
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) {
    // A signal ignored on entry (a background job of a script, nohup) stays
    // ignored, as the shell meant it.
    struct sigaction current = {};
    sigaction(signal, nullptr, &current);
    if (current.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
  }
}

void Drain() noexcept {
  char bytes[64];
  while (read(wakeRead, bytes, sizeof bytes) > 0) {
  }
}

// Temporaries go only once the outputs being put in place are finished (one
// removed under a rename would turn a file about to be replaced into a
// failure), and right before the end, so that a worker still writing has no
// time to create another.
[[noreturn]] void EndInterrupted(int signal, const std::function<void(int)>& onInterrupted) {
  WaitForCommits();
  onInterrupted(signal);
  RemoveTemporariesInFlight();
  _exit(128 + signal);
}

}  // namespace

int RunInterruptible(const std::function<int()>& work,
                     const std::function<void(int signal)>& onInterrupted) {
  InstallHandlers();
  // Every thread the work starts inherits the blocked signals, so the handler
  // runs on this thread, which only waits.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (const int signal : kStopSignals) sigaddset(&stopSignals, signal);
  sigset_t previous;
  const auto start = [&](std::function<void()> body) {
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    std::thread worker(std::move(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return worker;
  };
  const auto waitForWake = [] {
    pollfd wake = {wakeRead, POLLIN, 0};
    poll(&wake, 1, -1);
    Drain();
  };
  return RunWatched(work, {start, Wake, waitForWake, &stopSignal,
                           [&](int signal) { EndInterrupted(signal, onInterrupted); }});
}

int StopSignal() noexcept { return stopSignal.load(); }

const char* SignalName(int signal) noexcept {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

void IgnoreFileSizeLimitSignal() noexcept { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace quindle::tool
