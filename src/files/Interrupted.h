#pragma once

#include <cerrno>
#include <cstdio>

namespace quindle {

// Repeats a system call that a signal interrupted. A host may handle signals
// without SA_RESTART (Python installs its handlers so), and then opening or
// reading a FIFO, or waiting on a slow file system, fails with EINTR midway
// through work that should simply go on.
template <typename Call>
auto RetryInterrupted(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

// Reads up to `size` bytes from a stream as fread does, reading on after an
// interrupted read: stdio keeps what it had and reports EINTR as an error.
inline std::size_t ReadStream(void* destination, std::size_t size, std::FILE* stream) {
  auto* bytes = static_cast<unsigned char*>(destination);
  std::size_t got = 0;
  for (;;) {
    errno = 0;
    got += std::fread(bytes + got, 1, size - got, stream);
    if (got == size || std::ferror(stream) == 0 || errno != EINTR) return got;
    std::clearerr(stream);
  }
}

}  // namespace quindle
