/*
 * Turns a failed load or read into one line for the user, adding the ImageMagick command that
 * could re-save the file where one applies. ReadFailureReason handles the reading mode's verdict
 * first and falls back to LoadFailureReason, which speaks for the reader's LoadStatus; a folder or
 * a read error takes precedence over both. Refused appends a conversion command when
 * ConversionCommand gives one, and NotRead never does. ImageMagickCommand searches PATH on its
 * first call only and keeps the result for every later file.
 */
#include "jobs/RefusalReason.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "files/PlatformFiles.h"
#include "jobs/ForeignFormat.h"
#include "jobs/HeaderDescription.h"
#include "jobs/TextEscaping.h"
#include "bmp/BmpLayout.h"

namespace quindle {
namespace {

// These biCompression values are matched in UnsupportedCompression below.
constexpr std::uint32_t kCompressionJpeg = 4;
constexpr std::uint32_t kCompressionPng = 5;
constexpr std::uint32_t kCompressionAlphaBitFields = 6;

// At most the first four bytes are shown, each as a space and two uppercase hex digits, so [0x12,
// 0xAB] gives " 12 AB" and an empty vector gives "". The 4-char buffer holds the space, the two
// digits and the terminator.
std::string FirstBytesInHex(const std::vector<std::uint8_t>& bytes) {
  std::string hex;
  char text[4];
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) {
    std::snprintf(text, sizeof text, " %02X", bytes[i]);
    hex += text;
  }
  return hex;
}

// Returns "" when there are no masks, so callers can append the result unconditionally.
std::string MasksText(const HeaderReport& report) {
  const std::optional<ChannelMasks> masks = ChannelMasksOf(report);
  if (!masks) return {};
  std::string text = " (red " + MaskText(masks->red) + ", green " + MaskText(masks->green) +
                     ", blue " + MaskText(masks->blue);
  if (masks->alpha) text += ", alpha " + MaskText(*masks->alpha);
  return text + ")";
}

std::string UnsupportedCompression(const HeaderReport& report) {
  const InfoHeader& info = report.info;
  const std::string depth = " at " + std::to_string(info.biBitCount) + " bits";
  // Any header kind named OS/2 is worded with CompressionName and the raw number before the
  // Windows cases below are tried.
  if (HeaderKind(info.biSize).starts_with("OS/2")) {
    return "OS/2 " + CompressionName(info) + " compression (" +
           std::to_string(info.biCompression) + ")";
  }
  switch (info.biCompression) {
    case kCompressionBitFields:
      return "bit fields" + depth + MasksText(report);
    case kCompressionAlphaBitFields:
      return "alpha bit fields" + depth + MasksText(report);
    case kCompressionJpeg:
      return "a JPEG image inside a BMP file (compression 4)";
    case kCompressionPng:
      return "a PNG image inside a BMP file (compression 5)";
    default:
      return "compression " + CompressionNameLong(info) + depth;
  }
}

// With no ImageMagick on PATH, or a path that yields no command, the text simply ends at "not
// supported".
std::string Refused(const std::string& what, const std::string& path) {
  const std::string command = ConversionCommand(path);
  if (command.empty()) return what + ", which is not supported";
  return what + ", which is not supported; to re-save it as an uncompressed BMP: " + command;
}

// Kinds no reader here reads, and that ImageMagick 6 cannot re-save either:
// no command is suggested.
std::string NotRead(const std::string& what) { return what + ", which is not supported"; }

}  // namespace

// The function-local static is initialised once, thread-safely under C++ rules, so PATH is
// searched only on the first call and the returned reference stays valid for the whole run.
const std::string& ImageMagickCommand() {
#if defined(_WIN32)
  // There "convert" is the system's own file-system converter.
  static const std::string command = platform::ProgramOnPath("magick") ? "magick" : "";
#else
  // magick is preferred whenever both programs are on PATH.
  static const std::string command = platform::ProgramOnPath("magick")    ? "magick"
                                     : platform::ProgramOnPath("convert") ? "convert"
                                                                          : "";
#endif
  return command;
}

std::string ConversionCommand(const std::string& path) {
  const std::string& program = ImageMagickCommand();
  if (program.empty()) return {};
  // Standard input maps to standard output, so the re-saved file can be piped straight on.
  if (path == "-") return program + " - -compress none BMP3:-";
  // Names are UTF-8 (WTF-8 on Windows); one that no system name has gets no
  // command.
  std::u8string converted;
  try {
    // The path's bytes are handed to std::filesystem as UTF-8. If the conversion fails with
    // std::system_error, the function returns no command instead of throwing.
    std::filesystem::path output(std::u8string(path.begin(), path.end()));
    // The extension is always replaced: "dir/photo.png" becomes "dir/photo-converted.bmp".
    output.replace_filename(output.stem().u8string() + u8"-converted.bmp");
    converted = output.u8string();
  } catch (const std::system_error&) {
    return {};
  }
  // Both paths go through ShellWord, with the BMP3: prefix placed inside the quoted output word so
  // that it selects ImageMagick's BMP3 format.
  return program + " " + ShellWord(path) + " -compress none " +
         ShellWord("BMP3:" + std::string(converted.begin(), converted.end()));
}

