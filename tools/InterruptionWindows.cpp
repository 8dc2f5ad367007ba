#include "Interruption.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include "CommitsEnding.h"
#include "WatchedWork.h"
#include "WindowsConsole.h"
#include "files/ReplacingFile.h"

namespace quindle::tool {
namespace {

std::atomic<int> stopSignal{0};

// Set by the console's handler, and by the work once finished.
HANDLE wake = nullptr;

// The console calls this on a thread of its own. Ctrl-C and Ctrl-Break ask
// the tool to stop as SIGINT would; closing the window, logging off and
// shutting down as SIGTERM, and for those the process is ended once the
// handler returns, so it waits here for the waiting thread to end it first.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
      signal = SIGINT;
      break;
    case CTRL_BREAK_EVENT:
      signal = SIGBREAK;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = SIGTERM;
      break;
    default:
      return FALSE;
  }
  int none = 0;
  stopSignal.compare_exchange_strong(none, signal);
  SetEvent(wake);
  if (signal == SIGTERM) Sleep(INFINITE);
  return TRUE;
}

void InstallHandler() {
  if (wake != nullptr) return;
  wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (wake == nullptr) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "cannot create an event");
  }
  // A program started with Ctrl-C ignored (a new process group) keeps it
  // ignored: the console then calls no handler for it.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// As on POSIX: the outputs being put in place are finished first, then the
// temporaries go, right before the end. The end is that of _exit: no exit
// handlers and no detaching of DLLs, whose run time would wait for locks that
// the workers, stopped in the middle of a read or a write, still hold.
[[noreturn]] void EndInterrupted(int signal, const std::function<void(int)>& onInterrupted) {
  WaitForCommits();
  onInterrupted(signal);
  std::fflush(stderr);
  RemoveTemporariesInFlight();
  RestoreConsole();
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(128 + signal));
  ExitProcess(static_cast<UINT>(128 + signal));  // should ending itself ever fail
}

}  // namespace

int RunInterruptible(const std::function<int()>& work,
                     const std::function<void(int signal)>& onInterrupted) {
  InstallHandler();
  const auto start = [](std::function<void()> body) { return std::thread(std::move(body)); };
  const auto waitForWake = [] { WaitForSingleObject(wake, INFINITE); };
  return RunWatched(work, {start, [] { SetEvent(wake); }, waitForWake, &stopSignal,
                           [&](int signal) { EndInterrupted(signal, onInterrupted); }});
}

int StopSignal() noexcept { return stopSignal.load(); }

const char* SignalName(int signal) noexcept {
  switch (signal) {
    case SIGINT:
      return "Ctrl-C";
    case SIGBREAK:
      return "Ctrl-Break";
    case SIGTERM:
      return "the console closing";
    default:
      return "a console event";
  }
}

// Windows has no file-size limit signal.
void IgnoreFileSizeLimitSignal() noexcept {}

}  // namespace quindle::tool
