#pragma once

#include <cstdint>
#include <vector>

#include "bmp/BmpHeaders.h"
#include "files/ByteSource.h"
#include "image/ColorQuad.h"

namespace quindle {

// The info header a file starts with, named by its length.
enum class InfoHeaderKind {
  Os2Core,  // 12 bytes: 16-bit sizes, 3-byte palette entries
  Os2V2,    // 16 to 64 bytes other than 40, 52 and 56
  Info,     // 40
  V2,       // 52: with red, green and blue masks
  V3,       // 56: and an alpha mask
  V4,       // 108
  V5,       // 124
};

// How the pixel values are stored.
enum class PixelEncoding { Plain, Rle8, Rle4, BitFields };

// Why the reading mode reads a file or not; only Read is a success.
enum class FormStatus {
  Read,
  NotBmp,
  HeadersCutShort,          // the file ends before its headers, masks or palette do
  UnknownHeader,            // an info header length no format has
  Huffman,                  // OS/2 Huffman 1D
  Jpeg,                     // a JPEG image inside
  Png,                      // a PNG image inside
  Rle24,                    // OS/2 24-bit run-length
  SixtyFourBit,
  UnsupportedDepth,
  UnsupportedCompression,   // a compression value no format gives this depth
  BadMasks,                 // masks that overlap, leave the pixel or are not contiguous
  NonPositiveSize,          // width of 0 or less, or height of 0
  PixelsInsideHeaders,      // bfOffBits points before the end of the headers
  TooManyPixels,            // decoding only: a grid above kMaxPixelCount
  ReadError,
};

const char* Describe(FormStatus status);

// One channel of a direct-colour pixel: its bits are contiguous.
struct ChannelField {
  std::uint32_t mask = 0;
  std::uint32_t shift = 0;  // of the mask's lowest bit
  std::uint32_t width = 0;  // bits; 0 when the pixel has no such channel
  std::uint32_t Get(std::uint32_t pixel) const { return (pixel & mask) >> shift; }
};

// Everything the reading mode needs to know about a file before its pixels.
struct BmpForm {
  FileHeader file;
  std::uint32_t headerSize = 0;
  InfoHeaderKind kind = InfoHeaderKind::Info;
  std::uint32_t compression = 0;  // as stored
  PixelEncoding encoding = PixelEncoding::Plain;
  std::int32_t width = 0;
  std::int32_t height = 0;  // rows, positive
  bool topDown = false;
  std::int32_t depth = 0;
  std::int32_t xPixelsPerMeter = 0;
  std::int32_t yPixelsPerMeter = 0;
  // Indexed files: the entries the file holds, which fit before bfOffBits.
  std::vector<ColorQuad> palette;
  std::int32_t paletteEntrySize = 4;
  std::int32_t declaredColours = 0;  // 2^depth, or biClrUsed when smaller and not 0
  // Direct colour: where each channel lies in the little-endian pixel value.
  ChannelField red;
  ChannelField green;
  ChannelField blue;
  ChannelField alpha;
  bool masksStored = false;  // the masks come from the file, not the defaults
  // Bytes from the start of the file to the end of the palette or masks.
  std::int64_t formBytes = 0;
  // Where a V5 file's embedded profile starts when it follows bfOffBits; 0
  // otherwise. A run-length stream ends there if not before.
  std::int64_t profileStart = 0;

  bool Indexed() const { return depth <= 8; }
  bool RunLength() const { return encoding == PixelEncoding::Rle8 || encoding == PixelEncoding::Rle4; }
  std::int64_t PixelStart() const { return file.bfOffBits; }
  // Bytes of one stored row of an uncompressed file.
  std::int64_t Stride() const;
};

// Reads the start of a file up to the end of its palette or masks (never past
// bfOffBits) and judges it. Every byte read is appended to `consumed`, so a
// caller can copy or replay them.
FormStatus ReadForm(ByteSource& source, BmpForm& form, std::vector<std::uint8_t>& consumed);

}  // namespace quindle
