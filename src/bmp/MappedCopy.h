#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "bmp/BmpHeaders.h"
#include "bmp/BmpLayout.h"
#include "bmp/BmpReader.h"
#include "bmp/BmpWriter.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "bmp/ColourArea.h"
#include "bmp/PixelCodec.h"
#include "bmp/RowReader.h"
#include "bmp/RowWriter.h"

namespace quindle {

// Copies a BMP file row by row with every pixel passed through a map, without
// a pixel grid: the bytes that Load, then mapping every pixel, then Save
// would give, in memory that does not grow with the image.
class MappedCopy {
 public:
  explicit MappedCopy(ByteSource& source) : source_(source) {}

  // Reads the headers and the colour area and judges them exactly as Load
  // does; Loaded when the rows may follow.
  LoadStatus ReadStart();

  // Writes the whole file; false as soon as a write falls short. A read
  // error stops it too, and the source reports it.
  template <typename Map>
  bool WriteMapped(ByteSink& sink, const Map& map);

 private:
  template <typename Map>
  class RowMapper;

  // Bytes of file rows held at once; pixels decoded at once.
  static constexpr std::int64_t kBudgetBytes = std::int64_t{1} << 20;
  static constexpr std::int32_t kSpanPixels = 4096;

  ByteSource& source_;
  FileHeader file_;
  InfoHeader info_;
  ColourArea area_;
};

// Maps the rows in place: each span of pixels is decoded, mapped and encoded
// back into the bytes it came from, then the rows are written.
template <typename Map>
class MappedCopy::RowMapper final : public RowVisitor {
 public:
  RowMapper(const RowPlan& plan, const PixelCodec& codec, ByteSink& sink, const Map& map)
      : plan_(plan), codec_(codec), sink_(sink), map_(map) {}

  bool Rows(const RowPiece& piece) override {
    const std::int64_t padding = plan_.stride - RowDataBytes(plan_.width, plan_.depth);
    for (std::int32_t k = 0; k < piece.rows; ++k) {
      std::uint8_t* row = piece.bytes + piece.pitch * k;
      for (std::int32_t x = 0; x < piece.count; x += kSpanPixels) {
        const std::int32_t count = std::min(kSpanPixels, piece.count - x);
        std::uint8_t* bytes = row + ByteOffsetOf(x, plan_.depth);
        codec_.MapInPlace(bytes, count, map_, span_.data());
      }
      if (piece.endsRow) {
        std::fill_n(row + RowDataBytes(piece.count, plan_.depth), padding, 0);
      }
    }
    written_ = WritePiece(sink_, plan_, piece);
    return written_;
  }

  // A row the file does not hold is white, as in a fresh grid. Each of its
  // pixels is mapped and encoded like any other, the palette searched for
  // every one: nothing is carried from one pixel to the next.
  void Missing(std::int32_t topY) override {
    const ColorQuad white = kWhite;
    std::vector<std::uint8_t> buffer(plan_.BufferBytes(), 0);
    const std::int64_t padding = plan_.stride - RowDataBytes(plan_.width, plan_.depth);
    for (std::int32_t y = topY; y >= 0; --y) {
      for (std::int32_t x = 0; x < plan_.width;) {
        const std::int32_t count = std::min(plan_.runPixels, plan_.width - x);
        const RowPiece piece{y, 1, x, count, buffer.data(), plan_.stride, x + count == plan_.width};
        codec_.Encode(PixelStride<const ColorQuad>{&white, 0}, count, buffer.data(), map_);
        if (piece.endsRow) {
          // A short last run leaves bytes of the longer runs before it where
          // the padding goes.
          std::fill_n(buffer.data() + RowDataBytes(count, plan_.depth), padding, 0);
        }
        written_ = written_ && WritePiece(sink_, plan_, piece);
        if (!written_) return;
        x += count;
      }
    }
  }

  bool Written() const { return written_; }

 private:
  const RowPlan& plan_;
  const PixelCodec& codec_;
  ByteSink& sink_;
  const Map& map_;
  std::array<ColorQuad, kSpanPixels> span_{};
  bool written_ = true;
};

inline LoadStatus MappedCopy::ReadStart() {
  const LoadStatus status = ReadHeaders(source_, file_, info_);
  if (status != LoadStatus::Loaded) return status;
  area_ = ReadColourArea(source_, file_, info_);
  return source_.Error() ? LoadStatus::ReadError : LoadStatus::Loaded;
}

template <typename Map>
bool MappedCopy::WriteMapped(ByteSink& sink, const Map& map) {
  const std::int32_t depth = info_.biBitCount;
  const WrittenFormat format{info_.biWidth, info_.biHeight, depth, info_.biXPelsPerMeter,
                             info_.biYPelsPerMeter};
  if (!WriteFileStart(sink, format, area_.palette)) return false;
  const RowPlan plan = PlanRows(info_.biWidth, info_.biHeight, depth, kBudgetBytes);
  const PixelCodec codec(depth, area_.palette, area_.masks);
  // Held on the heap: its span of pixels is too large for every stack.
  const auto mapper = std::make_unique<RowMapper<Map>>(plan, codec, sink, map);
  ReadRows(source_, plan, *mapper);
  return mapper->Written() && !source_.Error();
}

}  // namespace quindle
