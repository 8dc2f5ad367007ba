#include "bmp/FormDecoder.h"

#include <algorithm>
#include <array>
#include <vector>

#include "bmp/BmpLayout.h"
#include "bmp/LittleEndian.h"

namespace quindle {
namespace {

// Pixels of a stored row read at once: a multiple of 8, so that every piece
// starts on a byte at every depth.
constexpr std::int32_t kPiecePixels = 8192;

// A field of any width to eight bits, rounded to the nearest level.
std::uint8_t ToEightBits(const ChannelField& field, std::uint32_t pixel) {
  if (field.width == 0) return 0;
  const std::uint64_t value = field.Get(pixel);
  if (field.width == 8) return static_cast<std::uint8_t>(value);
  const std::uint64_t most = (std::uint64_t{1} << field.width) - 1;
  return static_cast<std::uint8_t>((value * 255 + most / 2) / most);
}

class PixelDecoder {
 public:
  explicit PixelDecoder(const BmpForm& form)
      : form_(form),
        // Load keeps a plain 32-bit file's fourth byte.
        fourthByte_(form.depth == 32 && !form.masksStored) {
    // Entries the file does not hold are white, as Load has them.
    colours_.fill(kWhite);
    std::copy_n(form.palette.begin(), std::min<std::size_t>(form.palette.size(), colours_.size()),
                colours_.begin());
  }

  ColorQuad Index(std::uint32_t index) const { return colours_[index & 0xFF]; }

  // Pixel x of a stored row.
  ColorQuad At(const std::uint8_t* row, std::int32_t x) const {
    const std::int32_t depth = form_.depth;
    if (depth <= 8) {
      const std::int64_t bit = std::int64_t{x} * depth;
      const unsigned shift = static_cast<unsigned>(8 - depth - bit % 8);
      return Index((row[bit / 8] >> shift) & ((1u << depth) - 1u));
    }
    const std::uint8_t* bytes = row + std::int64_t{x} * (depth / 8);
    std::uint32_t pixel = 0;
    if (depth == 16) pixel = LoadLittleEndian16(bytes);
    if (depth == 24) pixel = bytes[0] | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16;
    if (depth == 32) pixel = LoadLittleEndian32(bytes);
    return ColorQuad{ToEightBits(form_.blue, pixel), ToEightBits(form_.green, pixel),
                     ToEightBits(form_.red, pixel),
                     fourthByte_ ? static_cast<std::uint8_t>(pixel >> 24)
                                 : ToEightBits(form_.alpha, pixel)};
  }

 private:
  const BmpForm& form_;
  bool fourthByte_;
  std::array<ColorQuad, 256> colours_{};
};

// The image row of a stored row, and back: the same exchange.
std::int64_t ImageRow(const BmpForm& form, std::int64_t stored) {
  return form.topDown ? stored : form.height - 1 - stored;
}

// Uncompressed rows: the wanted ones decoded piece by piece, the others
// skipped. A row whose bytes do not all arrive and every row after it are
// white.
void DecodePlain(const BmpForm& form, ByteSource& source, DecodedRows& rows,
                 FormDecodeResult& result) {
  const PixelDecoder decoder(form);
  const std::span<const std::int32_t> columns = rows.Columns();
  const std::int64_t stride = form.Stride();
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(RowDataBytes(kPiecePixels, form.depth)));
  std::int64_t stored = 0;
  for (; stored < form.height; ++stored) {
    const std::optional<std::int32_t> wanted = rows.NextWanted();
    if (!wanted) break;
    if (ImageRow(form, stored) != *wanted) {
      if (!source.Skip(static_cast<std::uint64_t>(stride))) break;
      continue;
    }
    ColorQuad* buffer = rows.Buffer();
    bool whole = true;
    std::size_t column = 0;
    for (std::int32_t firstX = 0; whole && firstX < form.width; firstX += kPiecePixels) {
      const std::int32_t count = std::min(kPiecePixels, form.width - firstX);
      whole = source.ReadAll(piece.data(), static_cast<std::size_t>(RowDataBytes(count, form.depth)));
      for (; whole && column < columns.size() && columns[column] < firstX + count; ++column) {
        buffer[column] = decoder.At(piece.data(), columns[column] - firstX);
      }
    }
    if (!whole || !source.Skip(static_cast<std::uint64_t>(stride - RowDataBytes(form.width, form.depth)))) {
      break;
    }
    if (!rows.Deliver()) return;
  }
  result.rowsPresent = stored;
  result.cutShort = stored < form.height && source.Ended();
  DeliverRest(rows, kWhite);
}

// Expands a run-length stream as lenient readers do: runs are clipped at the
// row's end, rows past the last are dropped, a delta may skip anywhere, and
// every pixel the stream does not set is palette entry 0. The stream ends at
// its end of bitmap or where an embedded profile starts, whichever comes
// first.
class RunLengthDecoder {
 public:
  RunLengthDecoder(const BmpForm& form, DecodedRows& rows)
      : form_(form), rows_(rows), columns_(rows.Columns()), decoder_(form),
        fourBit_(form.encoding == PixelEncoding::Rle4), background_(decoder_.Index(0)),
        left_(form.profileStart > 0 ? form.profileStart - form.PixelStart() : -1) {}

