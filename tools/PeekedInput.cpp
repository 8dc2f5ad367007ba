/*
 * On POSIX, wraps a descriptor in a stdio stream through fopencookie. The read callback first
 * serves the bytes peeked at construction, then reads the descriptor directly, keeping the first
 * read error so that later reads fail the same way.
 */
#include "PeekedInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "jobs/HeaderReport.h"

namespace quindle::tool {

PeekedInput::PeekedInput(int descriptor)
    : descriptor_(descriptor), firstBytes_(ReadFirstBytes(descriptor, readError_)) {
  cookie_io_functions_t functions = {};
  functions.read = &PeekedInput::Read;
  stream_.reset(fopencookie(this, "rb", functions));
}

ssize_t PeekedInput::Read(void* cookie, char* buffer, std::size_t size) {
  auto& input = *static_cast<PeekedInput*>(cookie);
  if (input.served_ < input.firstBytes_.size()) {
    const std::size_t count = std::min(size, input.firstBytes_.size() - input.served_);
    std::memcpy(buffer, input.firstBytes_.data() + input.served_, count);
    input.served_ += count;
    return static_cast<ssize_t>(count);
  }
  // A failure met while peeking is returned only after the peeked bytes are served, so the reader
  // still gets all that was read.
  if (input.readError_) {
    errno = input.readError_.value();
    return -1;
  }
  for (;;) {
    const ssize_t got = read(input.descriptor_, buffer, size);
    if (got >= 0) return got;
    if (errno != EINTR) {
      input.readError_ = std::error_code(errno, std::generic_category());
      return -1;
    }
  }
}

std::error_code PeekedInput::ReadError() const { return readError_; }

}  // namespace quindle::tool