std::string ReadFailureReason(const HeaderReport& report, LoadStatus status, FormStatus form,
                              const std::string& path) {
  // A folder or a read error says nothing about the file's format, so LoadFailureReason is asked,
  // and it reports those two first.
  if (report.folder || report.readError) return LoadFailureReason(report, status, path);
  // The reading mode's fields: an OS/2 1.x header's are 16 bits wide.
  const std::string depth = " at " + std::to_string(report.form.depth) + " bits";
  // Kinds that neither reader handles get NotRead, with no command; the damaged-file cases use the
  // reading mode's own width, height and depth.
  switch (form) {
    case FormStatus::Huffman:
      return NotRead("OS/2 Huffman 1D compression (" + std::to_string(report.info.biCompression) + ")");
    case FormStatus::Jpeg:
      return NotRead("a JPEG image inside a BMP file (compression 4)");
    case FormStatus::Png:
      return NotRead("a PNG image inside a BMP file (compression 5)");
    case FormStatus::Rle24:
      return NotRead("OS/2 24-bit run-length compression (RLE24)");
    case FormStatus::SixtyFourBit:
      return NotRead("64-bit pixels");
    case FormStatus::NonPositiveSize:
      return "width " + std::to_string(report.form.width) + " and height " +
             std::to_string(report.form.height) + " must both be positive; the file is damaged";
    case FormStatus::TooManyPixels:
      return std::to_string(report.form.width) + " x " + std::to_string(report.form.height) +
             " = " + std::to_string(std::int64_t{report.form.width} * report.form.height) +
             " pixels exceeds the limit of " + std::to_string(kMaxPixelCount);
    case FormStatus::UnsupportedDepth:
      return "bit depth " + std::to_string(report.form.depth) +
             ", which no BMP format has (read: 1, 2, 4, 8, 16, 24, 32)";
    case FormStatus::UnknownHeader:
      return "an info header of " + std::to_string(report.info.biSize) +
             " bytes, a length no BMP format has; the file is damaged";
    case FormStatus::BadMasks:
      return "bit fields" + depth + MasksText(report) +
             " that overlap, have gaps or leave the pixel; the file is damaged";
    case FormStatus::PixelsInsideHeaders:
      return "its pixel data would start at byte " + std::to_string(report.file.bfOffBits) +
             ", inside its headers or palette; the file is damaged";
    case FormStatus::UnsupportedCompression:
      return "compression " + CompressionNameLong(report.info) + depth +
             ", which no BMP format has; the file is damaged";
    case FormStatus::HeadersCutShort:
      // For these reader statuses, the reader's own text would not explain where the reading mode
      // ran out of bytes, so a fixed message is used; any other status, such as NotBmp, is left to
      // LoadFailureReason.
      if (status == LoadStatus::Loaded || status == LoadStatus::RunLengthEncoded ||
          status == LoadStatus::UnsupportedCompression || status == LoadStatus::TopDown ||
          status == LoadStatus::UnsupportedDepth) {
        return "the file ends inside its headers or palette";
      }
      return LoadFailureReason(report, status, path);
    // Read, ReadError and any other verdict defer to the reader's status.
    default:
      return LoadFailureReason(report, status, path);
  }
}

std::string LoadFailureReason(const HeaderReport& report, LoadStatus status,
                              const std::string& path) {
  const InfoHeader& info = report.info;
  if (report.folder) return "a folder, not a file";
  if (report.readError) return "cannot read: " + report.readError.message();
  // Any refusal of a core-header file is named as an OS/2 1.x bitmap, whatever the status, and
  // comes with a conversion command. Open and memory failures keep their own text because they say
  // nothing about the format.
  if (status != LoadStatus::Loaded && status != LoadStatus::CannotOpen &&
      status != LoadStatus::OutOfMemory && CoreHeaderOf(report)) {
    return Refused("an OS/2 1.x bitmap (12-byte BITMAPCOREHEADER)", path);
  }
  std::ostringstream out;
  switch (status) {
    case LoadStatus::Loaded:
      return "loads";
    case LoadStatus::CannotOpen:
      return "cannot open: " + report.openError.message();
    case LoadStatus::NotBmp: {
      // A recognised foreign format gets a conversion hint; an unrecognised one shows its first
      // bytes instead.
      const std::string format = ForeignFormatName(report.firstBytes);
      if (!format.empty()) {
        const std::string command = ConversionCommand(path);
        if (command.empty()) return "this is a " + format + " file, not a BMP";
        return "this is a " + format + " file, not a BMP; to convert it: " + command;
      }
      return "not a BMP file (it starts with" + FirstBytesInHex(report.firstBytes) +
             ", not \"BM\")";
    }
    case LoadStatus::HeadersCutShort:
      // With no bytes at all the file is called empty; otherwise the count actually read is shown
      // against kHeadersSize.
      if (report.firstBytes.empty()) return "an empty file, not a BMP";
      out << "the file ends inside its headers (" << report.firstBytes.size() << " of "
          << kHeadersSize << " bytes)";
      return out.str();
    case LoadStatus::RunLengthEncoded:
      return Refused("run-length compressed (" + CompressionName(info) + ")", path);
    case LoadStatus::UnsupportedCompression:
      return Refused(UnsupportedCompression(report), path);
    case LoadStatus::UnsupportedDepth:
      out << "bit depth " << info.biBitCount
          << ", which is not supported (supported: 1, 4, 8, 16, 24, 32)";
      return out.str();
    case LoadStatus::TopDown:
      return Refused("rows stored top-down (height " + std::to_string(info.biHeight) + ")", path);
    case LoadStatus::NonPositiveSize:
      out << "width " << info.biWidth << " and height " << info.biHeight
          << " must both be positive; the file is damaged";
      return out.str();
    case LoadStatus::TooManyPixels:
      // The product is computed in 64 bits so that large declared sides print their true pixel
      // count.
      out << info.biWidth << " x " << info.biHeight << " = "
          << std::int64_t{info.biWidth} * info.biHeight << " pixels exceeds the limit of "
          << kMaxPixelCount;
      return out.str();
    case LoadStatus::OutOfMemory:
      out << "not enough memory for " << info.biWidth << " x " << info.biHeight << " pixels";
      return out.str();
    default:
      // Any status without a case of its own gets Describe's generic text.
      return Describe(status);
  }
}

}  // namespace quindle
