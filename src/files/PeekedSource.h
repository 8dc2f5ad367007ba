#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "files/ByteSource.h"

namespace quindle {

// Another source whose first bytes are read ahead and kept, so that a refusal
// can be explained without reading again (a pipe cannot be), and whose bytes
// are counted, so that the end of a file cut short can be told.
class PeekedSource final : public ByteSource {
 public:
  PeekedSource(ByteSource& inner, std::size_t peekedBytes);
  std::optional<std::uint64_t> Remaining() const override;

  // Up to peekedBytes, fewer when the source is shorter or failed.
  const std::vector<std::uint8_t>& FirstBytes() const { return firstBytes_; }
  // Bytes handed on so far.
  std::uint64_t Consumed() const { return consumed_; }

 private:
  std::size_t ReadSome(void* destination, std::size_t size) override;

  ByteSource& inner_;
  std::vector<std::uint8_t> firstBytes_;
  std::uint64_t consumed_ = 0;
};

}  // namespace quindle
