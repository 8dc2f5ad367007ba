/*
 * Runs the work on a thread created by watch.start while this thread loops, sleeping in
 * waitForWake. The worker sets finished and calls wake when the work returns or throws. Each round
 * checks stopSignal before finished; on a nonzero signal, end is called and does not return.
 * Otherwise the worker is joined, and any exception it caught is thrown again here.
 */
#include "WatchedWork.h"

#include <exception>

namespace quindle::tool {

int RunWatched(const std::function<int()>& work, const WorkWatch& watch) {
  std::atomic<bool> finished{false};
  int status = 0;
  std::exception_ptr failure;
  std::thread worker = watch.start([&] {
    try {
      status = work();
    } catch (...) {
      failure = std::current_exception();
    }
    finished = true;
    watch.wake();
  });
  for (;;) {
    if (const int signal = watch.stopSignal->load(); signal != 0) {
      // The worker is detached because end does not return, so join is never reached and the
      // thread must not be destroyed while joinable.
      worker.detach();
      watch.end(signal);
    }
    if (finished) break;
    // A spurious return only repeats the checks, so it does no harm.
    watch.waitForWake();
  }
  worker.join();
  if (failure) std::rethrow_exception(failure);
  return status;
}

}  // namespace quindle::tool
