#include "bmp/PixelCodec.h"

namespace quindle {

PixelCodec::PixelCodec(std::int32_t depth, std::span<const ColorQuad> palette,
                       ChannelMasks masks)
    : depth_(depth), sixteenBit_(masks), search_(palette) {
  entries_.fill(kWhite);
  for (std::size_t i = 0; i < entries_.size() && i < palette.size(); ++i) {
    entries_[i] = palette[i];
  }
}

void PixelCodec::Decode(const std::uint8_t* bytes, std::int32_t count,
                        PixelStride<ColorQuad> pixels) const {
  switch (depth_) {
    case 32:
      for (std::int32_t x = 0; x < count; ++x, bytes += 4) {
        std::memcpy(&pixels[x], bytes, 4);
      }
      return;
    case 24:
      for (std::int32_t x = 0; x < count; ++x, bytes += 3) {
        ColorQuad& pixel = pixels[x];
        pixel.blue = bytes[0];
        pixel.green = bytes[1];
        pixel.red = bytes[2];
      }
      return;
    case 16:
      for (std::int32_t x = 0; x < count; ++x, bytes += 2) {
        sixteenBit_.Apply(LoadLittleEndian16(bytes), pixels[x]);
      }
      return;
    default:
      DecodeIndexed(bytes, count, pixels);
  }
}

void PixelCodec::DecodeIndexed(const std::uint8_t* bytes, std::int32_t count,
                               PixelStride<ColorQuad> pixels) const {
  const std::int32_t perByte = 8 / depth_;
  const unsigned fieldMask = (1u << depth_) - 1u;
  for (std::int32_t x = 0; x < count; ++bytes) {
    const unsigned byte = *bytes;
    // The leftmost pixel sits in the most significant bits.
    for (std::int32_t field = 0; field < perByte && x < count; ++field, ++x) {
      const auto shift = static_cast<unsigned>(8 - depth_ * (field + 1));
      pixels[x] = entries_[(byte >> shift) & fieldMask];
    }
  }
}

}  // namespace quindle
