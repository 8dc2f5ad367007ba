#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "files/ByteSource.h"

namespace quindle {

// Bytes already taken from a source, then the rest of that source: lets a
// caller look at a file's start, then hand the whole file to a reader, also
// from a pipe.
class ReplaySource final : public ByteSource {
 public:
  ReplaySource(std::vector<std::uint8_t> taken, ByteSource& rest)
      : taken_(std::move(taken)), rest_(rest) {}
  std::optional<std::uint64_t> Remaining() const override;

  // Reads ahead until `count` bytes wait to be replayed or the rest ends;
  // returns how many wait.
  std::size_t ReadAhead(std::size_t count);

 private:
  std::size_t ReadSome(void* destination, std::size_t size) override;

  std::vector<std::uint8_t> taken_;
  std::size_t position_ = 0;
  ByteSource& rest_;
};

}  // namespace quindle
