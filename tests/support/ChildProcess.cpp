/*
 * Forks children for tests: RunInChild turns how a child ended into one exit code, and
 * DropPrivileges leaves root from inside such a child.
 */
#include "support/ChildProcess.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace quindle::testing {

int RunInChild(const std::function<int()>& body) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

void DropPrivileges() {
  if (geteuid() != 0) return;
  const gid_t group = kNobody;
  // Groups and group id change before the user id, since once root is given up the process can no
  // longer change them.
  if (setgroups(1, &group) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
    _exit(kCannotDropPrivileges);
  }
}

}  // namespace quindle::testing
