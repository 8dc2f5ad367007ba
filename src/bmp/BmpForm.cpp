/*
 * Reads a BMP file's file header, info header and then either its channel masks or its palette
 * from a ByteSource into a BmpForm, and judges whether its pixel data can be decoded, answering
 * with a FormStatus. ReadForm drives ReadFormFrom, which appends every byte it takes to
 * `consumed`, so an offset into that vector equals a file offset, and ReadMasks relies on this.
 * Each step returns the first status other than Read it meets, and a source error then overrides
 * whatever status was reached. Describe turns each status into text.
 */
#include "bmp/BmpForm.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>

#include "bmp/BmpLayout.h"
#include "bmp/LittleEndian.h"

namespace quindle {
namespace {

// Exact info header lengths by version; 40 is kInfoHeaderSize, and KindOf takes any other length
// from 16 to 64 as OS/2 2.x.
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kShortestOs2Header = 16;
constexpr std::uint32_t kLongestOs2Header = 64;
constexpr std::uint32_t kV2HeaderSize = 52;
constexpr std::uint32_t kV3HeaderSize = 56;
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;

constexpr std::uint32_t kCompressionFour = 4;  // JPEG, or RLE24 in OS/2 files
constexpr std::uint32_t kCompressionPng = 5;
constexpr std::uint32_t kCompressionAlphaBitFields = 6;

// Appends up to `size` bytes to `consumed`; false when fewer arrived.
bool ReadMore(ByteSource& source, std::vector<std::uint8_t>& consumed, std::size_t size) {
  // `consumed` is grown, then shrunk to what actually arrived, so it holds exactly the bytes read
  // even on a short read. With a start of 14, a size of 4 and 2 bytes got, it ends at 16 and the
  // call returns false.
  const std::size_t start = consumed.size();
  consumed.resize(start + size);
  const std::size_t got = source.Read(consumed.data() + start, size);
  consumed.resize(start + got);
  return got == size;
}

std::optional<InfoHeaderKind> KindOf(std::uint32_t size) {
  // Exact lengths are matched before the OS/2 range, so 40, 52 and 56, all of which lie within 16
  // to 64, keep their own kinds.
  switch (size) {
    case kCoreHeaderSize: return InfoHeaderKind::Os2Core;
    case kInfoHeaderSize: return InfoHeaderKind::Info;
    case kV2HeaderSize: return InfoHeaderKind::V2;
    case kV3HeaderSize: return InfoHeaderKind::V3;
    case kV4HeaderSize: return InfoHeaderKind::V4;
    case kV5HeaderSize: return InfoHeaderKind::V5;
    default:
      if (size >= kShortestOs2Header && size <= kLongestOs2Header) return InfoHeaderKind::Os2V2;
      return std::nullopt;
  }
}

// The info header's fields; those past a short OS/2 2.x header stay 0.
void ParseInfo(const std::uint8_t* header, std::uint32_t size, BmpForm& form,
               std::uint32_t& colorsUsed) {
  // A field past the header's length reads as 0. A 16-byte OS/2 header therefore yields
  // compression 0 (none), and resolution 0 and colour count 0.
  const auto field32 = [&](std::uint32_t at) -> std::uint32_t {
    return at + 4 <= size ? LoadLittleEndian32(header + at) : 0;
  };
  // The core header has 16-bit width and height and no compression field, so no compression is
  // read here.
  if (form.kind == InfoHeaderKind::Os2Core) {
    form.width = LoadLittleEndian16(header + 4);
    form.height = LoadLittleEndian16(header + 6);
    form.depth = LoadLittleEndian16(header + 10);
    return;
  }
  form.width = static_cast<std::int32_t>(field32(4));
  form.height = static_cast<std::int32_t>(field32(8));
  // The depth at offset 14 is read without the bound check, which holds because KindOf gives every
  // other kind at least 16 bytes.
  form.depth = LoadLittleEndian16(header + 14);
  form.compression = field32(16);
  form.xPixelsPerMeter = static_cast<std::int32_t>(field32(24));
  form.yPixelsPerMeter = static_cast<std::int32_t>(field32(28));
  colorsUsed = field32(32);
}

// Picks the pixel encoding from compression and depth; compressions that cannot be decoded return
// their own statuses. Compression 3 in an OS/2 or 1-bit file is Huffman, and compression 4 in an
// OS/2 or 24-bit file is RLE24, otherwise JPEG.
FormStatus JudgeEncoding(BmpForm& form) {
  const bool os2 = form.kind == InfoHeaderKind::Os2V2 || form.kind == InfoHeaderKind::Os2Core;
  const std::int32_t depth = form.depth;
  switch (form.compression) {
    case kCompressionNone:
      form.encoding = PixelEncoding::Plain;
      break;
    case kCompressionRle8:
      if (depth != 8) return FormStatus::UnsupportedCompression;
      form.encoding = PixelEncoding::Rle8;
      break;
    case kCompressionRle4:
      if (depth != 4) return FormStatus::UnsupportedCompression;
      form.encoding = PixelEncoding::Rle4;
      break;
    case kCompressionBitFields:
      if (os2 || depth == 1) return FormStatus::Huffman;
      if (depth != 16 && depth != 32) return FormStatus::UnsupportedCompression;
      form.encoding = PixelEncoding::BitFields;
      break;
    case kCompressionFour:
      return os2 || depth == 24 ? FormStatus::Rle24 : FormStatus::Jpeg;
    case kCompressionPng:
      if (os2) return FormStatus::UnsupportedCompression;
      return FormStatus::Png;
    case kCompressionAlphaBitFields:
      if (os2 || (depth != 16 && depth != 32)) return FormStatus::UnsupportedCompression;
      form.encoding = PixelEncoding::BitFields;
      break;
    default:
      return FormStatus::UnsupportedCompression;
  }
  // Checked after the compression, so a 64-bit file with compression 5 reports PNG rather than
  // 64-bit pixels.
  if (depth == 64) return FormStatus::SixtyFourBit;
  // A core header allows only 1, 4, 8 and 24 bits, so a 16-bit core file gets UnsupportedDepth.
  const bool known = form.kind == InfoHeaderKind::Os2Core
                         ? (depth == 1 || depth == 4 || depth == 8 || depth == 24)
                         : (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 ||
                            depth == 24 || depth == 32);
  return known ? FormStatus::Read : FormStatus::UnsupportedDepth;
}

FormStatus JudgeSize(BmpForm& form) {
  // The most negative height is refused because negating it would overflow.
  if (form.width <= 0 || form.height == 0 ||
      form.height == std::numeric_limits<std::int32_t>::min()) {
    return FormStatus::NonPositiveSize;
  }
  // A negative height marks rows stored top-down; afterwards the height is positive and topDown
  // alone records the order.
  if (form.height < 0) {
    form.topDown = true;
    form.height = -form.height;
  }
  return FormStatus::Read;
}

bool SetField(ChannelField& field, std::uint32_t mask) {
  field = ChannelField{};
  // A zero mask means the channel is absent; it is accepted with a zeroed field.
  if (mask == 0) return true;
  field.mask = mask;
  field.shift = static_cast<std::uint32_t>(std::countr_zero(mask));
  field.width = static_cast<std::uint32_t>(std::popcount(mask));
  // Contiguous: the bits above the lowest are all set up to the highest.
  return (mask >> field.shift) == (std::uint32_t{0xFFFFFFFF} >> (32 - field.width));
}

FormStatus SetMasks(BmpForm& form, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                    std::uint32_t alpha) {
  // The 32-bit case is spelled out because shifting a 32-bit 1 by 32 is undefined; 16 bits give
  // 0xFFFF.
  const std::uint32_t pixelBits =
      form.depth == 32 ? std::uint32_t{0xFFFFFFFF} : (std::uint32_t{1} << form.depth) - 1;
  // The && stops at the first non-contiguous mask, leaving the fields after it zeroed or as they
  // were.
  const bool contiguous = SetField(form.red, red) && SetField(form.green, green) &&
                          SetField(form.blue, blue) && SetField(form.alpha, alpha);
  const bool apart = (red & green) == 0 && (red & blue) == 0 && (green & blue) == 0 &&
                     ((red | green | blue) & alpha) == 0;
  // A 16-bit file with a red mask of 0xFF0000 fails here, since the mask leaves the pixel's 16
  // bits.
  const bool inside = ((red | green | blue | alpha) & ~pixelBits) == 0;
  return contiguous && apart && inside ? FormStatus::Read : FormStatus::BadMasks;
}

// The masks of a direct-colour file: stored after a 40-byte header or inside
// a longer one with bit fields, the depth's defaults otherwise.
FormStatus ReadMasks(ByteSource& source, BmpForm& form, std::vector<std::uint8_t>& consumed) {
  if (form.encoding != PixelEncoding::BitFields) {
    if (form.depth == 16) return SetMasks(form, 0x7C00, 0x03E0, 0x001F, 0);
    return SetMasks(form, 0xFF0000, 0xFF00, 0xFF, 0);  // 24 and 32; a 32-bit fourth byte is kept
  }
  form.masksStored = true;
  // `consumed` starts at file offset 0, so the masks always sit right after the first 40 bytes of
  // the info header.
  const std::size_t infoStart = kFileHeaderSize;
  // Only a 40-byte header keeps its masks after itself, three or, with compression 6, four; longer
  // headers already hold them in `consumed`. OS/2 kinds never reach here, since JudgeEncoding
  // gives them no bit-field encoding.
  if (form.kind == InfoHeaderKind::Info) {
    const std::size_t count = form.compression == kCompressionAlphaBitFields ? 4 : 3;
    if (!ReadMore(source, consumed, 4 * count)) return FormStatus::HeadersCutShort;
  }
  const std::uint8_t* masks = consumed.data() + infoStart + kInfoHeaderSize;
  // A 52-byte V2 header holds three masks; V3 and longer hold four.
  const bool hasAlpha = form.kind == InfoHeaderKind::Info
                            ? form.compression == kCompressionAlphaBitFields
                            : form.kind != InfoHeaderKind::V2;
  return SetMasks(form, LoadLittleEndian32(masks), LoadLittleEndian32(masks + 4),
                  LoadLittleEndian32(masks + 8), hasAlpha ? LoadLittleEndian32(masks + 12) : 0);
}

FormStatus ReadPalette(ByteSource& source, BmpForm& form, std::vector<std::uint8_t>& consumed,
                       std::uint32_t colorsUsed) {
  // A colour count is kept only when it lies above 0 and below the depth's full count: for 8 bits,
  // 16 stays 16, while 0 or 300 become 256.
  const std::int64_t full = std::int64_t{1} << form.depth;
  form.paletteEntrySize = form.kind == InfoHeaderKind::Os2Core ? 3 : 4;
  form.declaredColours = static_cast<std::int32_t>(
      colorsUsed > 0 && colorsUsed < full ? std::int64_t{colorsUsed} : full);
  // Only the entries that fit between the end of the headers and the pixel offset are read. With
  // bfOffBits 1078, formBytes 54 and 4-byte entries, that is 256; a negative room reads none, and
  // the offset is then refused below.
  const std::int64_t room = (std::int64_t{form.file.bfOffBits} - form.formBytes) /
                            form.paletteEntrySize;
  const std::int64_t count = std::clamp<std::int64_t>(room, 0, form.declaredColours);
  const std::size_t start = consumed.size();
  if (!ReadMore(source, consumed, static_cast<std::size_t>(count * form.paletteEntrySize))) {
    return FormStatus::HeadersCutShort;
  }
  form.palette.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < form.palette.size(); ++i) {
    const std::uint8_t* entry = consumed.data() + start + i * static_cast<std::size_t>(form.paletteEntrySize);
    form.palette[i] = ColorQuad{entry[0], entry[1], entry[2],
                                form.paletteEntrySize == 4 ? entry[3] : std::uint8_t{0}};
  }
  // Advances past the palette bytes actually read, so the check against bfOffBits covers them.
  form.formBytes += count * form.paletteEntrySize;
  return FormStatus::Read;
}

FormStatus ReadFormFrom(ByteSource& source, BmpForm& form, std::vector<std::uint8_t>& consumed) {
  if (!ReadMore(source, consumed, kFileHeaderSize)) {
    // Fewer than two bytes, or a start of "BM", counts as a cut-short file, so an empty source
    // gives HeadersCutShort and not NotBmp.
    const bool bmp = consumed.size() < 2 || (consumed[0] == 'B' && consumed[1] == 'M');
    return bmp ? FormStatus::HeadersCutShort : FormStatus::NotBmp;
  }
  form.file.bfType = LoadLittleEndian16(consumed.data());
  if (form.file.bfType != kBmpSignature) return FormStatus::NotBmp;
  form.file.bfSize = LoadLittleEndian32(consumed.data() + 2);
  form.file.bfReserved1 = LoadLittleEndian16(consumed.data() + 6);
  form.file.bfReserved2 = LoadLittleEndian16(consumed.data() + 8);
  form.file.bfOffBits = LoadLittleEndian32(consumed.data() + 10);
  // The first 4 bytes of the info header give its length, which decides how much more to read.
  if (!ReadMore(source, consumed, 4)) return FormStatus::HeadersCutShort;
  form.headerSize = LoadLittleEndian32(consumed.data() + kFileHeaderSize);
  const std::optional<InfoHeaderKind> kind = KindOf(form.headerSize);
  if (!kind) return FormStatus::UnknownHeader;
  form.kind = *kind;
  // KindOf allows no length below 12, so the subtraction cannot wrap.
  if (!ReadMore(source, consumed, form.headerSize - 4)) return FormStatus::HeadersCutShort;
  std::uint32_t colorsUsed = 0;
  ParseInfo(consumed.data() + kFileHeaderSize, form.headerSize, form, colorsUsed);
  // Encoding is judged before size, so a PNG-compressed file with zero width still reports PNG.
  if (const FormStatus status = JudgeEncoding(form); status != FormStatus::Read) return status;
  if (const FormStatus status = JudgeSize(form); status != FormStatus::Read) return status;
  form.formBytes = kFileHeaderSize + form.headerSize;
  if (!form.Indexed()) {
    if (const FormStatus status = ReadMasks(source, form, consumed); status != FormStatus::Read) {
      return status;
    }
    // Taken from `consumed` so that masks read after a 40-byte header count as header bytes.
    form.formBytes = static_cast<std::int64_t>(consumed.size());
  } else if (const FormStatus status = ReadPalette(source, form, consumed, colorsUsed);
             status != FormStatus::Read) {
    return status;
  }
  if (std::int64_t{form.file.bfOffBits} < form.formBytes) return FormStatus::PixelsInsideHeaders;
  if (form.kind == InfoHeaderKind::V5) {
    // An embedded profile after the pixels bounds a run-length stream.
    const std::uint8_t* info = consumed.data() + kFileHeaderSize;
    // The profile offset at 112 is measured from the info header, hence the added 14; a profile
    // start is recorded only when the profile size at 116 is non-zero and the profile begins after
    // the pixel offset.
    const std::int64_t profile = kFileHeaderSize + std::int64_t{LoadLittleEndian32(info + 112)};
    if (LoadLittleEndian32(info + 116) > 0 && profile > form.file.bfOffBits) form.profileStart = profile;
  }
  return FormStatus::Read;
}

}  // namespace

