#pragma once

#include <cstddef>
#include <cstdint>

namespace quindle {

// The most rows one block holds: enough for few, large reads and writes.
inline constexpr std::int32_t kMaxRowsPerBlock = 64;

// How the pixel rows of a file are cut into pieces that fit a byte budget:
// blocks of whole rows when a row fits, otherwise each row in runs of pixels.
struct RowPlan {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t depth = 0;
  std::int64_t stride = 0;         // bytes of one row in the file
  std::int64_t pitch = 0;          // bytes from one row of a block to the next
  std::int32_t rowsPerBlock = 0;   // 0 when rows go in runs
  std::int32_t runPixels = 0;      // pixels per run, a multiple of 8

  bool InRuns() const { return rowsPerBlock == 0; }
  // Bytes a piece buffer needs, with room for a whole-pixel store past its end.
  std::size_t BufferBytes() const;
};

// A plan whose pieces hold at most `budgetBytes` of row bytes. With
// `skewPageRows`, block rows whose stride is a multiple of the page size get a
// cache line more each, so that a column's pixels in them do not share one
// cache set.
RowPlan PlanRows(std::int32_t width, std::int32_t height, std::int32_t depth,
                 std::int64_t budgetBytes, bool skewPageRows = false);

// A piece of rows: `rows` rows, bottomY first and going up, each holding the
// `count` pixels from firstX (which starts a byte). `bytes` is the first row's
// byte of pixel firstX; the next row's starts `pitch` bytes further. When the
// piece reaches the end of its rows, each row's padding follows its pixels.
struct RowPiece {
  std::int32_t bottomY = 0;
  std::int32_t rows = 0;
  std::int32_t firstX = 0;
  std::int32_t count = 0;
  std::uint8_t* bytes = nullptr;
  std::int64_t pitch = 0;
  bool endsRow = false;
};

}  // namespace quindle
