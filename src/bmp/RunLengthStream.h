#pragma once

#include <cstdint>

#include "files/ByteSource.h"

namespace quindle {

// Walks an RLE8 or RLE4 stream as lenient readers expand it, telling `sink`
// what it holds: Put(index) for each pixel of an encoded or absolute run (an
// RLE4 run alternates its two indices), EndOfLine(), and Delta(right, up)
// for a delta. True when the stream said where it ends; false when it ran
// out first (a read error stops it too, and the source reports it).
template <typename Sink>
bool WalkRunLength(ByteSource& source, bool fourBit, Sink& sink) {
  const auto nibble = [fourBit](std::uint8_t byte, std::int32_t i) {
    return fourBit ? static_cast<unsigned>(i % 2 == 0 ? byte >> 4 : byte & 0x0F) : unsigned{byte};
  };
  std::uint8_t pair[2];
  while (source.ReadAll(pair, 2)) {
    if (pair[0] > 0) {
      for (std::int32_t i = 0; i < pair[0]; ++i) sink.Put(nibble(pair[1], i));
      continue;
    }
    switch (pair[1]) {
      case 0:
        sink.EndOfLine();
        break;
      case 1:
        return true;
      case 2: {
        std::uint8_t delta[2];
        if (!source.ReadAll(delta, 2)) return false;
        sink.Delta(delta[0], delta[1]);
        break;
      }
      default: {
        // An absolute run: its pixels, padded to a whole number of words.
        const std::int32_t count = pair[1];
        const std::int32_t bytes = fourBit ? (count + 1) / 2 : count;
        std::uint8_t run[256];
        if (!source.ReadAll(run, static_cast<std::size_t>(bytes + bytes % 2))) return false;
        for (std::int32_t i = 0; i < count; ++i) sink.Put(nibble(run[fourBit ? i / 2 : i], i));
      }
    }
  }
  return false;
}

}  // namespace quindle
