/*
 * Wraps another source: its first bytes are read once at construction and served before further
 * reads pass through, and the inner source's error is copied here.
 */
#include "files/PeekedSource.h"

#include <algorithm>
#include <cstring>

namespace quindle {

PeekedSource::PeekedSource(ByteSource& inner, std::size_t peekedBytes)
    : inner_(inner), firstBytes_(peekedBytes) {
  firstBytes_.resize(inner_.Read(firstBytes_.data(), peekedBytes));
}

std::optional<std::uint64_t> PeekedSource::Remaining() const {
  const std::optional<std::uint64_t> rest = inner_.Remaining();
  if (!rest) return rest;
  // Example: 16 bytes peeked, 10 consumed and 100 left in the inner source give 106; once past the
  // buffer only the inner count remains.
  return *rest + (firstBytes_.size() - std::min<std::uint64_t>(consumed_, firstBytes_.size()));
}

std::size_t PeekedSource::ReadSome(void* destination, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(destination);
  std::size_t got = 0;
  if (consumed_ < firstBytes_.size()) {
    const auto offset = static_cast<std::size_t>(consumed_);
    got = std::min(size, firstBytes_.size() - offset);
    std::memcpy(bytes, firstBytes_.data() + offset, got);
  }
  if (got < size) got += inner_.Read(bytes + got, size - got);
  if (inner_.Error()) Fail(inner_.Error());
  consumed_ += got;
  return got;
}

}  // namespace quindle
