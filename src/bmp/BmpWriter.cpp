/*
 * Writes an image as an uncompressed BMP: 54 header bytes, then a palette of 2^depth entries for
 * indexed depths or three 5-6-5 masks at 16 bits, then rows encoded from the column-major grid.
 * WrittenFileSize uses the same layout arithmetic as WriteHeaders, and SaveWithReason hands that
 * size to SaveReplacing. SaveToSink writes the file start, then builds a PixelCodec and a
 * GridEncoder that WriteRows fills following the plan from PlanRows. Save and SaveWithReason
 * report stream and allocation failures as error codes.
 */
#include "bmp/BmpWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "bmp/BmpHeaders.h"
#include "bmp/BmpLayout.h"
#include "bmp/LittleEndian.h"
#include "bmp/PixelCodec.h"
#include "files/ReplacingFile.h"
#include "bmp/RowWriter.h"
#include "bmp/SixteenBitPixels.h"
#include "image/IntegerPower.h"

namespace quindle {
namespace {

// Rows up to this many bytes are written in blocks of whole rows, longer ones
// in runs.
constexpr std::int64_t kSaveBudgetBytes = std::int64_t{4} << 20;
// Columns of one tile of the grid; see GridEncoder.
constexpr std::int32_t kTileColumns = 64;

// Bytes between the headers and the pixels: for an indexed depth, 4 per colour, so depth 4 gives 4
// * 16 = 64; at 16 bits, the 12 mask bytes; at other depths, none.
std::int64_t ColourAreaSize(std::int32_t depth) {
  if (IsIndexedDepth(depth)) return kPaletteEntrySize * IntegerPower(2, depth);
  if (depth == 16) return kMaskAreaSize;
  return 0;
}

// Only 0 is replaced; any other value, negative included, is written unchanged.
std::int32_t ResolutionToWrite(std::int32_t pixelsPerMeter) {
  return pixelsPerMeter == 0 ? kDefaultPixelsPerMeter : pixelsPerMeter;
}

bool WriteHeaders(ByteSink& sink, const WrittenFormat& format) {
  const std::int64_t colourArea = ColourAreaSize(format.depth);
  // Stride times height: width 10 at depth 24 gives (240 + 31) / 32 * 4 = 32 bytes per row, so 320
  // bytes for 10 rows.
  const std::int64_t pixelBytes = RowStride(format.width, format.depth) * format.height;

  FileHeader file;
  // Sizes beyond 4 GiB cannot be represented; they are stored truncated.
  file.bfSize = static_cast<std::uint32_t>(WrittenFileSize(format));
  // Pixels start right after the colour area: 54 + 64 = 118 at depth 4.
  file.bfOffBits = static_cast<std::uint32_t>(kHeadersSize + colourArea);

  InfoHeader info;
  info.biSize = static_cast<std::uint32_t>(kInfoHeaderSize);
  info.biWidth = format.width;
  info.biHeight = format.height;
  info.biBitCount = static_cast<std::uint16_t>(format.depth);
  // Bit fields at 16 bits match the masks WriteFileStart puts after the headers.
  info.biCompression = format.depth == 16 ? kCompressionBitFields : kCompressionNone;
  // Cast like bfSize, so beyond 4 GiB only the low 32 bits remain.
  info.biSizeImage = static_cast<std::uint32_t>(pixelBytes);
  info.biXPelsPerMeter = ResolutionToWrite(format.xPixelsPerMeter);
  info.biYPelsPerMeter = ResolutionToWrite(format.yPixelsPerMeter);

  const auto bytes = SerializeHeaders(file, info);
  return sink.Write(bytes.data(), bytes.size());
}

// Always writes 2^depth entries, so the area agrees with ColourAreaSize and bfOffBits; entries
// beyond that count are left out.
bool WritePalette(ByteSink& sink, std::int32_t depth, std::span<const ColorQuad> palette) {
  const auto count = static_cast<std::size_t>(IntegerPower(2, depth));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(count * kPaletteEntrySize);
  for (std::size_t i = 0; i < count; ++i) {
    // Entries the palette lacks are the white fallback.
    const ColorQuad entry = i < palette.size() ? palette[i] : kWhite;
    // Each entry goes out in file order: blue, green, red, then alpha.
    bytes.insert(bytes.end(), {entry.blue, entry.green, entry.red, entry.alpha});
  }
  return sink.Write(bytes.data(), bytes.size());
}

bool WriteMasks(ByteSink& sink) {
  std::uint8_t bytes[kMaskAreaSize];
  std::uint8_t* out = bytes;
  // Each 16-bit mask is widened and stored as 32 bits, red then green then blue: 3 x 4 = 12 bytes.
  for (const std::uint16_t mask : {kFiveSixFiveMasks.red, kFiveSixFiveMasks.green,
                                   kFiveSixFiveMasks.blue}) {
    out = StoreLittleEndian32(out, mask);
  }
  return sink.Write(bytes, sizeof bytes);
}

// Encodes rows from the grid a tile of columns at a time: the tile is
// gathered column by column (the grid is column-major), then each of its rows
// is encoded from a small row-major buffer.
class GridEncoder final : public RowProducer {
 public:
  GridEncoder(const BitmapImage& image, const PixelCodec& codec) : image_(image), codec_(codec) {}