  // True when the stream said where it ends; false with `stopped_` when a
  // delivery stopped it.
  bool Decode(ByteSource& source) {
    StartRow();
    std::uint8_t pair[2];
    while (!stopped_ && Take(source, pair, 2)) {
      if (pair[0] > 0) {
        for (std::int32_t i = 0; i < pair[0]; ++i) {
          Put(fourBit_ ? (i % 2 == 0 ? pair[1] >> 4 : pair[1] & 0x0F) : pair[1]);
        }
        continue;
      }
      switch (pair[1]) {
        case 0:
          MoveTo(row_ + 1, 0);
          break;
        case 1:
          return true;
        case 2: {
          std::uint8_t delta[2];
          if (!Take(source, delta, 2)) return false;
          MoveTo(row_ + delta[1], x_ + delta[0]);
          break;
        }
        default:
          if (!Absolute(source, pair[1])) return false;
      }
    }
    return false;
  }

  // Delivers the row being expanded and every later row still wanted.
  void Finish() {
    if (stopped_ || (rowWanted_ && !rows_.Deliver())) return;
    rowWanted_ = false;
    DeliverRest(rows_, background_);
  }

  std::int64_t RowsEnded() const { return row_; }

 private:
  // Reads `size` bytes of the stream; false past its end or its bound.
  bool Take(ByteSource& source, std::uint8_t* bytes, std::size_t size) {
    if (left_ >= 0) {
      if (left_ < static_cast<std::int64_t>(size)) return false;
      left_ -= static_cast<std::int64_t>(size);
    }
    return source.ReadAll(bytes, size);
  }

  bool Absolute(ByteSource& source, std::int32_t count) {
    const std::int32_t bytes = fourBit_ ? (count + 1) / 2 : count;
    std::uint8_t run[256];
    if (!Take(source, run, static_cast<std::size_t>(bytes + bytes % 2))) return false;
    for (std::int32_t i = 0; i < count; ++i) {
      Put(fourBit_ ? (i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 0x0F) : run[i]);
    }
    return true;
  }

  // Whether the row being expanded is the next one wanted: then its buffer
  // starts as entry 0.
  void StartRow() {
    const std::optional<std::int32_t> wanted = rows_.NextWanted();
    rowWanted_ = row_ < form_.height && wanted && ImageRow(form_, row_) == *wanted;
    column_ = 0;
    if (!rowWanted_) return;
    buffer_ = rows_.Buffer();
    std::fill_n(buffer_, columns_.size(), background_);
  }

  // Ends the row being expanded, delivers the rows the move passes over, all
  // entry 0, and starts the row it lands on.
  void MoveTo(std::int64_t row, std::int64_t x) {
    if (row != row_) {
      if (rowWanted_ && !rows_.Deliver()) {
        stopped_ = true;
        return;
      }
      for (std::optional<std::int32_t> wanted = rows_.NextWanted();
           wanted && ImageRow(form_, *wanted) < std::min<std::int64_t>(row, form_.height);
           wanted = rows_.NextWanted()) {
        std::fill_n(rows_.Buffer(), columns_.size(), background_);
        if (!rows_.Deliver()) {
          stopped_ = true;
          return;
        }
      }
      row_ = row;
      StartRow();
    }
    x_ = x;
  }

