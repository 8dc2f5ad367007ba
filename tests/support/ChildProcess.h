#pragma once

#include <functional>

namespace quindle::testing {

// Runs `body` in a forked child and returns its exit code, or 128 + the
// number of the signal that ended it. The child never returns into the test
// framework: it ends with _exit.
int RunInChild(const std::function<int()>& body);

// In a child: gives up root for the unprivileged user nobody (group nogroup),
// or stays as it is when not root. Ends the child with kCannotDropPrivileges
// when that fails.
void DropPrivileges();
inline constexpr int kCannotDropPrivileges = 125;

// The user and group DropPrivileges becomes.
inline constexpr unsigned kNobody = 65534;

}  // namespace quindle::testing
