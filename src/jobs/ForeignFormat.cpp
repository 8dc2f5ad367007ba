/*
 * Names the image or document format that a file's first bytes or its extension point to, so a
 * non-BMP input or a misnamed output can be reported by name. ForeignFormatName walks a table of
 * offset-and-bytes signatures in order and returns the first match. It then tries checks a fixed
 * prefix cannot express: Netpbm headers, SVG text and OS/2 bitmap arrays. ForeignExtensionFormat
 * lowercases a path's extension and looks it up in a second table. Both return an empty string
 * when nothing matches.
 */
#include "jobs/ForeignFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace quindle {
namespace {

// One entry: the bytes that must appear at the given offset from the file's start, and the name
// returned on a match.
struct Signature {
  std::size_t offset;
  std::string_view bytes;
  const char* name;
};

using namespace std::string_view_literals;

// Longer and more specific signatures first.
constexpr std::array kSignatures = {
    Signature{0, "\x89PNG\r\n\x1A\n"sv, "PNG"},
    Signature{0, "\xFF\xD8\xFF"sv, "JPEG"},
    Signature{0, "GIF87a"sv, "GIF"},
    Signature{0, "GIF89a"sv, "GIF"},
    Signature{0, "II*\0"sv, "TIFF"},
    Signature{0, "MM\0*"sv, "TIFF"},
    Signature{8, "WEBP"sv, "WebP"},
    Signature{4, "ftypavif"sv, "AVIF"},
    Signature{4, "ftypavis"sv, "AVIF"},
    Signature{4, "ftypheic"sv, "HEIF"},
    Signature{4, "ftypheix"sv, "HEIF"},
    Signature{4, "ftypmif1"sv, "HEIF"},
    Signature{0, "\xFF\x0A"sv, "JPEG XL"},
    Signature{0, "\0\0\0\x0CJXL \r\n\x87\n"sv, "JPEG XL"},
    Signature{0, "\0\0\0\x0CjP  \r\n\x87\n"sv, "JPEG 2000"},
    Signature{0, "qoif"sv, "QOI"},
    Signature{0, "8BPS"sv, "Photoshop"},
    Signature{0, "\0\0\1\0"sv, "Windows icon"},
    Signature{0, "\0\0\2\0"sv, "Windows cursor"},
    Signature{0, "v/1\x01"sv, "OpenEXR"},
    Signature{0, "farbfeld"sv, "farbfeld"},
    Signature{0, "%PDF"sv, "PDF"},
};

bool Matches(std::span<const std::uint8_t> bytes, const Signature& signature) {
  // False when the buffer is too short to hold the whole signature at its offset, so the
  // comparison stays inside the buffer. Bytes are compared as unsigned values because the
  // signature text is held as char.
  if (bytes.size() < signature.offset + signature.bytes.size()) return false;
  return std::equal(signature.bytes.begin(), signature.bytes.end(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(signature.offset),
                    [](char expected, std::uint8_t byte) {
                      return static_cast<std::uint8_t>(expected) == byte;
                    });
}

// P1 to P7 and Pf/PF followed by white space: the Netpbm family.
bool IsNetpbm(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 3 || bytes[0] != 'P') return false;
  // A second byte outside 1..7, f or F, or a third byte that is not white space, rejects the file;
  // three bytes are needed to look at all of them.
  const bool kind = (bytes[1] >= '1' && bytes[1] <= '7') || bytes[1] == 'f' || bytes[1] == 'F';
  return kind && std::isspace(bytes[2]) != 0;
}

bool IsRiffWebP(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 12 && bytes[0] == 'R' && bytes[1] == 'I' && bytes[2] == 'F' &&
         bytes[3] == 'F';
}

// "BA" and, 14 bytes on, the first bitmap of the array.
bool IsOs2BitmapArray(std::span<const std::uint8_t> bytes) {
  // Checks the array's own type and the type of its first entry at byte 14, which must be BM or
  // CI; 16 bytes are needed to see both.
  return bytes.size() >= 16 && bytes[0] == 'B' && bytes[1] == 'A' &&
         ((bytes[14] == 'B' && bytes[15] == 'M') || (bytes[14] == 'C' && bytes[15] == 'I'));
}

bool IsSvg(std::span<const std::uint8_t> bytes) {
  // Matches an svg root at the very start, or an XML declaration with an svg tag anywhere in the
  // given bytes. Leading white space makes neither prefix match.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text.starts_with("<svg") ||
         (text.starts_with("<?xml") && text.find("<svg") != std::string_view::npos);
}

}  // namespace

std::string ForeignFormatName(std::span<const std::uint8_t> firstBytes) {
  for (const Signature& signature : kSignatures) {
    // The only offset-8 entry is WebP, which counts only inside a RIFF container, so the RIFF tag
    // at the start is checked first.
    if (signature.offset == 8 && !IsRiffWebP(firstBytes)) continue;
    if (Matches(firstBytes, signature)) return signature.name;
  }
  if (IsNetpbm(firstBytes)) return "Netpbm (PBM, PGM, PPM or PAM)";
  if (IsSvg(firstBytes)) return "SVG";
  if (IsOs2BitmapArray(firstBytes)) return "OS/2 bitmap array";
  return {};
}

std::string ForeignExtensionFormat(const std::string& path) {
  // Lowercased so .PNG and .png find the same entry; a name with no extension gives an empty
  // string, which no entry holds.
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  struct Known {
    std::string_view extension;
    const char* name;
  };
  static constexpr std::array kExtensions = {
      Known{".png", "PNG"},        Known{".jpg", "JPEG"},      Known{".jpeg", "JPEG"},
      Known{".jpe", "JPEG"},       Known{".gif", "GIF"},       Known{".tif", "TIFF"},
      Known{".tiff", "TIFF"},      Known{".webp", "WebP"},     Known{".avif", "AVIF"},
      Known{".heic", "HEIF"},      Known{".heif", "HEIF"},     Known{".jxl", "JPEG XL"},
      Known{".jp2", "JPEG 2000"},  Known{".qoi", "QOI"},       Known{".psd", "Photoshop"},
      Known{".ico", "Windows icon"}, Known{".exr", "OpenEXR"}, Known{".tga", "TGA"},
      Known{".pbm", "PBM"},        Known{".pgm", "PGM"},       Known{".ppm", "PPM"},
      Known{".pnm", "PNM"},        Known{".pam", "PAM"},       Known{".svg", "SVG"},
      Known{".pdf", "PDF"},
  };
  for (const Known& known : kExtensions) {
    if (extension == known.extension) return known.name;
  }
  return {};
}

}  // namespace quindle
