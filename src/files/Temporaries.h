#pragma once

#include <string>

namespace quindle {

// A fresh name for a temporary file: hidden, random, ending in ".tmp".
std::string NewTemporaryName();

// The temporaries this process is writing, kept in a fixed table that a signal
// handler may walk (RemoveTemporariesInFlight in ReplacingFile.h).
//
// Registers the temporary `name` in the folder open as descriptor `folder`
// (on Windows `folder` is unused and `name` is the whole path) and returns its
// slot. A temporary is registered before it is created, so that no moment
// exists in which it is on disk but unknown to the table. -1 when the table
// is full or the name too long; such a temporary is removed only by its owner.
// Once RemoveTemporariesInFlight has begun, the process is ending: the
// calling thread waits for the end instead of creating a file nobody would
// remove.
int RegisterTemporary(int folder, const char* name) noexcept;

// Says that the temporary of `slot` now exists; -1 is ignored.
void TemporaryCreated(int slot) noexcept;

// Forgets a slot once its temporary has been renamed or removed, or could not
// be created; -1 is ignored.
void ReleaseTemporary(int slot) noexcept;

}  // namespace quindle
