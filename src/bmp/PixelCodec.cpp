#include "bmp/PixelCodec.h"

#include <bit>

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
// Loops the compiler vectorises, compiled twice: for AVX2 and for the
// baseline, the one the processor runs picked when the program loads.
#define QUINDLE_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define QUINDLE_VECTOR_CLONES
#endif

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

QUINDLE_VECTOR_CLONES void PixelCodec::DecodeSixteenBitSpan(const std::uint8_t* bytes,
                                                            std::int32_t count,
                                                            ColorQuad* span) const {
  // Whole pixels as words, alpha 0, and a local decoder that no store can
  // change: both keep the loop in vector code.
  static_assert(std::endian::native == std::endian::little);
  const SixteenBitDecoder decoder = sixteenBit_;
  for (std::int32_t x = 0; x < count; ++x) {
    const std::uint32_t pixel =
        decoder.Word(LoadLittleEndian16(bytes + 2 * static_cast<std::ptrdiff_t>(x)));
    std::memcpy(static_cast<void*>(span + x), &pixel, sizeof pixel);
  }
}

QUINDLE_VECTOR_CLONES void PixelCodec::EncodeSixteenBitSpan(const ColorQuad* span,
                                                            std::int32_t count,
                                                            std::uint8_t* bytes) {
  for (std::int32_t x = 0; x < count; ++x) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, span + x, sizeof pixel);
    // The top 5, 6 and 5 bits of red, green and blue, as EncodeFiveSixFive.
    const auto word = static_cast<std::uint16_t>((pixel >> 19 & 0x1Fu) << 11 |
                                                 (pixel >> 10 & 0x3Fu) << 5 | (pixel >> 3 & 0x1Fu));
    StoreLittleEndian16(bytes + 2 * static_cast<std::ptrdiff_t>(x), word);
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