  // Row k of a piece is grid row bottomY - k: a 3-row piece with bottomY 9 takes rows 9, 8 and 7,
  // hence column[-k].
  void Fill(const RowPiece& piece) override {
    const std::ptrdiff_t height = image_.Height();
    const ColorQuad* grid = image_.Pixels().data();
    for (std::int32_t x = 0; x < piece.count; x += kTileColumns) {
      const std::int32_t count = std::min(kTileColumns, piece.count - x);
      // Pixel (x, y) sits at x * height + y, so adding height moves one column to the right.
      const ColorQuad* column = grid + std::ptrdiff_t{piece.firstX + x} * height + piece.bottomY;
      for (std::int32_t i = 0; i < count; ++i, column += height) {
        for (std::int32_t k = 0; k < piece.rows; ++k) tile_[TileIndex(k, i)] = column[-k];
      }
      // x advances in multiples of 64, so x * depth is a multiple of 8 at any depth and
      // ByteOffsetOf lands exactly on a byte.
      std::uint8_t* bytes = piece.bytes + ByteOffsetOf(x, codec_.Depth());
      for (std::int32_t k = 0; k < piece.rows; ++k, bytes += piece.pitch) {
        // A tile row is contiguous, so the codec reads it with a stride of 1.
        codec_.Encode(PixelStride<const ColorQuad>{&tile_[TileIndex(k, 0)], 1}, count, bytes,
                      SamePixel{});
      }
    }
  }

 private:
  // Row-major inside the tile: row k holds entries k * 64 to k * 64 + 63.
  static std::size_t TileIndex(std::int32_t row, std::int32_t x) {
    return static_cast<std::size_t>(row) * kTileColumns + static_cast<std::size_t>(x);
  }

  const BitmapImage& image_;
  const PixelCodec& codec_;
  // Holds kMaxRowsPerBlock rows, so Fill relies on no piece having more rows than that.
  std::array<ColorQuad, std::size_t{kTileColumns} * kMaxRowsPerBlock> tile_{};
};

}  // namespace

// 100 x 50 at depth 8: stride (800 + 31) / 32 * 4 = 100, so 54 + 1024 + 5000 = 6078 bytes.
std::int64_t WrittenFileSize(const WrittenFormat& format) {
  return kHeadersSize + ColourAreaSize(format.depth) +
         RowStride(format.width, format.depth) * format.height;
}

// Stops at the first failed write; depths with neither a palette nor masks write only the headers.
bool WriteFileStart(ByteSink& sink, const WrittenFormat& format,
                    std::span<const ColorQuad> palette) {
  if (!WriteHeaders(sink, format)) return false;
  if (IsIndexedDepth(format.depth)) return WritePalette(sink, format.depth, palette);
  if (format.depth == 16) return WriteMasks(sink);
  return true;
}

bool SaveToSink(const BitmapImage& image, ByteSink& sink) {
  // The image's own resolution goes to the headers, where 0 turns into the default.
  const WrittenFormat format{image.Width(), image.Height(), image.Depth(),
                             image.xPixelsPerMeter, image.yPixelsPerMeter};
  if (!WriteFileStart(sink, format, image.Palette())) return false;
  const PixelCodec codec(image.Depth(), image.Palette());
  // Held on the heap: its tile is too large for every stack.
  const auto encoder = std::make_unique<GridEncoder>(image, codec);
  // A failed header or colour area write has already returned false, so rows are planned only
  // after the file start is out.
  return WriteRows(sink,
                   PlanRows(image.Width(), image.Height(), image.Depth(), kSaveBudgetBytes, true),
                   *encoder);
}

bool SaveToStream(const BitmapImage& image, std::FILE* stream) {
  FileSink sink(stream);
  return SaveToSink(image, sink);
}

// An empty error_code means success. The size is taken from a format with zero resolution, which
// leaves the size unchanged.
std::error_code SaveWithReason(const BitmapImage& image, const char* path) {
  try {
    const WrittenFormat format{image.Width(), image.Height(), image.Depth(), 0, 0};
    std::error_code writeError;
    const std::error_code error = SaveReplacing(
        path, static_cast<std::uint64_t>(WrittenFileSize(format)),
        [&](ByteSink& sink) {
          // Cleared before each attempt so that a value left by an earlier call is not reported as
          // this save's cause.
          errno = 0;
          if (SaveToSink(image, sink)) return true;
          // A stream error without errno (none seen in practice) still fails.
          writeError = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
          return false;
        },
        {});
    // SaveReplacing's own error wins; writeError is returned only when it gave none.
    return error ? error : writeError;
  } catch (const std::bad_alloc&) {
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

// Only success is kept; the reason is dropped.
bool Save(const BitmapImage& image, const char* path) { return !SaveWithReason(image, path); }

}  // namespace quindle
