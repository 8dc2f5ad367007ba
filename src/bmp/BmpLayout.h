#pragma once

#include <cstdint>

namespace quindle {

inline constexpr std::uint16_t kBmpSignature = 19778;  // "BM" in file order
inline constexpr std::int64_t kFileHeaderSize = 14;
inline constexpr std::int64_t kInfoHeaderSize = 40;
inline constexpr std::int64_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;
// OS/2 2.x info headers may stop after any field from biBitCount on: 16 to 39
// bytes hold the 40-byte header's first fields, and the palette follows them.
inline constexpr std::int64_t kShortestOs2InfoHeader = 16;
inline constexpr bool IsShortOs2InfoHeader(std::uint32_t biSize) {
  return biSize >= kShortestOs2InfoHeader && biSize < kInfoHeaderSize;
}
inline constexpr std::int64_t kPaletteEntrySize = 4;
inline constexpr std::int64_t kMaskAreaSize = 12;  // three 32-bit channel masks

inline constexpr std::uint32_t kCompressionNone = 0;
inline constexpr std::uint32_t kCompressionRle8 = 1;
inline constexpr std::uint32_t kCompressionRle4 = 2;
inline constexpr std::uint32_t kCompressionBitFields = 3;

// Bytes one file row occupies: its bits rounded up to whole bytes, then to a
// multiple of 4. 64-bit so that no declared size can overflow it.
constexpr std::int64_t RowStride(std::int64_t width, std::int64_t depth) {
  return (width * depth + 31) / 32 * 4;
}

// Where pixel x of a row starts: its byte, for an x that starts a byte.
constexpr std::int64_t ByteOffsetOf(std::int64_t x, std::int64_t depth) { return x * depth / 8; }

// Bytes that hold pixels at the start of a row.
constexpr std::int64_t RowDataBytes(std::int64_t width, std::int64_t depth) {
  return (width * depth + 7) / 8;
}

}  // namespace quindle
