/*
 * Converts the 14-byte file header and the 40-byte info header to and from little-endian bytes,
 * either field by field from a stdio stream or all 54 bytes at once in a buffer. The ReadField
 * overloads are the building blocks of the two header readers, which combine their results with
 * &=. SerializeHeaders and ParseHeaders walk the same field order, so the bytes one writes the
 * other reads back.
 */
#include "bmp/BmpHeaders.h"

#include <cstddef>

#include "bmp/LittleEndian.h"
#include "files/ReadChecked.h"

namespace quindle {

bool ReadField(std::uint16_t& field, std::FILE* stream) {
  std::uint8_t bytes[2];
  if (!ReadChecked(bytes, sizeof bytes, 1, stream)) {
    return false;
  }
  // Least significant byte first: the bytes 34 12 give 0x1234.
  field = LoadLittleEndian16(bytes);
  return true;
}

bool ReadField(std::uint32_t& field, std::FILE* stream) {
  std::uint8_t bytes[4];
  if (!ReadChecked(bytes, sizeof bytes, 1, stream)) {
    return false;
  }
  field = LoadLittleEndian32(bytes);
  return true;
}

// Reuses the unsigned read and keeps the bit pattern, so a stored FF FF FF FF becomes -1, which is
// how a negative height arrives.
bool ReadField(std::int32_t& field, std::FILE* stream) {
  std::uint32_t value = 0;
  if (!ReadField(value, stream)) {
    return false;
  }
  field = static_cast<std::int32_t>(value);
  return true;
}

// The stream must already be past the two signature bytes; bfType is not touched here.
bool ReadFileHeaderAfterType(FileHeader& header, std::FILE* stream) {
  // Unlike &&, &= does not short-circuit, which is what makes every later read happen after a
  // failure.
  bool ok = ReadField(header.bfSize, stream);
  ok &= ReadField(header.bfReserved1, stream);
  ok &= ReadField(header.bfReserved2, stream);
  ok &= ReadField(header.bfOffBits, stream);
  return ok;
}

// Always reads the full 40-byte layout; biSize is stored but does not shorten the read.
bool ReadInfoHeader(InfoHeader& header, std::FILE* stream) {
  bool ok = ReadField(header.biSize, stream);
  ok &= ReadField(header.biWidth, stream);
  ok &= ReadField(header.biHeight, stream);
  ok &= ReadField(header.biPlanes, stream);
  ok &= ReadField(header.biBitCount, stream);
  ok &= ReadField(header.biCompression, stream);
  ok &= ReadField(header.biSizeImage, stream);
  ok &= ReadField(header.biXPelsPerMeter, stream);
  ok &= ReadField(header.biYPelsPerMeter, stream);
  ok &= ReadField(header.biClrUsed, stream);
  ok &= ReadField(header.biClrImportant, stream);
  return ok;
}

std::array<std::uint8_t, kHeadersSize> SerializeHeaders(const FileHeader& fileHeader,
                                                        const InfoHeader& infoHeader) {
  // File header 2+4+2+2+4 = 14 bytes, info header 4+4+4+2+2+4+4+4+4+4+4 = 40, so the stores fill
  // the 54-byte array exactly.
  std::array<std::uint8_t, kHeadersSize> bytes{};
  std::uint8_t* out = bytes.data();
  out = StoreLittleEndian16(out, fileHeader.bfType);
  out = StoreLittleEndian32(out, fileHeader.bfSize);
  out = StoreLittleEndian16(out, fileHeader.bfReserved1);
  out = StoreLittleEndian16(out, fileHeader.bfReserved2);
  out = StoreLittleEndian32(out, fileHeader.bfOffBits);
  out = StoreLittleEndian32(out, infoHeader.biSize);
  // Signed fields go out as their bit pattern: a height of -1 is written FF FF FF FF.
  out = StoreLittleEndian32(out, static_cast<std::uint32_t>(infoHeader.biWidth));
  out = StoreLittleEndian32(out, static_cast<std::uint32_t>(infoHeader.biHeight));
  out = StoreLittleEndian16(out, infoHeader.biPlanes);
  out = StoreLittleEndian16(out, infoHeader.biBitCount);
  out = StoreLittleEndian32(out, infoHeader.biCompression);
  out = StoreLittleEndian32(out, infoHeader.biSizeImage);
  out = StoreLittleEndian32(out, static_cast<std::uint32_t>(infoHeader.biXPelsPerMeter));
  out = StoreLittleEndian32(out, static_cast<std::uint32_t>(infoHeader.biYPelsPerMeter));
  out = StoreLittleEndian32(out, infoHeader.biClrUsed);
  StoreLittleEndian32(out, infoHeader.biClrImportant);
  return bytes;
}

void ParseHeaders(std::span<const std::uint8_t, kHeadersSize> bytes, FileHeader& fileHeader,
                  InfoHeader& infoHeader) {
  const std::uint8_t* in = bytes.data();
  // Each call reads at the current position and then steps past the field, so the order of the
  // assignments below must match SerializeHeaders.
  const auto next16 = [&in] {
    const std::uint16_t value = LoadLittleEndian16(in);
    in += 2;
    return value;
  };
  const auto next32 = [&in] {
    const std::uint32_t value = LoadLittleEndian32(in);
    in += 4;
    return value;
  };
  fileHeader.bfType = next16();
  fileHeader.bfSize = next32();
  fileHeader.bfReserved1 = next16();
  fileHeader.bfReserved2 = next16();
  fileHeader.bfOffBits = next32();
  infoHeader.biSize = next32();
  // The reverse of the write: the unsigned bits are reinterpreted, so FF FF FF FF gives -1.
  infoHeader.biWidth = static_cast<std::int32_t>(next32());
  infoHeader.biHeight = static_cast<std::int32_t>(next32());
  infoHeader.biPlanes = next16();
  infoHeader.biBitCount = next16();
  infoHeader.biCompression = next32();
  infoHeader.biSizeImage = next32();
  infoHeader.biXPelsPerMeter = static_cast<std::int32_t>(next32());
  infoHeader.biYPelsPerMeter = static_cast<std::int32_t>(next32());
  infoHeader.biClrUsed = next32();
  infoHeader.biClrImportant = next32();
}

}  // namespace quindle