  void Put(unsigned index) {
    if (rowWanted_ && x_ < form_.width) {
      while (column_ < columns_.size() && columns_[column_] < x_) ++column_;
      if (column_ < columns_.size() && columns_[column_] == x_) buffer_[column_] = decoder_.Index(index);
    }
    ++x_;
  }

  const BmpForm& form_;
  DecodedRows& rows_;
  std::span<const std::int32_t> columns_;
  PixelDecoder decoder_;
  bool fourBit_;
  ColorQuad background_;
  std::int64_t left_;  // bytes before the bound; -1 when there is none
  std::int64_t x_ = 0;
  std::int64_t row_ = 0;  // stored row
  bool rowWanted_ = false;
  bool stopped_ = false;
  ColorQuad* buffer_ = nullptr;
  std::size_t column_ = 0;  // the first wanted column not before x_
};

// Every row and column into a grid.
class GridRows final : public DecodedRows {
 public:
  GridRows(const BmpForm& form, BitmapImage& image)
      : form_(form), image_(image), columns_(static_cast<std::size_t>(form.width)),
        row_(static_cast<std::size_t>(form.width)) {
    for (std::int32_t x = 0; x < form.width; ++x) columns_[static_cast<std::size_t>(x)] = x;
  }

  std::span<const std::int32_t> Columns() const override { return columns_; }
  std::optional<std::int32_t> NextWanted() const override {
    if (stored_ >= form_.height) return std::nullopt;
    return static_cast<std::int32_t>(ImageRow(form_, stored_));
  }
  ColorQuad* Buffer() override { return row_.data(); }
  bool Deliver() override {
    const auto y = static_cast<std::int32_t>(ImageRow(form_, stored_++));
    for (std::int32_t x = 0; x < form_.width; ++x) image_.WritePixel(x, y, row_[static_cast<std::size_t>(x)]);
    return true;
  }

 private:
  const BmpForm& form_;
  BitmapImage& image_;
  std::vector<std::int32_t> columns_;
  std::vector<ColorQuad> row_;
  std::int64_t stored_ = 0;
};

}  // namespace

std::int32_t DecodedDepth(const BmpForm& form) { return form.depth == 2 ? 4 : form.depth; }

FormStatus DecodeFormRows(const BmpForm& form, std::int64_t consumed, ByteSource& source,
                          DecodedRows& rows, FormDecodeResult& result) {
  if (!source.Skip(static_cast<std::uint64_t>(form.PixelStart() - consumed))) {
    result.cutShort = true;
    DeliverRest(rows, kWhite);
  } else if (form.RunLength()) {
    RunLengthDecoder decoder(form, rows);
    const bool ended = decoder.Decode(source);
    result.cutShort = !ended;
    result.rowsPresent = ended ? form.height : std::min<std::int64_t>(decoder.RowsEnded(), form.height);
    decoder.Finish();
  } else {
    DecodePlain(form, source, rows, result);
  }
  return source.Error() ? FormStatus::ReadError : FormStatus::Read;
}

FormStatus DecodeForm(const BmpForm& form, std::int64_t consumed, ByteSource& source,
                      BitmapImage& image, FormDecodeResult& result) {
  if (std::int64_t{form.width} * form.height > kMaxPixelCount) return FormStatus::TooManyPixels;
  image.SetDepth(DecodedDepth(form));
  image.SetDimensions(form.width, form.height);
  image.xPixelsPerMeter = form.xPixelsPerMeter;
  image.yPixelsPerMeter = form.yPixelsPerMeter;
  if (form.Indexed()) {
    // Entries the file does not hold are white, as Load has them.
    for (std::int32_t i = 0; i < image.PaletteSize(); ++i) {
      const auto index = static_cast<std::size_t>(i);
      image.SetPaletteEntry(i, index < form.palette.size() ? form.palette[index] : kWhite);
    }
  }
  GridRows rows(form, image);
  return DecodeFormRows(form, consumed, source, rows, result);
}

}  // namespace quindle
