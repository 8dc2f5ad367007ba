#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jobs/HeaderReport.h"

namespace quindle {

// The kind of info header, from its size: "40-byte", "V4", "V5", "OS/2 1.x",
// "OS/2 2.x", ... ; `Long` adds the structure's name and size.
std::string HeaderKind(std::uint32_t biSize);
std::string HeaderKindLong(std::uint32_t biSize);

// The compression's name ("none", "RLE8", "bit fields", ...), read as OS/2
// 2.x does for its own headers; `Long` adds the constant's name and value.
std::string CompressionName(const InfoHeader& info);
std::string CompressionNameLong(const InfoHeader& info);

// Channel masks of a bit-field file, from the header or just after it.
struct ChannelMasks {
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
  std::optional<std::uint32_t> alpha;
};
std::optional<ChannelMasks> ChannelMasksOf(const HeaderReport& report);
std::string MaskText(std::uint32_t mask);  // 0x00ff0000

// The OS/2 1.x header has 16-bit fields, which the reader does not read.
struct CoreHeader {
  std::uint16_t bcWidth = 0;
  std::uint16_t bcHeight = 0;
  std::uint16_t bcPlanes = 0;
  std::uint16_t bcBitCount = 0;
};
std::optional<CoreHeader> CoreHeaderOf(const HeaderReport& report);

// A resolution field in whole dots per inch, as the reader rounds it.
std::int32_t DotsPerInch(std::int32_t pixelsPerMeter);

// Palette entries a loaded image has: 2^depth at the indexed depths, else 0.
std::int64_t PaletteEntries(std::uint16_t depth);

}  // namespace quindle
