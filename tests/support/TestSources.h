#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <span>
#include <system_error>

#include "files/ByteSource.h"

namespace quindle::testing {

// Bytes in memory read as a pipe gives them: the end is not known in advance.
// With failAtRead set, that read (counted from 1) fails with EIO after
// delivering half of what was asked, as a disk error mid-file would.
class ScriptedSource final : public ByteSource {
 public:
  explicit ScriptedSource(std::span<const std::uint8_t> bytes, bool sized = false,
                          std::optional<int> failAtRead = std::nullopt)
      : memory_(bytes), sized_(sized), failAtRead_(failAtRead) {}

  std::optional<std::uint64_t> Remaining() const override {
    return sized_ ? memory_.Remaining() : std::nullopt;
  }
  int Reads() const { return reads_; }

 private:
  std::size_t ReadSome(void* destination, std::size_t size) override {
    ++reads_;
    if (failAtRead_ && reads_ == *failAtRead_) {
      const std::size_t got = memory_.Read(destination, size / 2);
      Fail(std::error_code(EIO, std::generic_category()));
      return got;
    }
    return memory_.Read(destination, size);
  }

  MemorySource memory_;
  bool sized_;
  std::optional<int> failAtRead_;
  int reads_ = 0;
};

}  // namespace quindle::testing
