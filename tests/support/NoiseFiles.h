#pragma once

#include <cstdint>
#include <vector>

#include "support/BmpBytes.h"

namespace quindle::testing {

using Bytes = std::vector<std::uint8_t>;

// Pseudo-random pixel bytes, the same on every run.
inline Bytes Noise(std::size_t count, std::uint32_t seed) {
  Bytes bytes(count);
  for (std::uint8_t& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

// A file of the given depth and size with noise for its palette, gap and
// rows: a full palette, or the 5-6-5 masks with compression 3.
inline Bytes NoiseFile(std::uint16_t depth, std::int32_t width, std::int32_t height,
                std::uint32_t compression = 0, std::uint32_t extraOffset = 0) {
  const std::uint32_t colourArea = depth <= 8 ? 4u << depth : (compression == 3 ? 12 : 0);
  BmpFields fields;
  fields.biBitCount = depth;
  fields.biWidth = width;
  fields.biHeight = height;
  fields.biCompression = compression;
  fields.bfOffBits = 54 + colourArea + extraOffset;
  ByteWriter writer;
  writer.Headers(fields);
  Bytes bytes = writer.Take();
  if (compression == 3) {
    for (const std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) {
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(mask >> shift));
    }
  } else {
    const Bytes palette = Noise(colourArea, depth);
    bytes.insert(bytes.end(), palette.begin(), palette.end());
  }
  const Bytes gap = Noise(extraOffset, 99);
  bytes.insert(bytes.end(), gap.begin(), gap.end());
  const std::int64_t stride = (std::int64_t{width} * depth + 31) / 32 * 4;
  const Bytes rows = Noise(static_cast<std::size_t>(stride * height), 7u + depth);
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  return bytes;
}

}  // namespace quindle::testing
