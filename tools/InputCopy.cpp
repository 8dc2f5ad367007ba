/*
 * Copies the rest of a stream into an unnamed temporary file in 64 KiB blocks, then flushes and
 * rewinds the copy. Any failure returns a null FileStream, with the error taken from errno, or EIO
 * when errno stayed 0.
 */
#include "InputCopy.h"

#include <cerrno>
#include <vector>

#include "files/UnnamedTemporary.h"

namespace quindle::tool {

FileStream CopyToTemporary(std::FILE* stream, std::error_code& error) {
  const auto failed = [&error] {
    error = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    return FileStream();
  };
  errno = 0;
  FileStream copy = OpenUnnamedTemporary();
  if (!copy) return failed();
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    // errno is cleared before each call so that failed() reports that call's own cause and not one
    // left over from earlier.
    errno = 0;
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stream);
    if (got > 0 && std::fwrite(buffer.data(), 1, got, copy.get()) != got) return failed();
    if (got < buffer.size()) {
      // A short read is the end only when the stream says so.
      if (std::ferror(stream) != 0) return failed();
      break;
    }
  }
  errno = 0;
  if (std::fflush(copy.get()) != 0) return failed();
  std::rewind(copy.get());
  return copy;
}

}  // namespace quindle::tool
