#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "files/FileStream.h"

namespace quindle::tool {

// A stream over a descriptor that cannot be read twice (a pipe, a terminal,
// a device) whose first bytes are kept: the stream gives them and then the
// rest, so the reader sees the whole file, and a refusal can still be
// described from the headers.
class PeekedInput {
 public:
  // Reads the first bytes at once; the descriptor stays the caller's.
  explicit PeekedInput(int descriptor);
  PeekedInput(const PeekedInput&) = delete;
  PeekedInput& operator=(const PeekedInput&) = delete;

  // Null only when the system cannot make a stream.
  std::FILE* Stream() const { return stream_.get(); }
  const std::vector<std::uint8_t>& FirstBytes() const { return firstBytes_; }
  // The first error reading the descriptor, while peeking or after.
  std::error_code ReadError() const;

 private:
#if defined(_WIN32)
  // Windows has no streams over functions: a pipe that a thread fills.
  struct Pump;
  std::shared_ptr<Pump> pump_;
#else
  static ssize_t Read(void* cookie, char* buffer, std::size_t size);

  int descriptor_;
  std::size_t served_ = 0;
#endif
  std::vector<std::uint8_t> firstBytes_;
  std::error_code readError_;
  FileStream stream_;
};

}  // namespace quindle::tool
