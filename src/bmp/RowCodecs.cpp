/*
 * Converts one row between file bytes and the image grid at a fixed depth, with each public entry
 * point passing its depth to one shared decoder or encoder. Both first check that the buffer holds
 * the row's data bytes, then clamp y to an edge row. They build a PixelCodec from the depth and
 * the image palette, and point it at a view that starts at grid element y and steps by the image
 * height per pixel. A row's pixels therefore sit Height() elements apart in the grid.
 */
#include "bmp/RowCodecs.h"

#include <algorithm>
#include <cstddef>

#include "bmp/BmpLayout.h"
#include "bmp/PixelCodec.h"

namespace quindle {
namespace {

// Only the data bytes must fit, so a buffer that stops before the row's padding is still accepted.
bool FitsRow(const BitmapImage& image, std::int32_t depth, std::int32_t length) {
  return RowDataBytes(image.Width(), depth) <= length;
}

// Brings an outside row to the nearest edge: with height 10, y = -3 gives 0 and y = 12 gives 9.
std::ptrdiff_t ClampedRow(const BitmapImage& image, std::int32_t y) {
  return std::clamp(y, 0, image.Height() - 1);
}

// The length check comes before any pixel is written, so a short buffer leaves the image as it
// was.
bool DecodeRow(BitmapImage& image, std::int32_t depth, const std::uint8_t* buffer,
               std::int32_t length, std::int32_t y) {
  if (!FitsRow(image, depth, length)) return false;
  const PixelCodec codec(depth, image.Palette());
  codec.Decode(buffer, image.Width(),
               PixelStride<ColorQuad>{image.Pixels().data() + ClampedRow(image, y), image.Height()});
  return true;
}

// Mirrors DecodeRow but only reads the grid; bytes past the row's data bytes in the buffer are
// left untouched.
bool EncodeRow(const BitmapImage& image, std::int32_t depth, std::uint8_t* buffer,
               std::int32_t length, std::int32_t y) {
  if (!FitsRow(image, depth, length)) return false;
  const PixelCodec codec(depth, image.Palette());
  codec.Encode(PixelStride<const ColorQuad>{image.Pixels().data() + ClampedRow(image, y),
                                            image.Height()},
               image.Width(), buffer, SamePixel{});
  return true;
}

}  // namespace

// Each public wrapper fixes the depth its name carries and forwards everything else unchanged.
bool DecodeRow1(BitmapImage& image, const std::uint8_t* buffer, std::int32_t length,
                std::int32_t y) {
  return DecodeRow(image, 1, buffer, length, y);
}
bool DecodeRow4(BitmapImage& image, const std::uint8_t* buffer, std::int32_t length,
                std::int32_t y) {
  return DecodeRow(image, 4, buffer, length, y);
}
bool DecodeRow8(BitmapImage& image, const std::uint8_t* buffer, std::int32_t length,
                std::int32_t y) {
  return DecodeRow(image, 8, buffer, length, y);
}
bool DecodeRow24(BitmapImage& image, const std::uint8_t* buffer, std::int32_t length,
                 std::int32_t y) {
  return DecodeRow(image, 24, buffer, length, y);
}
bool DecodeRow32(BitmapImage& image, const std::uint8_t* buffer, std::int32_t length,
                 std::int32_t y) {
  return DecodeRow(image, 32, buffer, length, y);
}

bool EncodeRow1(const BitmapImage& image, std::uint8_t* buffer, std::int32_t length,
                std::int32_t y) {
  return EncodeRow(image, 1, buffer, length, y);
}
bool EncodeRow4(const BitmapImage& image, std::uint8_t* buffer, std::int32_t length,
                std::int32_t y) {
  return EncodeRow(image, 4, buffer, length, y);
}
bool EncodeRow8(const BitmapImage& image, std::uint8_t* buffer, std::int32_t length,
                std::int32_t y) {
  return EncodeRow(image, 8, buffer, length, y);
}
bool EncodeRow24(const BitmapImage& image, std::uint8_t* buffer, std::int32_t length,
                 std::int32_t y) {
  return EncodeRow(image, 24, buffer, length, y);
}
bool EncodeRow32(const BitmapImage& image, std::uint8_t* buffer, std::int32_t length,
                 std::int32_t y) {
  return EncodeRow(image, 32, buffer, length, y);
}

}  // namespace quindle
