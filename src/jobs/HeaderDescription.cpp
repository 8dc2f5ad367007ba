/*
 * Turns raw BMP header fields into labels and values for header reports. The header size decides
 * both the kind label and how compression codes are read, since OS/2 headers give codes 3 and 4
 * other meanings. Masks and the OS/2 1.x fields are read straight from the report's first bytes,
 * not from the parsed info header.
 */
#include "jobs/HeaderDescription.h"

#include <cstdio>

#include "bmp/LittleEndian.h"
#include "image/IntegerPower.h"
#include "utilities/Resolution.h"

namespace quindle {
namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
// Masks after a 40-byte header begin right after it and the 14-byte file header, at byte 54.
constexpr std::size_t kMasksOffset = 14 + 40;
constexpr std::uint32_t kCompressionAlphaBitFields = 6;

// Sizes 12 and 16..64, other than 40, 52 and 56, count as OS/2: for example 64 gives true and 108
// false.
bool IsOs2Header(std::uint32_t biSize) {
  return biSize == kCoreHeaderSize ||
         (biSize >= 16 && biSize <= 64 && biSize != 40 && biSize != 52 && biSize != 56);
}

struct Compression {
  const char* name;
  const char* constant;
};

Compression CompressionOf(const InfoHeader& info) {
  const bool os2 = IsOs2Header(info.biSize);
  switch (info.biCompression) {
    case 0: return {"none", "BI_RGB"};
    case 1: return {"RLE8", "BI_RLE8"};
    case 2: return {"RLE4", "BI_RLE4"};
    case 3: return os2 ? Compression{"Huffman 1D", "BCA_HUFFMAN1D"} : Compression{"bit fields", "BI_BITFIELDS"};
    case 4: return os2 ? Compression{"RLE24", "BCA_RLE24"} : Compression{"JPEG", "BI_JPEG"};
    case 5: return {"PNG", "BI_PNG"};
    case 6: return {"alpha bit fields", "BI_ALPHABITFIELDS"};
    case 11: return {"CMYK", "BI_CMYK"};
    case 12: return {"CMYK RLE8", "BI_CMYKRLE8"};
    case 13: return {"CMYK RLE4", "BI_CMYKRLE4"};
    default: return {"unknown", nullptr};
  }
}

}  // namespace

std::string HeaderKind(std::uint32_t biSize) {
  switch (biSize) {
    case 40: return "40-byte";
    case 52: return "V2";
    case 56: return "V3";
    case 108: return "V4";
    case 124: return "V5";
    case kCoreHeaderSize: return "OS/2 1.x";
    default: return IsOs2Header(biSize) ? "OS/2 2.x" : "unknown";
  }
}

std::string HeaderKindLong(std::uint32_t biSize) {
  const std::string size = " (" + std::to_string(biSize) + " bytes)";
  switch (biSize) {
    case 40: return "40-byte BITMAPINFOHEADER";
    case 108: return "V4 BITMAPV4HEADER" + size;
    case 124: return "V5 BITMAPV5HEADER" + size;
    case kCoreHeaderSize: return "OS/2 1.x BITMAPCOREHEADER" + size;
    // Sizes 52 and 56 fall here, giving for example V2 (52 bytes).
    default: return HeaderKind(biSize) + size;
  }
}

std::string CompressionName(const InfoHeader& info) { return CompressionOf(info).name; }

std::string CompressionNameLong(const InfoHeader& info) {
  const Compression compression = CompressionOf(info);
  const std::string value = std::to_string(info.biCompression);
  // For example, code 3 under a 40-byte header gives bit fields (BI_BITFIELDS, 3), and code 7
  // gives unknown (7).
  if (compression.constant == nullptr) return "unknown (" + value + ")";
  return std::string(compression.name) + " (" + compression.constant + ", " + value + ")";
}

std::optional<ChannelMasks> ChannelMasksOf(const HeaderReport& report) {
  const InfoHeader& info = report.info;
  const bool alphaBitFields = info.biCompression == kCompressionAlphaBitFields;
  // Only non-OS/2 headers with code 3 or 6 carry masks; under an OS/2 header code 3 means Huffman
  // instead.
  if (!report.HeadersRead() || IsOs2Header(info.biSize) ||
      (info.biCompression != kCompressionBitFields && !alphaBitFields)) {
    return std::nullopt;
  }
  // A 40-byte header is followed by three masks, or four with alpha; longer
  // headers hold them (V3 and later with alpha).
  const bool hasAlpha = info.biSize >= 56 || (info.biSize == 40 && alphaBitFields);
  // A 40-byte header with code 3 needs first bytes up to 66, and with code 6 up to 70; fewer bytes
  // give no masks.
  const std::size_t end = kMasksOffset + (hasAlpha ? 16 : 12);
  if (report.firstBytes.size() < end) return std::nullopt;
  const std::uint8_t* masks = report.firstBytes.data() + kMasksOffset;
  ChannelMasks result;
  result.red = LoadLittleEndian32(masks);
  result.green = LoadLittleEndian32(masks + 4);
  result.blue = LoadLittleEndian32(masks + 8);
  if (hasAlpha) result.alpha = LoadLittleEndian32(masks + 12);
  return result;
}

std::string MaskText(std::uint32_t mask) {
  char text[16];
  // Always eight hex digits, for example 0x0000ff00, which fits the buffer with its terminator.
  std::snprintf(text, sizeof text, "0x%08x", mask);
  return text;
}

std::optional<CoreHeader> CoreHeaderOf(const HeaderReport& report) {
  constexpr std::size_t kEnd = 14 + kCoreHeaderSize;
  if (report.info.biSize != kCoreHeaderSize || report.firstBytes.size() < kEnd) {
    return std::nullopt;
  }
  // The four 16-bit fields start at byte 18, after the file header and the 4-byte size field, and
  // end at 26.
  const std::uint8_t* header = report.firstBytes.data() + 18;
  return CoreHeader{LoadLittleEndian16(header), LoadLittleEndian16(header + 2),
                    LoadLittleEndian16(header + 4), LoadLittleEndian16(header + 6)};
}

std::int32_t DotsPerInch(std::int32_t pixelsPerMeter) {
  // A blank image with only the horizontal field set lets the reader's own DPI rounding be reused.
  BitmapImage probe;
  probe.xPixelsPerMeter = pixelsPerMeter;
  return HorizontalDpi(probe);
}

std::int64_t PaletteEntries(std::uint16_t depth) {
  // Gives 2, 16 or 256; deeper pixels carry their colours directly and have no palette.
  return depth == 1 || depth == 4 || depth == 8 ? IntegerPower(2, depth) : 0;
}

}  // namespace quindle
