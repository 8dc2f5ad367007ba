#pragma once

#include <cstdint>
#include <span>
#include <system_error>

#include "files/FileStream.h"
#include "utilities/RowRescaler.h"

namespace quindle {

// New rows kept in an unnamed temporary file, each at its place, so that
// rows that come in any order can be read back in another without holding
// them in memory. Nothing of it outlives the process.
class SpooledRows final : public RescaledRows {
 public:
  explicit SpooledRows(std::size_t stride) : stride_(stride) {}

  // False, with the reason in Error, when no temporary file can be made.
  bool Open();
  bool Row(std::int32_t y, std::span<const std::uint8_t> bytes) override;
  // Row y as Row stored it; false when it cannot be read back.
  bool Read(std::int32_t y, std::span<std::uint8_t> bytes);
  std::error_code Error() const { return error_; }

 private:
  bool Seek(std::int32_t y);
  bool Failed();

  std::size_t stride_;
  FileStream file_;
  std::error_code error_;
};

}  // namespace quindle
