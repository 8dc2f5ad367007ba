#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "bmp/LittleEndian.h"
#include "bmp/NearestPaletteIndex.h"
#include "bmp/SixteenBitPixels.h"
#include "bmp/SixteenBitWords.h"
#include "image/ColorQuad.h"

namespace quindle {

// Pixels `step` apart in memory: a row of the column-major grid (step =
// height) or a plain span (step = 1).
template <typename Pixel>
struct PixelStride {
  Pixel* first;
  std::ptrdiff_t step;

  Pixel& operator[](std::int32_t i) const { return first[std::ptrdiff_t{i} * step]; }
  PixelStride Advanced(std::int32_t count) const { return {&(*this)[count], step}; }
};

// A map that also maps packed pixels itself: the blue, green and red bytes
// of `count` pixels of `bytesPerPixel` (3 or 4) bytes in place, a fourth byte
// kept, giving the bytes its operator() gives pixel by pixel. Each channel's
// result depends on that channel alone.
template <typename Map>
concept PackedPixelMap = requires(const Map& map, std::uint8_t* bytes, std::int32_t count,
                                  std::int32_t bytesPerPixel) {
  map.MapPacked(bytes, count, bytesPerPixel);
};

// The one codec of a depth: file bytes of a row to pixels and back. `bytes`
// points at the byte that holds the first pixel, which starts a byte; only
// the bytes that hold the `count` pixels are read or written.
//
// Decoding: depth 32 sets all four bytes of a pixel, 24 and 16 set blue,
// green and red and keep the pixel's alpha, and 1, 4 and 8 give the pixel its
// palette entry (an index past the palette gives white with alpha 0).
// Encoding: every pixel is passed through `map` first; depth 16 is written as
// 5-6-5 whatever masks it was read with; indexed bytes are the sum of each
// field's nearest palette index times its weight, low 8 bits, written whole.
class PixelCodec {
 public:
  PixelCodec(std::int32_t depth, std::span<const ColorQuad> palette, ChannelMasks masks = {});

  std::int32_t Depth() const { return depth_; }

  void Decode(const std::uint8_t* bytes, std::int32_t count, PixelStride<ColorQuad> pixels) const;

  template <typename Map>
  void Encode(PixelStride<const ColorQuad> pixels, std::int32_t count, std::uint8_t* bytes,
              const Map& map) const;

  // Decodes, maps and encodes `count` pixels back into the bytes they came
  // from: the same bytes as Decode into `span` then Encode from it. The
  // direct depths are done in one pass: pixel by pixel, or, for a map that
  // maps packed pixels, on the row's bytes (16-bit words through tables of
  // the 32 levels of each channel). `span` holds at least `count` pixels.
  template <typename Map>
  void MapInPlace(std::uint8_t* bytes, std::int32_t count, const Map& map,
                  ColorQuad* span) const;

 private:
  void DecodeIndexed(const std::uint8_t* bytes, std::int32_t count,
                     PixelStride<ColorQuad> pixels) const;
  template <typename Map>
  void EncodeIndexed(PixelStride<const ColorQuad> pixels, std::int32_t count,
                     std::uint8_t* bytes, const Map& map) const;

  std::int32_t depth_;
  std::array<ColorQuad, 256> entries_;  // decoding: every index a field can hold
  SixteenBitDecoder sixteenBit_;
  PaletteSearch search_;
};

// Each level of each channel of a 16-bit word, mapped by a packed-pixel map
// and cut to its bits of a 5-6-5 word.
template <typename Map>
FiveSixFiveTables FiveSixFiveTablesOf(const Map& map) {
  std::array<ColorQuad, 32> levels;
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const auto value = static_cast<std::uint8_t>(8 * level);
    levels[level] = ColorQuad{value, value, value, 0};
  }
  map.MapPacked(reinterpret_cast<std::uint8_t*>(levels.data()),
                static_cast<std::int32_t>(levels.size()), 4);
  FiveSixFiveTables tables;
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const ColorQuad mapped = levels[level];
    tables.red[level] = EncodeFiveSixFive(ColorQuad{0, 0, mapped.red, 0});
    tables.green[level] = EncodeFiveSixFive(ColorQuad{0, mapped.green, 0, 0});
    tables.blue[level] = EncodeFiveSixFive(ColorQuad{mapped.blue, 0, 0, 0});
  }
  return tables;
}

