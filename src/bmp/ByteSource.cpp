/*
 * Reads bytes from a stream or a memory buffer through each source's ReadSome, with Read marking
 * the source ended on its first short read. Skip discards bytes through a fixed scratch buffer.
 * FileSource knows how many bytes are left only for regular files, and reports read errors through
 * Fail.
 */
#include "bmp/ByteSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace quindle {

std::size_t ByteSource::Read(void* destination, std::size_t size) {
  if (ended_ || size == 0) return 0;
  const std::size_t got = ReadSome(destination, size);
  // After a short read the source counts as ended, so every later Read returns 0.
  ended_ = got < size;
  return got;
}

bool ByteSource::Skip(std::uint64_t byteCount) {
  // A hostile header may declare gigabytes of gap; never buffer them whole.
  std::array<unsigned char, 16384> scratch;
  while (byteCount > 0) {
    // Example: skipping 40000 bytes reads pieces of 16384, 16384 and 7232.
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(byteCount, scratch.size()));
    if (!ReadAll(scratch.data(), piece)) return false;
    byteCount -= piece;
  }
  return true;
}

FileSource::FileSource(std::FILE* stream) : stream_(stream) {
  // A regular file tells in advance where it ends; a pipe does not.
  struct stat status {};
  if (::fstat(::fileno(stream), &status) == 0 && S_ISREG(status.st_mode)) {
    const long position = std::ftell(stream);
    // A negative position, or one past the file's size, leaves the count unknown.
    if (position >= 0 && status.st_size >= position) {
      remaining_ = static_cast<std::uint64_t>(status.st_size - position);
    }
  }
}

std::optional<std::uint64_t> FileSource::Remaining() const { return remaining_; }

std::size_t FileSource::ReadSome(void* destination, std::size_t size) {
  errno = 0;
  const std::size_t got = std::fread(destination, 1, size, stream_);
  if (got < size && std::ferror(stream_) != 0) {
    // If errno is still 0 after a failed fread, EIO stands in, so the failure still has a reason.
    Fail(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
  }
  // Clamped so that reading more than the counted bytes never wraps below zero.
  if (remaining_) *remaining_ -= std::min<std::uint64_t>(*remaining_, got);
  return got;
}

std::size_t MemorySource::ReadSome(void* destination, std::size_t size) {
  // position_ never passes the buffer's size, so this subtraction cannot wrap.
  const std::size_t got = std::min(size, bytes_.size() - position_);
  if (got > 0) std::memcpy(destination, bytes_.data() + position_, got);
  position_ += got;
  return got;
}

}  // namespace quindle
