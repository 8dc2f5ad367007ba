/*
 * Writes a plan's rows bottom-up, each piece filled by the producer and then written. Blocks take
 * one piece per block, since runPixels equals the width. Runs take one piece per run of a single
 * row.
 */
#include "bmp/RowWriter.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "bmp/BmpLayout.h"

namespace quindle {

bool WritePiece(ByteSink& sink, const RowPlan& plan, const RowPiece& piece) {
  const std::int64_t padding = plan.stride - RowDataBytes(plan.width, plan.depth);
  const std::int64_t rowBytes = RowDataBytes(piece.count, plan.depth) + (piece.endsRow ? padding : 0);
  // Equal only when rows lie back to back with nothing between them, which allows a single write.
  // A skewed pitch, or a run that is not the row's last, needs one write per row.
  if (rowBytes == plan.pitch) {
    return sink.Write(piece.bytes, static_cast<std::size_t>(rowBytes * piece.rows));
  }
  for (std::int32_t k = 0; k < piece.rows; ++k) {
    if (!sink.Write(piece.bytes + piece.pitch * k, static_cast<std::size_t>(rowBytes))) return false;
  }
  return true;
}

bool WriteRows(ByteSink& sink, const RowPlan& plan, RowProducer& producer) {
  // Zeroed once: producers store only pixel bytes, so padding stays zero.
  std::vector<std::uint8_t> buffer(plan.BufferBytes(), 0);
  const std::int64_t padding = plan.stride - RowDataBytes(plan.width, plan.depth);
  // With height 100 and 64 rows per block, the pieces start at y = 99 (64 rows) and then y = 35
  // (36 rows).
  const std::int32_t rowsPerPiece = plan.InRuns() ? 1 : plan.rowsPerBlock;
  for (std::int32_t y = plan.height - 1; y >= 0;) {
    const std::int32_t rows = std::min(rowsPerPiece, y + 1);
    for (std::int32_t x = 0; x < plan.width;) {
      const std::int32_t count = std::min(plan.runPixels, plan.width - x);
      const RowPiece piece{y, rows, x, count, buffer.data(), plan.pitch, x + count == plan.width};
      producer.Fill(piece);
      if (plan.InRuns() && piece.endsRow) {
        // A short last run leaves bytes of the longer runs before it where the
        // padding goes.
        std::fill_n(buffer.begin() + static_cast<std::ptrdiff_t>(RowDataBytes(count, plan.depth)), padding, 0);
      }
      // The first short write stops everything, so the sink may hold only part of the rows.
      if (!WritePiece(sink, plan, piece)) return false;
      x += count;
    }
    y -= rows;
  }
  return true;
}

}  // namespace quindle
