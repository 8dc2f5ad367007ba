#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>

#include "files/FileStream.h"

namespace quindle::platform {

struct OutputState;

// The target of one save and the file its bytes are written into first; how
// they get from one to the other is the platform's business.
class PendingOutput {
 public:
  PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput();

  // Opens the target as "wb" would, without changing it yet, and sets
  // `stream` to the stream the bytes are to be written to.
  std::error_code Open(const char* targetPath, FileStream& stream);

  // Allocates `length` bytes for the output `stream` is to receive, before any
  // arrive. Only a hint: where the file system cannot, the bytes are written
  // without, and a full disk then fails the writes as it would have.
  void Reserve(std::FILE* stream, std::uint64_t length) noexcept;

  // Puts the bytes of `stream`, already flushed, in place and closes it.
  std::error_code Commit(FileStream stream);

  // Removes whatever Open created; the target is left as it was. Needs no
  // stream still open.
  void Discard() noexcept;

 private:
  std::unique_ptr<OutputState> state_;
};

// errno as an error code, EIO when a failing call did not set it.
std::error_code LastError();

// Removes the entry `name` of the folder open as descriptor `folder` (on
// Windows `name` is the whole path); async-signal-safe on POSIX.
void RemoveTemporaryEntry(int folder, const char* name) noexcept;

}  // namespace quindle::platform
