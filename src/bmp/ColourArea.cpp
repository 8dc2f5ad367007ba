#include "bmp/ColourArea.h"

#include <algorithm>

#include "bmp/BmpLayout.h"
#include "bmp/LittleEndian.h"
#include "image/BitmapImage.h"
#include "image/IntegerPower.h"
#include "image/StandardPalettes.h"

namespace quindle {
namespace {

// Whether an indexed file's palette starts after an info header longer than
// 40 bytes rather than at offset 54. The header sizes writers use (V2, V3,
// OS/2 2.x in full, V4, V5) are trusted as they are. Any other size above 40
// (a shortened OS/2 2.x header, or a bogus value) is trusted only when the
// palette it declares fits between that header's end and bfOffBits: a file
// whose palette lies at 54 with the rows right after it, whatever its biSize
// says, keeps its colours.
bool PaletteFollowsLongerHeader(const FileHeader& file, const InfoHeader& info) {
  if (info.biSize <= kInfoHeaderSize) return false;
  switch (info.biSize) {
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      break;
  }
  const std::int64_t fullCount = IntegerPower(2, info.biBitCount);
  const std::int64_t declared = info.biClrUsed > 0 && info.biClrUsed <= fullCount
                                    ? std::int64_t{info.biClrUsed}
                                    : fullCount;
  const std::int64_t offBits = static_cast<std::int32_t>(file.bfOffBits);
  return kFileHeaderSize + std::int64_t{info.biSize} + declared * kPaletteEntrySize <= offBits;
}

// Where the info header ends as the reader has read it: a short OS/2 2.x
// header at its own length, every other one after 40 bytes.
std::int64_t InfoHeaderEnd(const InfoHeader& info) {
  return kFileHeaderSize +
         (IsShortOs2InfoHeader(info.biSize) ? std::int64_t{info.biSize} : kInfoHeaderSize);
}

// Where the colour area ends, counted as a full palette.
std::int64_t ReadPalette(ByteSource& source, const FileHeader& file, const InfoHeader& info,
                         std::vector<ColorQuad>& palette) {
  const std::int32_t depth = info.biBitCount;
  const std::int64_t fullCount = IntegerPower(2, depth);
  palette.assign(static_cast<std::size_t>(fullCount), kWhite);
  WriteStandardPalette(depth, palette);

  const std::int64_t offBits = static_cast<std::int32_t>(file.bfOffBits);
  std::int64_t paletteStart = InfoHeaderEnd(info);
  if (PaletteFollowsLongerHeader(file, info)) {
    source.Skip(info.biSize - static_cast<std::uint64_t>(kInfoHeaderSize));
    paletteStart = kFileHeaderSize + std::int64_t{info.biSize};
  }
  const std::int64_t count =
      std::clamp<std::int64_t>((offBits - paletteStart) / kPaletteEntrySize, 0, fullCount);
  for (std::int64_t j = 0; j < count; ++j) {
    std::uint8_t entry[kPaletteEntrySize];
    if (source.ReadAll(entry, sizeof entry)) {
      palette[static_cast<std::size_t>(j)] = ColorQuad{entry[0], entry[1], entry[2], entry[3]};
    }
  }
  std::fill(palette.begin() + static_cast<std::ptrdiff_t>(count), palette.end(), kWhite);
  return paletteStart + fullCount * kPaletteEntrySize;
}

ChannelMasks ReadMasks(ByteSource& source) {
  ChannelMasks masks;
  // Only the low 16 bits of each 32-bit mask take part.
  for (std::uint16_t* mask : {&masks.red, &masks.green, &masks.blue}) {
    std::uint8_t bytes[4];
    const std::size_t got = source.Read(bytes, sizeof bytes);
    if (got >= 2) *mask = LoadLittleEndian16(bytes);
  }
  return masks;
}

}  // namespace

ColourArea ReadColourArea(ByteSource& source, const FileHeader& file, const InfoHeader& info) {
  ColourArea area;
  std::int64_t colourAreaEnd = InfoHeaderEnd(info);
  if (IsIndexedDepth(info.biBitCount)) {
    colourAreaEnd = ReadPalette(source, file, info, area.palette);
  } else if (info.biBitCount == 16 && info.biCompression == kCompressionBitFields) {
    area.masks = ReadMasks(source);
    colourAreaEnd += kMaskAreaSize;
  }
  const std::int64_t offBits = static_cast<std::int32_t>(file.bfOffBits);
  source.Skip(static_cast<std::uint64_t>(std::max<std::int64_t>(offBits - colourAreaEnd, 0)));
  return area;
}

}  // namespace quindle
