#pragma once

#include <cstdint>
#include <optional>

#include "bmp/BmpForm.h"
#include "bmp/BmpHeaders.h"
#include "bmp/ColourArea.h"
#include "files/ByteSource.h"
#include "image/ChannelHistograms.h"
#include "image/ColorQuad.h"

namespace quindle {

// A pixel as people see the picture: x from the left, y from the top.
struct PixelPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// What one pass over a file's decoded pixels counted. Only rows the file
// holds whole are counted: the rows a file cut short lacks are no part of the
// picture's colours, whatever a reader makes up for them.
struct PixelTally {
  ChannelHistograms histograms;
  // The colour of the point asked for, when its row was counted.
  std::optional<ColorQuad> point;
  std::int64_t rowsPresent = 0;
  std::int64_t rowsDeclared = 0;
  bool cutShort = false;  // the pixel data ends early, or a run-length stream never ends
};

// A channel field of any width to 0..255, rounded to the nearest level;
// `most` is the field's largest value (0 for a channel the pixel lacks).
inline std::uint8_t FieldToEightBits(std::uint64_t value, std::uint64_t most) {
  if (most == 0) return 0;
  if (most == 255) return static_cast<std::uint8_t>(value);
  return static_cast<std::uint8_t>((value * 255 + most / 2) / most);
}

// Counts the rows of a file Load accepts, decoded as Load decodes them, from a
// source just past its colour area: the rows the brightness job maps. Depth-16
// channels are counted at the five bits Load keeps, scaled to 0..255.
void TallyLoadRows(ByteSource& source, const InfoHeader& info, const ColourArea& area,
                   std::optional<PixelPoint> point, PixelTally& tally);

// Counts the pixels of a file the reading mode reads, decoded as DecodeForm
// decodes them, from a source that ReadForm has read `consumed` bytes of. A
// run-length row counts once the stream has left it, the pixels it skipped
// as palette entry 0.
void TallyFormPixels(const BmpForm& form, std::int64_t consumed, ByteSource& source,
                     std::optional<PixelPoint> point, PixelTally& tally);

}  // namespace quindle
