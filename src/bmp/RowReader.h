#pragma once

#include <cstdint>

#include "files/ByteSource.h"
#include "bmp/RowPlan.h"

namespace quindle {

// Receives the rows the read driver takes from a file.
class RowVisitor {
 public:
  virtual ~RowVisitor() = default;
  // A piece of rows that the file holds; false stops the reading.
  virtual bool Rows(const RowPiece& piece) = 0;
  // Rows topY down to 0 are not in the file (a file cut short at a depth
  // other than 16); nothing follows.
  virtual void Missing(std::int32_t topY) = 0;
};

// Reads the pixel rows bottom-up, piece by piece as the plan cuts them, and
// hands them to the visitor. A row whose bytes (padding included) do not all
// arrive is not handed over: it and every row above it are missing. At depth
// 16 no row is missing: every word the file does not hold repeats the last
// word read, or is 0 when none was. A read error stops the reading; the
// source then reports it.
void ReadRows(ByteSource& source, const RowPlan& plan, RowVisitor& visitor);

}  // namespace quindle
