#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bmp/BmpForm.h"

namespace quindle {

// A factor per channel, as the brightness job computes them.
struct ChannelFactors {
  float red = 1.0f;
  float green = 1.0f;
  float blue = 1.0f;
};

// A field value times a factor, truncated toward zero and clamped to 0..most:
// in single precision up to 24 bits (at 8 bits exactly the module's component
// adjustment), in double precision above, where every value is exact.
std::uint32_t ScaleField(std::uint32_t value, float factor, std::uint32_t most);

// Maps the stored pixel values of one file in its own form: indices to the
// nearest entry of the file's palette from the adjusted colour of their own
// entry (the lowest index on ties; indices past the palette are kept), and
// each direct-colour field at its own width. Alpha and bits outside every
// mask are kept.
class PixelValueMap {
 public:
  PixelValueMap(const BmpForm& form, ChannelFactors factors);

  // Indexed: the index an index becomes.
  std::uint8_t Index(std::uint8_t index) const { return indices_[index]; }
  // Indexed: whole bytes of packed indices.
  void MapPackedBytes(std::uint8_t* bytes, std::size_t count) const {
    for (std::size_t i = 0; i < count; ++i) bytes[i] = packed_[bytes[i]];
  }
  // Indexed: the first `fields` indices of a byte; its other bits are kept.
  std::uint8_t MapLeadingFields(std::uint8_t byte, std::int32_t fields) const;
  // Direct colour: `count` whole pixels.
  void MapPixels(std::uint8_t* bytes, std::size_t count) const;

 private:
  struct Field {
    ChannelField place;
    float factor = 1.0f;
    std::vector<std::uint32_t> table;  // every value, for fields up to 16 bits
    std::uint32_t Map(std::uint32_t pixel) const;
  };

  std::int32_t depth_;
  std::array<std::uint8_t, 256> indices_{};
  std::array<std::uint8_t, 256> packed_{};
  std::array<Field, 3> fields_;              // red, green, blue
  std::vector<std::uint16_t> words_;         // depth 16: every pixel word
  std::array<std::array<std::uint8_t, 256>, 3> bytes_{};  // 24 and plain 32: blue, green, red
  bool byteChannels_ = false;
};

}  // namespace quindle
