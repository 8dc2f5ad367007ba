#pragma once

namespace quindle::tool {

// Lets no further CommitHold be acquired and waits for those held: the end
// of an interrupted process, on every platform.
void WaitForCommits();

}  // namespace quindle::tool
