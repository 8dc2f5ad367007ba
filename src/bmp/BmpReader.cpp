#include "bmp/BmpReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "bmp/BmpLayout.h"
#include "bmp/ColourArea.h"
#include "files/FileStream.h"
#include "bmp/PixelCodec.h"
#include "bmp/RowReader.h"

namespace quindle {
namespace {

// Rows up to this many bytes are read in blocks of whole rows, longer ones in
// runs: the row buffer stays a few megabytes whatever the width.
constexpr std::int64_t kLoadBudgetBytes = std::int64_t{4} << 20;
// Columns of one tile of the grid; see GridDecoder.
constexpr std::int32_t kTileColumns = 64;

LoadStatus CheckFormat(const InfoHeader& info) {
  // Compression and depth are judged before the size.
  const std::uint32_t compression = info.biCompression;
  if (compression == kCompressionRle8 || compression == kCompressionRle4) {
    return LoadStatus::RunLengthEncoded;
  }
  if (compression > kCompressionBitFields ||
      (compression == kCompressionBitFields && info.biBitCount != 16)) {
    return LoadStatus::UnsupportedCompression;
  }
  if (!IsSupportedDepth(info.biBitCount)) {
    return LoadStatus::UnsupportedDepth;
  }
  return LoadStatus::Loaded;
}

LoadStatus CheckSize(const InfoHeader& info) {
  if (info.biHeight < 0) {
    return LoadStatus::TopDown;
  }
  if (info.biWidth <= 0 || info.biHeight == 0) {
    return LoadStatus::NonPositiveSize;
  }
  if (std::int64_t{info.biWidth} * info.biHeight > kMaxPixelCount) {
    return LoadStatus::TooManyPixels;
  }
  return LoadStatus::Loaded;
}

// Decodes the rows the file holds into the grid, a tile of columns at a time:
// each row of the tile into a small row-major buffer, then the tile into the
// grid column by column, so that a column's pixels are written side by side
// (the grid is column-major). Missing rows stay as the fresh grid has them:
// white.
class GridDecoder final : public RowVisitor {
 public:
  GridDecoder(BitmapImage& image, const PixelCodec& codec) : image_(image), codec_(codec) {}

  bool Rows(const RowPiece& piece) override {
    const std::ptrdiff_t height = image_.Height();
    ColorQuad* grid = image_.Pixels().data();
    for (std::int32_t x = 0; x < piece.count; x += kTileColumns) {
      const std::int32_t count = std::min(kTileColumns, piece.count - x);
      const std::uint8_t* bytes = piece.bytes + ByteOffsetOf(x, codec_.Depth());
      for (std::int32_t k = 0; k < piece.rows; ++k, bytes += piece.pitch) {
        // Decoders that keep alpha keep the fresh grid's 0 held in the tile.
        codec_.Decode(bytes, count, PixelStride<ColorQuad>{&tile_[TileIndex(k, 0)], 1});
      }
      ColorQuad* column = grid + std::ptrdiff_t{piece.firstX + x} * height + piece.bottomY;
      for (std::int32_t i = 0; i < count; ++i, column += height) {
        for (std::int32_t k = 0; k < piece.rows; ++k) column[-k] = tile_[TileIndex(k, i)];
      }
    }
    return true;
  }
  void Missing(std::int32_t) override {}

 private:
  static std::size_t TileIndex(std::int32_t row, std::int32_t x) {
    return static_cast<std::size_t>(row) * kTileColumns + static_cast<std::size_t>(x);
  }