// The switch has no default, so a value outside the enumeration falls through to "unknown".
const char* Describe(FormStatus status) {
  switch (status) {
    case FormStatus::Read: return "read";
    case FormStatus::NotBmp: return "not a BMP file";
    case FormStatus::HeadersCutShort: return "the file ends inside its headers or palette";
    case FormStatus::UnknownHeader: return "an info header of a length no BMP format has";
    case FormStatus::Huffman: return "OS/2 Huffman 1D compression";
    case FormStatus::Jpeg: return "a JPEG image inside a BMP file";
    case FormStatus::Png: return "a PNG image inside a BMP file";
    case FormStatus::Rle24: return "OS/2 24-bit run-length compression (RLE24)";
    case FormStatus::SixtyFourBit: return "64-bit pixels";
    case FormStatus::UnsupportedDepth: return "a bit depth no BMP format has";
    case FormStatus::UnsupportedCompression: return "a compression this bit depth cannot have";
    case FormStatus::BadMasks: return "channel masks that overlap, are not contiguous or leave the pixel";
    case FormStatus::NonPositiveSize: return "a width or height that is not positive";
    case FormStatus::PixelsInsideHeaders: return "pixel data that starts inside the headers";
    case FormStatus::TooManyPixels: return "more pixels than the reader accepts";
    case FormStatus::ReadError: return "cannot read";
  }
  return "unknown";
}

std::int64_t BmpForm::Stride() const { return RowStride(width, depth); }

FormStatus ReadForm(ByteSource& source, BmpForm& form, std::vector<std::uint8_t>& consumed) {
  const FormStatus status = ReadFormFrom(source, form, consumed);
  // A source error overrides any status, so a failing read that merely looks like a short file is
  // reported as ReadError, not HeadersCutShort.
  return source.Error() ? FormStatus::ReadError : status;
}

}  // namespace quindle
