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
#include "bmp/NearestPaletteIndex.h"
#include "bmp/PixelCodec.h"
#include "bmp/RowReader.h"
#include "bmp/RowWriter.h"
#include "bmp/RowsReport.h"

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

  // The bytes the copy writes, once ReadStart has read the headers.
  std::int64_t OutputSize() const { return WrittenFileSize(Format()); }
  // The size and depth the headers declare, once ReadStart has read them.
  WrittenFormat Format() const {
    return {info_.biWidth, info_.biHeight, info_.biBitCount, info_.biXPelsPerMeter,
            info_.biYPelsPerMeter};
  }

  // What the file held of its rows, once WriteMapped has read them.
  const RowsReport& Report() const { return report_; }

  // The same bytes for a file of depth 1, 4 or 8, with each palette entry's
  // colour mapped and searched once: every stored index then goes through a
  // table (whole bytes of indices through one of 256 entries). Other depths
  // are written as WriteMapped writes them.
  template <typename Map>
  bool WriteIndexMapped(ByteSink& sink, const Map& map);

 private:
  template <typename Map>
  class RowMapper;
  using PackedIndexTable = std::array<std::uint8_t, 256>;

  template <typename Map>
  bool Write(ByteSink& sink, const Map& map, const PackedIndexTable* packed);

  // Bytes of file rows held at once; pixels decoded at once.
  static constexpr std::int64_t kBudgetBytes = std::int64_t{1} << 20;
  static constexpr std::int32_t kSpanPixels = 4096;

  ByteSource& source_;
  FileHeader file_;
  InfoHeader info_;
  ColourArea area_;
  RowsReport report_;
};

// Maps the rows in place: each span of pixels is decoded, mapped and encoded
// back into the bytes it came from, then the rows are written.
template <typename Map>
class MappedCopy::RowMapper final : public RowVisitor {
 public:
  RowMapper(const RowPlan& plan, const PixelCodec& codec, ByteSink& sink, const Map& map,
            const PackedIndexTable* packed)
      : plan_(plan), codec_(codec), sink_(sink), map_(map), packed_(packed) {}

  bool Rows(const RowPiece& piece) override {
    const std::int64_t padding = plan_.stride - RowDataBytes(plan_.width, plan_.depth);
    for (std::int32_t k = 0; k < piece.rows; ++k) {
      std::uint8_t* row = piece.bytes + piece.pitch * k;
      if (packed_ != nullptr) {
        MapPackedIndices(row, piece.count);
      } else {
        for (std::int32_t x = 0; x < piece.count; x += kSpanPixels) {
          const std::int32_t count = std::min(kSpanPixels, piece.count - x);
          std::uint8_t* bytes = row + ByteOffsetOf(x, plan_.depth);
          codec_.MapInPlace(bytes, count, map_, span_.data());
        }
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
  // Whole bytes through the table; in a last byte that is partly pixels the
  // bits past them become 0, as the encoder writes them.
  void MapPackedIndices(std::uint8_t* bytes, std::int32_t count) const {
    const std::int64_t bits = std::int64_t{count} * plan_.depth;
    const std::int64_t whole = bits / 8;
    for (std::int64_t i = 0; i < whole; ++i) bytes[i] = (*packed_)[bytes[i]];
    if (const auto rest = static_cast<unsigned>(bits % 8); rest != 0) {
      const auto kept = static_cast<std::uint8_t>(0xFFu << (8 - rest));
      bytes[whole] = static_cast<std::uint8_t>((*packed_)[bytes[whole]] & kept);
    }
  }

  const RowPlan& plan_;
  const PixelCodec& codec_;
  ByteSink& sink_;
  const Map& map_;
  const PackedIndexTable* packed_;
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
  return Write(sink, map, nullptr);
}

template <typename Map>
bool MappedCopy::WriteIndexMapped(ByteSink& sink, const Map& map) {
  const std::int32_t depth = info_.biBitCount;
  if (!IsIndexedDepth(depth)) return Write(sink, map, nullptr);
  const PaletteSearch search(area_.palette);
  std::array<std::uint8_t, 256> indices{};
  for (std::size_t i = 0; i < area_.palette.size() && i < indices.size(); ++i) {
    indices[i] = search.Nearest(map(area_.palette[i]));
  }
  PackedIndexTable packed{};
  const unsigned fieldMask = (1u << depth) - 1u;
  for (unsigned byte = 0; byte < packed.size(); ++byte) {
    unsigned value = 0;
    for (std::int32_t shift = 8 - depth; shift >= 0; shift -= depth) {
      value |= unsigned{indices[(byte >> shift) & fieldMask]} << shift;
    }
    packed[byte] = static_cast<std::uint8_t>(value);
  }
  return Write(sink, map, &packed);
}

template <typename Map>
bool MappedCopy::Write(ByteSink& sink, const Map& map, const PackedIndexTable* packed) {
  const std::int32_t depth = info_.biBitCount;
  if (!WriteFileStart(sink, Format(), area_.palette)) return false;
  const RowPlan plan = PlanRows(info_.biWidth, info_.biHeight, depth, kBudgetBytes);
  const PixelCodec codec(depth, area_.palette, area_.masks);
  // Held on the heap: its span of pixels is too large for every stack.
  const auto mapper = std::make_unique<RowMapper<Map>>(plan, codec, sink, map, packed);
  const std::uint64_t rowsStart = source_.Consumed();
  ReadRows(source_, plan, *mapper);
  if (!mapper->Written() || source_.Error()) return false;
  // Every row was read or found missing: what was read tells how many were there.
  const auto stride = static_cast<std::uint64_t>(plan.stride);
  const auto height = static_cast<std::uint64_t>(plan.height);
  report_.rowsDeclared = plan.height;
  report_.rowsPresent =
      static_cast<std::int64_t>(std::min((source_.Consumed() - rowsStart) / stride, height));
  report_.bytesDeclared = rowsStart + stride * height;
  report_.bytesPresent = source_.Consumed();
  return true;
}

}  // namespace quindle
