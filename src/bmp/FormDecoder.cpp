#include "bmp/FormDecoder.h"

#include <algorithm>
#include <vector>

#include "bmp/BmpLayout.h"
#include "bmp/LittleEndian.h"
#include "bmp/RunLengthStream.h"

namespace quindle {
namespace {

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
  PixelDecoder(const BmpForm& form, const BitmapImage& image)
      : form_(form), image_(image),
        // Load keeps a plain 32-bit file's fourth byte.
        fourthByte_(form.depth == 32 && !form.masksStored) {}

  ColorQuad Index(std::uint32_t index) const {
    return image_.PaletteEntry(static_cast<std::int32_t>(index));
  }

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
  const BitmapImage& image_;
  bool fourthByte_;
};

// The image row a stored row fills.
std::int32_t ImageRow(const BmpForm& form, std::int64_t stored) {
  return static_cast<std::int32_t>(form.topDown ? stored : form.height - 1 - stored);
}

void DecodePlain(const BmpForm& form, ByteSource& source, BitmapImage& image,
                 FormDecodeResult& result) {
  const PixelDecoder decoder(form, image);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(form.Stride()));
  std::int64_t stored = 0;
  for (; stored < form.height; ++stored) {
    if (!source.ReadAll(row.data(), row.size())) break;
    const std::int32_t y = ImageRow(form, stored);
    for (std::int32_t x = 0; x < form.width; ++x) image.WritePixel(x, y, decoder.At(row.data(), x));
  }
  result.rowsPresent = stored;
  result.cutShort = stored < form.height;
}

// Expands a run-length stream as lenient readers do: runs are clipped at the
// row's end, rows past the last are dropped, a delta may skip anywhere.
class RunLengthDecoder {
 public:
  RunLengthDecoder(const BmpForm& form, BitmapImage& image)
      : form_(form), image_(image), decoder_(form, image), fourBit_(form.encoding == PixelEncoding::Rle4) {}

  // True when the stream said where it ends.
  bool Decode(ByteSource& source) { return WalkRunLength(source, fourBit_, *this); }

  std::int64_t RowsEnded() const { return row_; }

  void EndOfLine() {
    ++row_;
    x_ = 0;
  }

  void Delta(std::uint8_t right, std::uint8_t up) {
    x_ += right;
    row_ += up;
  }

  void Put(unsigned index) {
    if (x_ < form_.width && row_ < form_.height) {
      image_.WritePixel(static_cast<std::int32_t>(x_), ImageRow(form_, row_), decoder_.Index(index));
    }
    ++x_;
  }

 private:
  const BmpForm& form_;
  BitmapImage& image_;
  PixelDecoder decoder_;
  bool fourBit_;
  std::int64_t x_ = 0;
  std::int64_t row_ = 0;
};

}  // namespace

std::int32_t DecodedDepth(const BmpForm& form) { return form.depth == 2 ? 4 : form.depth; }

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
  if (!source.Skip(static_cast<std::uint64_t>(form.PixelStart() - consumed))) {
    result.cutShort = true;
  } else if (form.RunLength()) {
    std::fill(image.Pixels().begin(), image.Pixels().end(), image.PaletteEntry(0));
    RunLengthDecoder decoder(form, image);
    const bool ended = decoder.Decode(source);
    result.cutShort = !ended;
    result.rowsPresent = ended ? form.height : std::min<std::int64_t>(decoder.RowsEnded(), form.height);
  } else {
    DecodePlain(form, source, image, result);
  }
  return source.Error() ? FormStatus::ReadError : FormStatus::Read;
}

}  // namespace quindle
