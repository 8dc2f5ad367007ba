#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "jobs/SpooledRows.h"

namespace quindle::tool {

// One side of the preview: a file's picture, scaled down to at most half of
// 1024 pixels wide, its rows kept in a temporary file so that neither the
// file nor the picture is ever held whole.
class PreviewSide {
 public:
  // Reads the file as `scale` reads it; false when it cannot.
  bool Read(const std::string& path);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // Row y (0 the top one) as 24-bit pixels, padding included.
  bool Row(std::int32_t y, std::span<std::uint8_t> bytes) { return spool_->Read(y, bytes); }
  std::error_code Error() const { return spool_ ? spool_->Error() : std::error_code(); }

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::optional<SpooledRows> spool_;
};

// Writes a 24-bit picture with `before` on the left and `after` on the right,
// top-aligned on white.
std::error_code WritePreview(PreviewSide& before, PreviewSide& after, const std::string& path);

}  // namespace quindle::tool
