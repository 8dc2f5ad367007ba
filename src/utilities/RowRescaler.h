#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bmp/DecodedRows.h"
#include "utilities/Rescaling.h"

namespace quindle {

// Where a rescaler puts its rows: each new row as the bytes of a 24-bit BMP
// row (blue, green, red, then zero padding to four bytes), in the order the
// source rows arrive.
class RescaledRows {
 public:
  virtual ~RescaledRows() = default;
  // Row y of the new grid (0 the top one); false stops the rescale.
  virtual bool Row(std::int32_t y, std::span<const std::uint8_t> bytes) = 0;
};

// Bilinear rescaling of rows as a file stores them, with the same bytes as
// ScaleImage on the whole grid: it holds two source rows (only the columns
// the new grid reads) and one new row, whatever the sizes. Bottom-up sources
// give the new rows last first, top-down ones first first.
class RowRescaler final : public DecodedRows {
 public:
  RowRescaler(std::int32_t oldWidth, std::int32_t oldHeight, RescaledSize size, bool bottomUp,
              RescaledRows& out);

  std::span<const std::int32_t> Columns() const override { return columns_; }
  std::optional<std::int32_t> NextWanted() const override;
  ColorQuad* Buffer() override;
  bool Deliver() override;

  // Every new row was given out.
  bool Done() const { return next_ < 0 || next_ >= size_.height; }

 private:
  // The source rows a new row reads: `upper` and the row below it (the same
  // row at the bottom edge, and for the last new row).
  struct Needs {
    std::int32_t upper;
    std::int32_t lower;
  };
  Needs NeedsOf(std::int32_t y) const;
  const std::vector<ColorQuad>* Held(std::int32_t row) const;
  bool EmitReady();
  void Compute(std::int32_t y);

  std::int32_t oldHeight_;
  RescaledSize size_;
  bool bottomUp_;
  RescaledRows& out_;
  std::vector<std::int32_t> columns_;
  // For each new column but the last: its sample and the places of its two
  // source columns in `columns_`.
  std::vector<Sample> xSamples_;
  std::vector<std::int32_t> left_;
  std::vector<std::int32_t> right_;
  std::int32_t lastColumn_ = 0;  // the place of the last source column
  std::vector<ColorQuad> rows_[2];
  std::int32_t heldRow_[2] = {-1, -1};
  std::int32_t filling_ = 0;  // the buffer Buffer gave out
  std::vector<std::uint8_t> newRow_;
  std::int32_t next_;  // the next new row to give out
};

}  // namespace quindle
