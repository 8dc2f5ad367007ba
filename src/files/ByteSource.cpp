#include "files/ByteSource.h"

#include <sys/stat.h>
#if !defined(_WIN32)
#include <fcntl.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "files/Interrupted.h"

namespace quindle {

std::size_t ByteSource::Read(void* destination, std::size_t size) {
  if (ended_ || size == 0) return 0;
  const std::size_t got = ReadSome(destination, size);
  ended_ = got < size;
  consumed_ += got;
  return got;
}

bool ByteSource::Skip(std::uint64_t byteCount) {
  // A hostile header may declare gigabytes of gap; never buffer them whole.
  std::array<unsigned char, 16384> scratch;
  while (byteCount > 0) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(byteCount, scratch.size()));
    if (!ReadAll(scratch.data(), piece)) return false;
    byteCount -= piece;
  }
  return true;
}

namespace {

// The size of a regular file, or nothing for anything else (a pipe, a
// device); 64-bit on every platform.
std::optional<std::uint64_t> RegularFileSize(std::FILE* stream) {
#if defined(_WIN32)
  struct _stat64 status {};
  if (::_fstat64(::_fileno(stream), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    return std::nullopt;
  }
#else
  struct stat status {};
  if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
#endif
  if (status.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::optional<std::uint64_t> PositionOf(std::FILE* stream) {
#if defined(_WIN32)
  const long long position = ::_ftelli64(stream);
#else
  const off_t position = ::ftello(stream);
#endif
  if (position < 0) return std::nullopt;
  return static_cast<std::uint64_t>(position);
}

}  // namespace

FileSource::FileSource(std::FILE* stream) : stream_(stream) {
  if (!RegularFileSize(stream)) return;
  start_ = PositionOf(stream);
#if !defined(_WIN32)
  // Read once from start to end: a larger read-ahead window for files not
  // yet in memory. Only advice, so its result does not matter.
  ::posix_fadvise(::fileno(stream), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

std::optional<std::uint64_t> FileSource::Remaining() const {
  if (!start_) return std::nullopt;
  const std::optional<std::uint64_t> size = RegularFileSize(stream_);
  if (!size) return std::nullopt;
  const std::uint64_t position = *start_ + consumed_;
  return *size > position ? *size - position : 0;
}

std::size_t FileSource::ReadSome(void* destination, std::size_t size) {
  const std::size_t got = ReadStream(destination, size, stream_);
  if (got < size && std::ferror(stream_) != 0) {
    Fail(std::error_code(errno != 0 ? errno : EIO, std::generic_category()));
  }
  consumed_ += got;
  return got;
}

std::size_t MemorySource::ReadSome(void* destination, std::size_t size) {
  const std::size_t got = std::min(size, bytes_.size() - position_);
  if (got > 0) std::memcpy(destination, bytes_.data() + position_, got);
  position_ += got;
  return got;
}

}  // namespace quindle
