/*
 * Counts commits in progress under one mutex. Once WaitForCommits sets ending, no new CommitHold
 * can be acquired, and it blocks until every held one is released.
 */
#include <condition_variable>
#include <mutex>

#include "CommitsEnding.h"
#include "Interruption.h"

namespace quindle::tool {
namespace {

// The commits in progress, and whether the process is ending.
std::mutex commitMutex;
std::condition_variable commitsChanged;
int commitsHeld = 0;
bool ending = false;

}  // namespace

void WaitForCommits() {
  std::unique_lock lock(commitMutex);
  ending = true;
  commitsChanged.wait(lock, [] { return commitsHeld == 0; });
}

void CommitHold::Acquire() {
  if (held_) return;
  std::unique_lock lock(commitMutex);
  // Nothing resets ending, so after WaitForCommits an Acquire blocks for good.
  commitsChanged.wait(lock, [] { return !ending; });
  ++commitsHeld;
  held_ = true;
}

void CommitHold::Release() noexcept {
  if (!held_) return;
  {
    const std::lock_guard lock(commitMutex);
    --commitsHeld;
  }
  held_ = false;
  // Wakes WaitForCommits, which returns once the count reaches zero.
  commitsChanged.notify_all();
}

}  // namespace quindle::tool
