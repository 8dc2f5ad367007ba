#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bmp/DecodedRows.h"
#include "image/ColorQuad.h"

namespace quindle {

// The pixels of a picture for display, made from its rows as a file stores
// them: RGBA rows top to bottom (red, green, blue, 255), `shownWidth` x
// `shownHeight`, from 1 to the picture's own size a side. Each shown pixel is the
// average of the block of picture pixels it covers, the blocks cut at whole
// pixels. The rows of one shown row arrive one after another whichever way
// the file stores them, so one row of sums is all it holds besides the row
// the reader fills.
class ShownRows final : public DecodedRows {
 public:
  ShownRows(std::int32_t width, std::int32_t height, std::size_t shownWidth,
            std::size_t shownHeight, bool bottomUp, std::uint8_t* rgba);

  std::span<const std::int32_t> Columns() const override { return columns_; }
  std::optional<std::int32_t> NextWanted() const override;
  ColorQuad* Buffer() override { return row_.data(); }
  bool Deliver() override;

  // Every shown row was written.
  bool Done() const { return taken_ == height_; }

 private:
  void AddRow();
  void WriteShownRow();

  std::int32_t height_;
  std::size_t shownWidth_;
  std::size_t shownHeight_;
  bool bottomUp_;
  std::uint8_t* rgba_;
  std::vector<std::int32_t> columns_;
  // Where each shown column's block ends, in picture columns.
  std::vector<std::uint32_t> columnEnds_;
  std::vector<ColorQuad> row_;
  std::vector<std::uint64_t> sums_;  // red, green, blue of each shown column
  std::int32_t taken_ = 0;           // picture rows delivered
  std::size_t shownRow_;             // the shown row being summed
  std::uint32_t rowsSummed_ = 0;     // of its block
};

}  // namespace quindle
