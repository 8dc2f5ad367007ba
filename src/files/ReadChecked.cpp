/*
 * Reads exact byte counts from a C stream through ReadStream, and skips a gap by reading it into a
 * fixed 16 KiB buffer, one piece at a time, rather than allocating the whole gap.
 */
#include "files/ReadChecked.h"

#include <algorithm>
#include <array>

#include "files/Interrupted.h"

namespace quindle {

bool ReadChecked(void* destination, std::size_t itemSize, std::size_t itemCount,
                 std::FILE* stream) {
  if (std::feof(stream) != 0) {
    return false;
  }
  const std::size_t size = itemSize * itemCount;
  return ReadStream(destination, size, stream) == size;
}

bool SkipBytes(std::FILE* stream, std::uint64_t byteCount) {
  // A hostile header may declare gigabytes of gap; never buffer them whole.
  std::array<unsigned char, 16384> scratch;
  while (byteCount > 0) {
    // Example: a gap of 40000 bytes is read as 16384, 16384, then 7232 bytes.
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(byteCount, scratch.size()));
    if (!ReadChecked(scratch.data(), piece, 1, stream)) {
      return false;
    }
    byteCount -= piece;
  }
  return true;
}

}  // namespace quindle
