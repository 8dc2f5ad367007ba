/*
 * Works out the size of a rescaled grid from a mode letter and a number, and does the bilinear
 * arithmetic for one output pixel. RescaledSizeOf turns the mode and number into a width and
 * height. SampleAt maps a new row or column index to a source index and a fraction. Interior then
 * blends four source pixels, or Between blends two, and each channel is truncated to a byte.
 */
#include "utilities/Rescaling.h"

#include <algorithm>
#include <cmath>

#include "image/BitmapImage.h"

namespace quindle {
namespace {

// Only ASCII a to z change; any other byte passes through unchanged, so an unknown mode still
// reaches the default case.
char UpperCase(char mode) { return mode >= 'a' && mode <= 'z' ? static_cast<char>(mode - 'a' + 'A') : mode; }

// floor of a computed side; below 1 becomes 1, beyond 32 bits has no answer.
std::optional<std::int32_t> Side(double value) {
  // E.g. 63.5 gives 63, and 0.6 or any negative value gives 1.
  const double floored = std::floor(value);
  if (floored >= 2147483648.0) return std::nullopt;
  return floored < 1.0 ? 1 : static_cast<std::int32_t>(floored);
}

}  // namespace

std::optional<RescaledSize> RescaledSizeOf(char mode, std::int32_t oldWidth, std::int32_t oldHeight,
                                           std::int32_t size) {
  mode = UpperCase(mode);
  if (mode == 'F') {
    // A square grid takes H. E.g. 127 x 64 with F 10 takes W: width 10, height 10 / 127 * 64 =
    // 5.04, floored to 5.
    mode = oldWidth > oldHeight ? 'W' : 'H';
  }
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
  const double requested = size;
  switch (mode) {
    // E.g. 127 x 64 at 50: 6350 * 0.01 = 63.5 and 3200 * 0.01 = 32, giving 63 x 32.
    case 'P':
      // 64-bit products cannot overflow.
      width = Side(static_cast<double>(std::int64_t{oldWidth} * size) * 0.01);
      height = Side(static_cast<double>(std::int64_t{oldHeight} * size) * 0.01);
      break;
    case 'W':
      width = Side(requested);
      height = Side((requested / static_cast<double>(oldWidth)) * static_cast<double>(oldHeight));
      break;
    case 'H':
      width = Side((requested / static_cast<double>(oldHeight)) * static_cast<double>(oldWidth));
      height = Side(requested);
      break;
    default:
      return std::nullopt;
  }
  // The area is taken in 64 bits, so two 31-bit sides cannot overflow before the limit test.
  if (!width || !height || std::int64_t{*width} * *height > kMaxPixelCount) {
    return std::nullopt;
  }
  return RescaledSize{*width, *height};
}

namespace {

// The cast drops the fraction, so 127.9 gives 127; the clamp keeps any rounding overshoot of the
// weights inside the byte range.
std::uint8_t Truncate(double channel) {
  return static_cast<std::uint8_t>(std::clamp(channel, 0.0, 255.0));
}

}  // namespace

Sample SampleAt(std::int32_t newIndex, std::int32_t oldSide, std::int32_t newSide) {
  // Callers skip the last new index, so newSide is at least 2 here. E.g. old 10, new 3, index 1: 1
  // * 9 / 2 = 4.5, so index 4 and fraction 0.5.
  const double position = static_cast<double>(newIndex) * (static_cast<double>(oldSide) - 1) /
                          (static_cast<double>(newSide) - 1);
  const double whole = std::floor(position);
  return Sample{static_cast<std::int32_t>(whole), position - whole};
}

ColorQuad Interior(ColorQuad s00, ColorQuad s10, ColorQuad s01, ColorQuad s11, double fx,
                   double fy) {
  const double w11 = fx * fy;
  // The four weights are (1 - fx)(1 - fy), fy(1 - fx), fx(1 - fy) and fx * fy written out;
  // together they sum to 1.
  const double w00 = ((1 - fx) - fy) + w11;
  const double w01 = fy - w11;
  const double w10 = fx - w11;
  // Value-initialised, so any member besides the three channels stays zero.
  ColorQuad result{};
  // The order of the terms is part of the result: it decides the last bit.
  result.red = Truncate(s10.red * w10 + s01.red * w01 + s11.red * w11 + s00.red * w00);
  result.green = Truncate(s10.green * w10 + s01.green * w01 + s11.green * w11 + s00.green * w00);
  result.blue = Truncate(s11.blue * w11 + s00.blue * w00 + s10.blue * w10 + s01.blue * w01);
  return result;
}

ColorQuad Between(ColorQuad nearPixel, ColorQuad farPixel, double f) {
  ColorQuad result{};
  result.red = Truncate(farPixel.red * f + nearPixel.red * (1 - f));
  result.green = Truncate(farPixel.green * f + nearPixel.green * (1 - f));
  result.blue = Truncate(farPixel.blue * f + nearPixel.blue * (1 - f));
  return result;
}

}  // namespace quindle
