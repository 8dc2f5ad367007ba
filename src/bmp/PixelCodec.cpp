/*
 * Turns a row's file bytes into pixels. The constructor fills every one of the 256 entries with
 * white, then copies the palette over the front, so any index a field holds decodes to some
 * colour. Decode handles depths 32, 24 and 16 directly and passes every other depth to
 * DecodeIndexed. That function unpacks whole bytes with a loop specialised by depth, then the
 * fields of a last byte the pixels do not fill.
 */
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

namespace {

// The fields of whole bytes with the depth known when compiling, so that
// each byte's fields unroll; the leftmost pixel sits in the most
// significant bits. Returns how many pixels it decoded.
template <std::int32_t kDepth>
std::int32_t DecodeWholeBytes(const std::uint8_t* bytes, std::int32_t count,
                              const std::array<ColorQuad, 256>& entries,
                              PixelStride<ColorQuad> pixels) {
  constexpr std::int32_t kPerByte = 8 / kDepth;
  constexpr unsigned kFieldMask = (1u << kDepth) - 1u;
  std::int32_t x = 0;
  // Stops once fewer than kPerByte pixels remain; at depth 4 with count 5, two bytes give 4 pixels
  // and 4 is returned.
  for (; x + kPerByte <= count; ++bytes) {
    const unsigned byte = *bytes;
    for (std::int32_t field = 0; field < kPerByte; ++field, ++x) {
      pixels[x] = entries[(byte >> (8 - kDepth * (field + 1))) & kFieldMask];
    }
  }
  return x;
}

}  // namespace

void PixelCodec::DecodeIndexed(const std::uint8_t* bytes, std::int32_t count,
                               PixelStride<ColorQuad> pixels) const {
  const std::int32_t perByte = 8 / depth_;
  // Any depth other than 1 or 4 takes the 8-bit path, where perByte is 1 and every pixel is
  // decoded whole.
  const std::int32_t whole = depth_ == 1   ? DecodeWholeBytes<1>(bytes, count, entries_, pixels)
                             : depth_ == 4 ? DecodeWholeBytes<4>(bytes, count, entries_, pixels)
                                           : DecodeWholeBytes<8>(bytes, count, entries_, pixels);
  // The fields of a last byte the pixels do not fill.
  const unsigned byte = whole < count ? bytes[whole / perByte] : 0u;
  const unsigned fieldMask = (1u << depth_) - 1u;
  // Continuing depth 4, count 5: byte is bytes[2], and field 0 shifts by 4, taking its high
  // nibble.
  for (std::int32_t x = whole, field = 0; x < count; ++x, ++field) {
    const auto shift = static_cast<unsigned>(8 - depth_ * (field + 1));
    pixels[x] = entries_[(byte >> shift) & fieldMask];
  }
}

}  // namespace quindle