template <typename Map>
void PixelCodec::Encode(PixelStride<const ColorQuad> pixels, std::int32_t count,
                        std::uint8_t* bytes, const Map& map) const {
  switch (depth_) {
    case 32:
      for (std::int32_t x = 0; x < count; ++x, bytes += 4) {
        const ColorQuad pixel = map(pixels[x]);
        std::memcpy(bytes, &pixel, 4);  // a ColorQuad has the file's byte order
      }
      return;
    case 24:
      if (count == 0) return;
      // Four-byte stores: each one's fourth byte is overwritten by the next
      // pixel. The last pixel stores three, so nothing past the run is touched.
      for (std::int32_t x = 0; x < count - 1; ++x, bytes += 3) {
        const ColorQuad pixel = map(pixels[x]);
        std::memcpy(bytes, &pixel, 4);
      }
      {
        const ColorQuad pixel = map(pixels[count - 1]);
        std::memcpy(bytes, &pixel, 3);
      }
      return;
    case 16:
      for (std::int32_t x = 0; x < count; ++x, bytes += 2) {
        StoreLittleEndian16(bytes, EncodeFiveSixFive(map(pixels[x])));
      }
      return;
    default:
      EncodeIndexed(pixels, count, bytes, map);
  }
}

template <typename Map>
void PixelCodec::MapInPlace(std::uint8_t* bytes, std::int32_t count, const Map& map,
                            ColorQuad* span) const {
  if constexpr (PackedPixelMap<Map>) {
    switch (depth_) {
      case 24:
      case 32:
        map.MapPacked(bytes, count, depth_ / 8);
        return;
      case 16:
        MapWords(bytes, count, sixteenBit_.Fields(), FiveSixFiveTablesOf(map));
        return;
      default:
        break;
    }
  }
  switch (depth_) {
    case 24:
      // A decoded 24-bit pixel keeps its alpha, which no 24-bit byte holds.
      for (std::int32_t x = 0; x < count; ++x, bytes += 3) {
        const ColorQuad pixel = map(ColorQuad{bytes[0], bytes[1], bytes[2], 0});
        bytes[0] = pixel.blue;
        bytes[1] = pixel.green;
        bytes[2] = pixel.red;
      }
      return;
    case 32:
      for (std::int32_t x = 0; x < count; ++x, bytes += 4) {
        ColorQuad pixel;
        std::memcpy(&pixel, bytes, 4);
        pixel = map(pixel);
        std::memcpy(bytes, &pixel, 4);
      }
      return;
    default:
      Decode(bytes, count, PixelStride<ColorQuad>{span, 1});
      Encode(PixelStride<const ColorQuad>{span, 1}, count, bytes, map);
  }
}

template <typename Map>
void PixelCodec::EncodeIndexed(PixelStride<const ColorQuad> pixels, std::int32_t count,
                               std::uint8_t* bytes, const Map& map) const {
  // Pixels are searched in batches, which share each pass over the palette;
  // a batch is a whole number of bytes.
  constexpr std::int32_t kBatch = 256;
  std::array<ColorQuad, kBatch> mapped;
  std::array<std::uint8_t, kBatch> indices;
  const std::int32_t perByte = 8 / depth_;
  for (std::int32_t first = 0; first < count;) {
    const std::int32_t batch = std::min(kBatch, count - first);
    for (std::int32_t i = 0; i < batch; ++i) mapped[static_cast<std::size_t>(i)] = map(pixels[first + i]);
    search_.NearestMany(mapped.data(), static_cast<std::size_t>(batch), indices.data());
    for (std::int32_t x = 0; x < batch; ++bytes) {
      unsigned value = 0;
      for (std::int32_t field = 0; field < perByte && x < batch; ++field, ++x) {
        const auto shift = static_cast<unsigned>(8 - depth_ * (field + 1));
        value += static_cast<unsigned>(indices[static_cast<std::size_t>(x)]) << shift;
      }
      *bytes = static_cast<std::uint8_t>(value);
    }
    first += batch;  // never past count, whatever the width
  }
}

// The map of a plain encode.
struct SamePixel {
  ColorQuad operator()(const ColorQuad& pixel) const { return pixel; }
};

}  // namespace quindle
