/*
 * Shrinks a picture for display while its rows stream in, averaging each block of picture pixels
 * into one RGBA pixel written straight into the caller's buffer. At the picture's own size, rows
 * are only converted. Otherwise each row's pixels are summed per shown column, and a shown row is
 * written once every row of its block has come. NextWanted names rows in file order, Buffer hands
 * out the single row, and Deliver consumes it.
 */
#include "utilities/ShownRows.h"

#include <cstring>

namespace quindle {
namespace {

// Where block `index` of `count` over `side` pixels ends.
std::size_t BlockEnd(std::size_t index, std::size_t side, std::size_t count) {
  // E.g. 10 pixels in 3 blocks end at 3, 6 and 10, giving blocks of 3, 3 and 4.
  return static_cast<std::size_t>(std::uint64_t{index + 1} * side / count);
}

// Blue, green, red, alpha in memory to red, green, blue, 255.
void WriteRgbaPixel(ColorQuad pixel, std::uint8_t* out) {
  std::uint32_t word;
  std::memcpy(&word, &pixel, 4);
  // The word's lowest and third bytes trade places and its top byte becomes 255.
  word = ((word >> 16) & 0xFFu) | (word & 0xFF00u) | ((word & 0xFFu) << 16) | 0xFF000000u;
  std::memcpy(out, &word, 4);
}

}  // namespace

ShownRows::ShownRows(std::int32_t width, std::int32_t height, std::size_t shownWidth,
                     std::size_t shownHeight, bool bottomUp, std::uint8_t* rgba)
    : height_(height),
      shownWidth_(shownWidth),
      shownHeight_(shownHeight),
      bottomUp_(bottomUp),
      rgba_(rgba),
      columns_(static_cast<std::size_t>(width)),
      columnEnds_(shownWidth),
      row_(static_cast<std::size_t>(width)),
      shownRow_(bottomUp ? shownHeight - 1 : 0) {
  // Every picture column is wanted, in order.
  for (std::int32_t x = 0; x < width; ++x) columns_[static_cast<std::size_t>(x)] = x;
  for (std::size_t column = 0; column < shownWidth; ++column) {
    columnEnds_[column] =
        static_cast<std::uint32_t>(BlockEnd(column, static_cast<std::size_t>(width), shownWidth));
  }
  // Sums are kept only when some side shrinks; an empty `sums_` marks the plain copy in Deliver.
  if (shownWidth != static_cast<std::size_t>(width) ||
      shownHeight != static_cast<std::size_t>(height)) {
    sums_.assign(3 * shownWidth, 0);
  }
}

std::optional<std::int32_t> ShownRows::NextWanted() const {
  if (taken_ == height_) return std::nullopt;
  return bottomUp_ ? height_ - 1 - taken_ : taken_;
}

bool ShownRows::Deliver() {
  ++taken_;
  // At the picture's own size each row is a shown row.
  if (sums_.empty()) {
    std::uint8_t* out = rgba_ + 4 * shownRow_ * shownWidth_;
    for (std::size_t x = 0; x < shownWidth_; ++x) WriteRgbaPixel(row_[x], out + 4 * x);
    // For bottom-up files the unsigned row index steps down by one; after row 0 no further row
    // arrives.
    shownRow_ += bottomUp_ ? std::size_t(-1) : 1;
    return true;
  }
  AddRow();
  const auto height = static_cast<std::size_t>(height_);
  // E.g. 10 picture rows shown as 3 rows: shown row 2 covers 10 - 6 = 4 picture rows. A bottom-up
  // file starts at the last shown row, whose block holds the rows it sends first.
  const std::size_t rowsIn = BlockEnd(shownRow_, height, shownHeight_) -
                             (shownRow_ == 0 ? 0 : BlockEnd(shownRow_ - 1, height, shownHeight_));
  if (++rowsSummed_ == rowsIn) {
    WriteShownRow();
    rowsSummed_ = 0;
    shownRow_ += bottomUp_ ? std::size_t(-1) : 1;
  }
  return true;
}

void ShownRows::AddRow() {
  const ColorQuad* pixel = row_.data();
  for (std::size_t column = 0, x = 0; column < shownWidth_; ++column) {
    std::uint64_t red = 0, green = 0, blue = 0;
    for (const std::size_t end = columnEnds_[column]; x < end; ++x, ++pixel) {
      red += pixel->red;
      green += pixel->green;
      blue += pixel->blue;
    }
    std::uint64_t* sum = &sums_[3 * column];
    sum[0] += red;
    sum[1] += green;
    sum[2] += blue;
  }
}

void ShownRows::WriteShownRow() {
  std::uint8_t* out = rgba_ + 4 * shownRow_ * shownWidth_;
  for (std::size_t column = 0, x = 0; column < shownWidth_; ++column, out += 4) {
    // Block width times rows summed, e.g. 4 columns by 4 rows gives 16. Adding half the count
    // rounds to the nearest value, so a sum of 5 over 2 pixels gives 3.
    const std::uint64_t count = std::uint64_t{columnEnds_[column] - x} * rowsSummed_;
    x = columnEnds_[column];
    std::uint64_t* sum = &sums_[3 * column];
    for (std::size_t channel = 0; channel < 3; ++channel) {
      out[channel] = static_cast<std::uint8_t>((sum[channel] + count / 2) / count);
      // Cleared for the next shown row's block.
      sum[channel] = 0;
    }
    out[3] = 255;
  }
}

}  // namespace quindle
