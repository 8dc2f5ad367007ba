/*
 * Builds one JSON object describing a file's headers, writing its fields in a fixed order into a
 * string stream. The path, whether the file loads and the refusal reason always appear; the header
 * objects follow only when the headers were read. An OS/2 1.x file ends after its core header and
 * dimensions. Every other file gets the full info header, masks, resolution and palette size.
 */
#include "jobs/HeaderJson.h"

#include <sstream>

#include "jobs/HeaderDescription.h"
#include "jobs/RefusalReason.h"
#include "jobs/TextEscaping.h"

namespace quindle {
namespace {

bool Loads(const HeaderReport& report) {
  // A file loads only when the verdict is Loaded and its headers were read; otherwise the reason
  // field carries the refusal text.
  return report.status == LoadStatus::Loaded && report.HeadersRead();
}

std::string JsonDpi(std::int32_t pixelsPerMeter) {
  // A zero resolution is written as null rather than as a DPI of 0.
  return pixelsPerMeter == 0 ? "null" : std::to_string(DotsPerInch(pixelsPerMeter));
}

std::string JsonPathBytes(const std::string& path) {
  std::string out = "[";
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Each byte is written as its unsigned decimal value: the name hi gives [104, 105].
    out += (i > 0 ? ", " : "") + std::to_string(static_cast<unsigned char>(path[i]));
  }
  return out + "]";
}

}  // namespace

std::string HeaderJson(const std::string& path, const HeaderReport& report) {
  std::ostringstream out;
  const FileHeader& f = report.file;
  const InfoHeader& i = report.info;
  out << "{\"path\": " << JsonString(path);
  // A name that is not UTF-8 loses bytes in a JSON string; its bytes keep them.
  if (!IsValidUtf8(path)) out << ", \"pathBytes\": " << JsonPathBytes(path);
  out << ", \"loads\": " << (Loads(report) ? "true" : "false") << ", \"reason\": "
      << (Loads(report) ? "null" : JsonString(LoadFailureReason(report, report.status, path)));
  // With no headers read, the object closes right after the reason.
  if (!report.HeadersRead()) return out.str() + "}";
  out << ", \"fileHeader\": {\"bfType\": " << f.bfType << ", \"bfSize\": " << f.bfSize
      << ", \"bfReserved1\": " << f.bfReserved1 << ", \"bfReserved2\": " << f.bfReserved2
      << ", \"bfOffBits\": " << f.bfOffBits << "}";
  out << ", \"headerKind\": " << JsonString(HeaderKind(i.biSize));
  if (const std::optional<CoreHeader> core = CoreHeaderOf(report)) {
    out << ", \"coreHeader\": {\"bcSize\": " << i.biSize << ", \"bcWidth\": " << core->bcWidth
        << ", \"bcHeight\": " << core->bcHeight << ", \"bcPlanes\": " << core->bcPlanes
        << ", \"bcBitCount\": " << core->bcBitCount << "}, \"depth\": " << core->bcBitCount
        << ", \"width\": " << core->bcWidth << ", \"height\": " << core->bcHeight << "}";
    // The last brace written closes the outer object, so this branch returns a complete document
    // with no info header, masks, resolution or palette size.
    return out.str();
  }
  out << ", \"infoHeader\": {\"biSize\": " << i.biSize << ", \"biWidth\": " << i.biWidth
      << ", \"biHeight\": " << i.biHeight << ", \"biPlanes\": " << i.biPlanes
      << ", \"biBitCount\": " << i.biBitCount << ", \"biCompression\": " << i.biCompression
      << ", \"biSizeImage\": " << i.biSizeImage << ", \"biXPelsPerMeter\": " << i.biXPelsPerMeter
      << ", \"biYPelsPerMeter\": " << i.biYPelsPerMeter << ", \"biClrUsed\": " << i.biClrUsed
      << ", \"biClrImportant\": " << i.biClrImportant << "}"
      << ", \"compression\": " << JsonString(CompressionName(i)) << ", \"channelMasks\": ";
  // Masks appear only for bit-field files whose first bytes hold them; alpha is null when only
  // three masks were read.
  if (const std::optional<ChannelMasks> masks = ChannelMasksOf(report)) {
    out << "{\"red\": " << masks->red << ", \"green\": " << masks->green
        << ", \"blue\": " << masks->blue << ", \"alpha\": "
        << (masks->alpha ? std::to_string(*masks->alpha) : "null") << "}";
  } else {
    out << "null";
  }
  out << ", \"depth\": " << i.biBitCount << ", \"width\": " << i.biWidth
      << ", \"height\": " << i.biHeight << ", \"resolution\": {\"xPixelsPerMeter\": "
      << i.biXPelsPerMeter << ", \"yPixelsPerMeter\": " << i.biYPelsPerMeter
      << ", \"xDpi\": " << JsonDpi(i.biXPelsPerMeter) << ", \"yDpi\": "
      << JsonDpi(i.biYPelsPerMeter) << "}, \"paletteSize\": " << PaletteEntries(i.biBitCount)
      << "}";
  return out.str();
}

}  // namespace quindle
