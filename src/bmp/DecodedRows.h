#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "image/ColorQuad.h"

namespace quindle {

// Takes the decoded rows of a file as the file stores them, only the columns
// and rows it asks for, so that a reader need not hold more than a row of
// them whatever the file declares. Rows are image rows (0 the top one).
class DecodedRows {
 public:
  virtual ~DecodedRows() = default;

  // The columns wanted of every row, ascending; the same for every row.
  virtual std::span<const std::int32_t> Columns() const = 0;
  // The next row wanted, in the order the file stores rows; none once every
  // row wanted has been taken. A reader skips the rows before it.
  virtual std::optional<std::int32_t> NextWanted() const = 0;
  // Where the wanted columns of that row go, in the order of Columns.
  virtual ColorQuad* Buffer() = 0;
  // The buffer holds the row NextWanted named; false stops the reader.
  virtual bool Deliver() = 0;
};

// Delivers every row still wanted as one colour: the rows a file does not
// hold. False when a delivery stopped the reader.
inline bool DeliverRest(DecodedRows& rows, ColorQuad colour) {
  while (rows.NextWanted()) {
    ColorQuad* buffer = rows.Buffer();
    for (std::size_t i = 0; i < rows.Columns().size(); ++i) buffer[i] = colour;
    if (!rows.Deliver()) return false;
  }
  return true;
}

}  // namespace quindle
