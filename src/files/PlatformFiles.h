#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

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

// Opens a file to be read, as OpenFile(path, "rb") does and not inherited by
// programs started meanwhile; a folder is not opened but reported in
// `folder`. Sets errno when it fails.
FileStream OpenInput(const char* path, bool& folder);

// The first bytes of a file, read without reading any further.
struct FileStart {
  std::error_code openError;        // the file could not be opened
  bool folder = false;              // the path names a folder, which is not read
  std::error_code readError;        // reading failed after `bytes`
  std::vector<std::uint8_t> bytes;  // fewer than asked for when the file is shorter
};
FileStart ReadFileStart(const char* path, std::size_t count);

// Reads from an open descriptor (a pipe) until `size` bytes came or it
// ended; returns how many came, with `error` set when reading failed.
std::size_t ReadUpTo(int descriptor, std::uint8_t* data, std::size_t size, std::error_code& error);

// Whether the program `name` is found in one of the folders of PATH.
bool ProgramOnPath(const char* name);

}  // namespace quindle::platform
