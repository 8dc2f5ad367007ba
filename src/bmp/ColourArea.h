#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bmp/BmpHeaders.h"
#include "files/ByteSource.h"
#include "bmp/SixteenBitPixels.h"
#include "image/ColorQuad.h"

namespace quindle {

// What lies between the headers and the pixel rows, as the reader takes it.
struct ColourArea {
  // Indexed depths: 2^depth entries. Those the file holds come from it (an
  // entry cut short keeps its standard colour); the rest are white, alpha 0.
  std::vector<ColorQuad> palette;
  // Depth 16: the file's masks with compression 3 (a mask cut short keeps
  // its default), the 5-5-5 defaults otherwise.
  ChannelMasks masks;
};

// Reads the colour area of accepted headers and skips the gap up to the
// rows. bfOffBits says how many palette entries the file holds; a longer info
// header (V2 to V5, OS/2 2.x) of an indexed file ends before its palette, a
// header size no writer uses only when the declared palette fits after it.
// After a short OS/2 2.x header (16 to 39 bytes) the colour area starts at
// the header's end, where the source stands once ReadHeaders has read it.
ColourArea ReadColourArea(ByteSource& source, const FileHeader& file, const InfoHeader& info);

}  // namespace quindle
