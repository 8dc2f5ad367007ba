#pragma once

#include <sys/wait.h>
#include <unistd.h>

namespace quindle::testing {

// Runs `job` in a forked child, so that what it measures or limits belongs
// to it alone; returns its exit status, or 100 + the signal that ended it.
template <typename Job>
int InChild(Job job) {
  const pid_t child = fork();
  if (child == 0) {
    _exit(job());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace quindle::testing
