/*
 * Replays held bytes before reading on from the wrapped source, so a caller that peeked at a
 * stream's start can still hand the whole stream on. Errors of that source are passed on through
 * Fail.
 */
#include "files/ReplaySource.h"

#include <algorithm>
#include <cstring>

namespace quindle {

std::optional<std::uint64_t> ReplaySource::Remaining() const {
  const std::optional<std::uint64_t> rest = rest_.Remaining();
  if (!rest) return std::nullopt;
  return *rest + (taken_.size() - position_);
}

std::size_t ReplaySource::ReadAhead(std::size_t count) {
  const std::size_t waiting = taken_.size() - position_;
  if (waiting >= count) return waiting;
  taken_.erase(taken_.begin(), taken_.begin() + static_cast<std::ptrdiff_t>(position_));
  position_ = 0;
  const std::size_t more = count - waiting;
  taken_.resize(waiting + more);
  // Shrinks back to what was actually read: with 6 bytes waiting and 2 more asked for, a source at
  // its end leaves the size at 6.
  taken_.resize(waiting + rest_.Read(taken_.data() + waiting, more));
  if (rest_.Error()) Fail(rest_.Error());
  return taken_.size();
}

std::size_t ReplaySource::ReadSome(void* destination, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(destination);
  const std::size_t replayed = std::min(size, taken_.size() - position_);
  if (replayed > 0) std::memcpy(bytes, taken_.data() + position_, replayed);
  position_ += replayed;
  std::size_t got = replayed;
  if (got < size) {
    got += rest_.Read(bytes + got, size - got);
    if (rest_.Error()) Fail(rest_.Error());
  }
  return got;
}

}  // namespace quindle