  BitmapImage& image_;
  const PixelCodec& codec_;
  std::array<ColorQuad, std::size_t{kTileColumns} * kMaxRowsPerBlock> tile_{};
};

LoadStatus Refuse(BitmapImage& image, LoadStatus status) {
  ResetImage(image);
  return status;
}

LoadStatus LoadAcceptedHeaders(BitmapImage& image, const FileHeader& file,
                               const InfoHeader& info, ByteSource& source) {
  image.SetDepth(info.biBitCount);
  image.SetDimensions(info.biWidth, info.biHeight);
  const ColourArea area = ReadColourArea(source, file, info);
  for (std::size_t i = 0; i < area.palette.size(); ++i) {
    image.SetPaletteEntry(static_cast<std::int32_t>(i), area.palette[i]);
  }
  if (source.Error()) return Refuse(image, LoadStatus::ReadError);

  const PixelCodec codec(image.Depth(), image.Palette(), area.masks);
  // Held on the heap: its tile is too large for every stack.
  const auto decoder = std::make_unique<GridDecoder>(image, codec);
  ReadRows(source,
           PlanRows(image.Width(), image.Height(), image.Depth(), kLoadBudgetBytes, true),
           *decoder);
  return source.Error() ? Refuse(image, LoadStatus::ReadError) : LoadStatus::Loaded;
}

}  // namespace

const char* Describe(LoadStatus status) {
  switch (status) {
    case LoadStatus::Loaded:
      return "loaded";
    case LoadStatus::CannotOpen:
      return "cannot be opened";
    case LoadStatus::NotBmp:
      return "not a BMP file";
    case LoadStatus::HeadersCutShort:
      return "the file ends inside its headers";
    case LoadStatus::RunLengthEncoded:
      return "run-length compressed";
    case LoadStatus::UnsupportedCompression:
      return "unsupported compression";
    case LoadStatus::UnsupportedDepth:
      return "unsupported bit depth";
    case LoadStatus::TopDown:
      return "rows stored top-down";
    case LoadStatus::NonPositiveSize:
      return "width or height not positive";
    case LoadStatus::TooManyPixels:
      return "more pixels than the reader accepts";
    case LoadStatus::OutOfMemory:
      return "not enough memory";
    case LoadStatus::ReadError:
      return "the file could not be read";
  }
  return "unknown";
}

void ResetImage(BitmapImage& image) {
  image.SetDepth(1);
  image.SetDimensions(1, 1);
}

LoadStatus ClassifyHeaders(const InfoHeader& info) {
  const LoadStatus format = CheckFormat(info);
  return format != LoadStatus::Loaded ? format : CheckSize(info);
}

LoadStatus ReadHeaders(ByteSource& source, FileHeader& file, InfoHeader& info) {
  std::array<std::uint8_t, kHeadersSize> bytes{};
  // The file header and biSize first: a short OS/2 2.x header ends before 54.
  constexpr std::size_t kSizeEnd = kFileHeaderSize + 4;
  std::size_t got = source.Read(bytes.data(), kSizeEnd);
  const std::uint32_t biSize = got == kSizeEnd ? LoadLittleEndian32(&bytes[kFileHeaderSize]) : 0;
  const std::size_t headersEnd =
      kFileHeaderSize + (IsShortOs2InfoHeader(biSize) ? biSize : kInfoHeaderSize);
  if (got == kSizeEnd) got += source.Read(bytes.data() + kSizeEnd, headersEnd - kSizeEnd);
  if (source.Error()) return LoadStatus::ReadError;
  // Without two bytes the signature keeps its default and the file counts as
  // cut short.
  if (got >= 2 && LoadLittleEndian16(bytes.data()) != kBmpSignature) return LoadStatus::NotBmp;
  if (got < headersEnd) return LoadStatus::HeadersCutShort;
  // A field the short header does not hold whole is absent: 0.
  const std::size_t fieldsEnd =
      headersEnd < kHeadersSize ? headersEnd - (headersEnd - kFileHeaderSize) % 4 : headersEnd;
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(fieldsEnd), bytes.end(), 0);
  ParseHeaders(bytes, file, info);
  return ClassifyHeaders(info);
}

LoadStatus ReadAndClassifyHeaders(std::FILE* stream, FileHeader& file, InfoHeader& info) {
  FileSource source(stream);
  return ReadHeaders(source, file, info);
}

LoadStatus LoadFromSource(BitmapImage& image, ByteSource& source) {
  FileHeader file;
  InfoHeader info;
  const LoadStatus status = ReadHeaders(source, file, info);
  if (status == LoadStatus::NotBmp) {
    return status;  // a foreign file leaves the image as it was
  }
  if (status == LoadStatus::HeadersCutShort || status == LoadStatus::ReadError) {
    return Refuse(image, status);
  }
  // The resolution is taken before the checks, so a refused file leaves it.
  image.xPixelsPerMeter = info.biXPelsPerMeter;
  image.yPixelsPerMeter = info.biYPelsPerMeter;
  if (status != LoadStatus::Loaded) {
    return Refuse(image, status);
  }
  try {
    return LoadAcceptedHeaders(image, file, info, source);
  } catch (const std::bad_alloc&) {
    return Refuse(image, LoadStatus::OutOfMemory);
  }
}

LoadStatus LoadFromStream(BitmapImage& image, std::FILE* stream) {
  FileSource source(stream);
  return LoadFromSource(image, source);
}

LoadStatus LoadWithStatus(BitmapImage& image, const char* path, std::error_code* reason) {
  errno = 0;
  const FileStream stream = OpenFile(path, "rb");
  if (!stream) {
    if (reason != nullptr) {
      *reason = std::error_code(path == nullptr ? EINVAL : errno, std::generic_category());
    }
    ResetImage(image);
    return LoadStatus::CannotOpen;
  }
  FileSource source(stream.get());
  const LoadStatus status = LoadFromSource(image, source);
  if (reason != nullptr && status == LoadStatus::ReadError) *reason = source.Error();
  return status;
}

bool Load(BitmapImage& image, const char* path) {
  return LoadWithStatus(image, path) == LoadStatus::Loaded;
}

}  // namespace quindle
