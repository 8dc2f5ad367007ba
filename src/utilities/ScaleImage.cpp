/*
 * Rescales an image in place by bilinear interpolation, treating the last row and column apart so
 * that the corners land on the source corners.
 */
#include "utilities/ScaleImage.h"

#include <optional>

#include "image/BitmapImage.h"
#include "utilities/Rescaling.h"

namespace quindle {
namespace {

ColorQuad InteriorOf(const BitmapImage& source, Sample x, Sample y) {
  return Interior(source.ReadPixel(x.index, y.index), source.ReadPixel(x.index + 1, y.index),
                  source.ReadPixel(x.index, y.index + 1), source.ReadPixel(x.index + 1, y.index + 1),
                  x.fraction, y.fraction);
}

void Resample(const BitmapImage& source, BitmapImage& image) {
  const std::int32_t oldWidth = source.Width();
  const std::int32_t oldHeight = source.Height();
  const std::int32_t newWidth = image.Width();
  const std::int32_t newHeight = image.Height();
  // Every row but the last blends four neighbours, except its last column, which blends only down
  // the last source column.
  for (std::int32_t j = 0; j + 1 < newHeight; ++j) {
    const Sample y = SampleAt(j, oldHeight, newHeight);
    for (std::int32_t i = 0; i + 1 < newWidth; ++i) {
      image.PixelAt(i, j) = InteriorOf(source, SampleAt(i, oldWidth, newWidth), y);
    }
    image.PixelAt(newWidth - 1, j) =
        Between(source.ReadPixel(oldWidth - 1, y.index), source.ReadPixel(oldWidth - 1, y.index + 1),
                y.fraction);
  }
  // The last new row blends only along the last source row, so a one-row result takes its pixels
  // from the bottom source row.
  for (std::int32_t i = 0; i + 1 < newWidth; ++i) {
    const Sample x = SampleAt(i, oldWidth, newWidth);
    image.PixelAt(i, newHeight - 1) =
        Between(source.ReadPixel(x.index, oldHeight - 1), source.ReadPixel(x.index + 1, oldHeight - 1),
                x.fraction);
  }
  image.PixelAt(newWidth - 1, newHeight - 1) = source.ReadPixel(oldWidth - 1, oldHeight - 1);
}

}  // namespace

bool ScaleImage(BitmapImage& image, char mode, std::int32_t size) {
  // The copy keeps the old pixels to read from while SetDimensions reshapes `image`.
  const BitmapImage source(image);
  const std::optional<RescaledSize> newSize =
      RescaledSizeOf(mode, source.Width(), source.Height(), size);
  // A refused size returns before `image` is changed.
  if (!newSize) {
    return false;
  }
  image.SetDimensions(newSize->width, newSize->height);
  // The result is 24-bit whatever the source depth was.
  image.SetDepth(24);
  Resample(source, image);
  return true;
}

}  // namespace quindle
