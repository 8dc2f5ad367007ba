#pragma once

#include <cstdint>
#include <optional>

#include "image/ColorQuad.h"

namespace quindle {

// The arithmetic of bilinear rescaling, shared by the rescale of a whole image
// and the rescale of a stream of rows, so that both give the same bytes.

struct RescaledSize {
  std::int32_t width;
  std::int32_t height;
};

// The new size for a mode (P, W, H or F, in either case; see ScaleImage); none
// for any other mode and for a grid beyond the pixel limit.
std::optional<RescaledSize> RescaledSizeOf(char mode, std::int32_t oldWidth, std::int32_t oldHeight,
                                           std::int32_t size);

// The old position of a new row or column: the corners map onto the corners.
struct Sample {
  std::int32_t index;
  double fraction;
};
Sample SampleAt(std::int32_t newIndex, std::int32_t oldSide, std::int32_t newSide);

// A pixel inside the grid from its four neighbours: s00 at (x, y), s10 one
// column right, s01 one row down, s11 both.
ColorQuad Interior(ColorQuad s00, ColorQuad s10, ColorQuad s01, ColorQuad s11, double fx,
                   double fy);

// Linear between two pixels: far * f + near * (1 - f).
ColorQuad Between(ColorQuad nearPixel, ColorQuad farPixel, double f);

}  // namespace quindle
