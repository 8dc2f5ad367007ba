/*
 * Turns a HeaderReport into the two reports of the info command: one JSON object, or indented text
 * lines headed by a shown name. Both ask ReportLoads for the verdict and ReportReason, through
 * ReadFailureReason, for the one-line reason, and stop after the verdict when the two headers were
 * not both read. When the reading mode kept a refused file in its own form, the row order and
 * palette size come from report.form; otherwise they come from the parsed info header. When
 * CoreHeaderOf yields a core header, its fields are printed instead, with no compression, masks or
 * resolution.
 */
#include "jobs/InfoText.h"

#include <optional>
#include <sstream>

#include "jobs/HeaderDescription.h"
#include "jobs/RefusalReason.h"
#include "jobs/TextEscaping.h"

namespace quindle {
namespace {

// Read by the reading mode and kept in its own form by brightness.
bool OwnForm(const HeaderReport& report) {
  // A Loaded file goes through the module's own job even when formStatus is Read, so the reading
  // mode's form counts only for files the reader refused.
  return report.status != LoadStatus::Loaded && report.formStatus == FormStatus::Read;
}

std::string RowOrder(const HeaderReport& report) {
  // Outside the own form, a negative biHeight marks top-down rows: -100 gives "top-down", while
  // 100 or 0 gives "bottom-up".
  const bool topDown = OwnForm(report) ? report.form.topDown : report.info.biHeight < 0;
  return topDown ? "top-down" : "bottom-up";
}

// Palette entries: those the file holds when read in its own form, else
// 2^depth at the indexed depths as the reader has them.
std::int64_t PaletteSize(const HeaderReport& report) {
  // The reading mode's palette holds the entries the file actually stored, so its length is
  // reported as it is.
  if (OwnForm(report)) return static_cast<std::int64_t>(report.form.palette.size());
  return PaletteEntries(report.info.biBitCount);
}

std::string JsonDpi(std::int32_t pixelsPerMeter) {
  // A stored 0 means no resolution was recorded, so JSON gets null rather than a 0 dpi figure.
  return pixelsPerMeter == 0 ? "null" : std::to_string(DotsPerInch(pixelsPerMeter));
}

std::string JsonPathBytes(const std::string& path) {
  std::string out = "[";
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Each char is cast to unsigned char first, so bytes above 0x7F print as 128 to 255 rather
    // than as negative numbers; "ab" gives [97, 98] and an empty path gives [].
    out += (i > 0 ? ", " : "") + std::to_string(static_cast<unsigned char>(path[i]));
  }
  return out + "]";
}

std::string ResolutionText(std::int32_t x, std::int32_t y) {
  const auto axis = [](std::int32_t value) {
    return value == 0 ? std::string("not recorded")
                      : std::to_string(value) + " pixels per metre (" +
                            std::to_string(DotsPerInch(value)) + " dpi)";
  };
  // With both axes at 0 a single phrase is enough.
  if (x == 0 && y == 0) return "not recorded";
  // When only one axis is 0, each axis is printed separately so the recorded one still shows: x
  // 2835 and y 0 give "horizontal 2835 pixels per metre (… dpi), vertical not recorded".
  if (x == 0 || y == 0) return "horizontal " + axis(x) + ", vertical " + axis(y);
  return std::to_string(x) + " x " + std::to_string(y) + " pixels per metre (" +
         std::to_string(DotsPerInch(x)) + " x " + std::to_string(DotsPerInch(y)) + " dpi)";
}

}  // namespace

// A report whose headers were not both read never counts as loading, even when its statuses would
// allow it.
bool ReportLoads(const HeaderReport& report) { return report.Reads() && report.HeadersRead(); }

// The reader's status and the reading mode's verdict are both passed on, so that ReadFailureReason
// can choose the more specific of the two.
std::string ReportReason(const std::string& path, const HeaderReport& report) {
  return ReportLoads(report) ? std::string()
                       : ReadFailureReason(report, report.status, report.formStatus, path);
}

std::string ReportJson(const std::string& path, const HeaderReport& report) {
  std::ostringstream out;
  const FileHeader& f = report.file;
  const InfoHeader& i = report.info;
  out << "{\"path\": " << JsonString(path);
  // A name that is not UTF-8 loses bytes in a JSON string; its bytes keep them.
  if (!IsValidUtf8(path)) out << ", \"pathBytes\": " << JsonPathBytes(path);
  // The keys path, loads and reason appear in every object; reason is null exactly when loads is
  // true.
  out << ", \"loads\": " << (ReportLoads(report) ? "true" : "false") << ", \"reason\": "
      << (ReportLoads(report) ? "null" : JsonString(ReportReason(path, report)));
  // Without both headers the object closes here, so every key after reason is absent for unopened,
  // empty or short files.
  if (!report.HeadersRead()) return out.str() + "}";
  out << ", \"ownForm\": " << (OwnForm(report) ? "true" : "false") << ", \"rowOrder\": "
      << JsonString(RowOrder(report));
  out << ", \"fileHeader\": {\"bfType\": " << f.bfType << ", \"bfSize\": " << f.bfSize
      << ", \"bfReserved1\": " << f.bfReserved1 << ", \"bfReserved2\": " << f.bfReserved2
      << ", \"bfOffBits\": " << f.bfOffBits << "}";
  out << ", \"headerKind\": " << JsonString(HeaderKind(i.biSize));
  // A core header closes the object inside this branch, with its own fields, depth, size and
  // palette but no compression, channelMasks or resolution keys, so the early return must stay
  // right after it.
  if (const std::optional<CoreHeader> core = CoreHeaderOf(report)) {
    out << ", \"coreHeader\": {\"bcSize\": " << i.biSize << ", \"bcWidth\": " << core->bcWidth
        << ", \"bcHeight\": " << core->bcHeight << ", \"bcPlanes\": " << core->bcPlanes
        << ", \"bcBitCount\": " << core->bcBitCount << "}, \"depth\": " << core->bcBitCount
        << ", \"width\": " << core->bcWidth << ", \"height\": " << core->bcHeight
        << ", \"paletteSize\": " << PaletteSize(report) << "}";
    return out.str();
  }
  out << ", \"infoHeader\": {\"biSize\": " << i.biSize << ", \"biWidth\": " << i.biWidth
      << ", \"biHeight\": " << i.biHeight << ", \"biPlanes\": " << i.biPlanes
      << ", \"biBitCount\": " << i.biBitCount << ", \"biCompression\": " << i.biCompression
      << ", \"biSizeImage\": " << i.biSizeImage << ", \"biXPelsPerMeter\": " << i.biXPelsPerMeter
      << ", \"biYPelsPerMeter\": " << i.biYPelsPerMeter << ", \"biClrUsed\": " << i.biClrUsed
      << ", \"biClrImportant\": " << i.biClrImportant << "}"
      << ", \"compression\": " << JsonString(CompressionName(i)) << ", \"channelMasks\": ";
  // In the info-header branch channelMasks is always present: null when ChannelMasksOf finds no
  // masks, and alpha is null when the masks carry none.
  if (const std::optional<ChannelMasks> masks = ChannelMasksOf(report)) {
    out << "{\"red\": " << masks->red << ", \"green\": " << masks->green
        << ", \"blue\": " << masks->blue << ", \"alpha\": "
        << (masks->alpha ? std::to_string(*masks->alpha) : "null") << "}";
  } else {
    out << "null";
  }
  // depth, width and height repeat the raw header fields at the top level, where the core branch
  // also puts them; height keeps its sign.
  out << ", \"depth\": " << i.biBitCount << ", \"width\": " << i.biWidth
      << ", \"height\": " << i.biHeight << ", \"resolution\": {\"xPixelsPerMeter\": "
      << i.biXPelsPerMeter << ", \"yPixelsPerMeter\": " << i.biYPelsPerMeter
      << ", \"xDpi\": " << JsonDpi(i.biXPelsPerMeter) << ", \"yDpi\": "
      << JsonDpi(i.biYPelsPerMeter) << "}, \"paletteSize\": " << PaletteSize(report) << "}";
  return out.str();
}

std::string ReportText(const std::string& path, const std::string& shownName,
                     const HeaderReport& report) {
  std::ostringstream out;
  const FileHeader& f = report.file;
  const InfoHeader& i = report.info;
  // The heading uses shownName, while path is kept only for the reason and its conversion command.
  out << shownName << "\n";
  if (report.HeadersRead()) {
    // std::dec must follow bfType, because stream flags persist and every later number would
    // otherwise print in hex.
    out << "  file header:   bfType 0x" << std::hex << f.bfType << std::dec << " (\"BM\"), bfSize "
        << f.bfSize << ", bfReserved1 " << f.bfReserved1 << ", bfReserved2 " << f.bfReserved2
        << ", bfOffBits " << f.bfOffBits << "\n";
    if (const std::optional<CoreHeader> core = CoreHeaderOf(report)) {
      out << "  info header:   " << HeaderKindLong(i.biSize) << ": bcSize " << i.biSize
          << ", bcWidth " << core->bcWidth << ", bcHeight " << core->bcHeight << ", bcPlanes "
          << core->bcPlanes << ", bcBitCount " << core->bcBitCount << "\n"
          << "  depth:         " << core->bcBitCount << " bits per pixel\n"
          << "  size:          " << core->bcWidth << " x " << core->bcHeight << "\n"
          << "  row order:     " << RowOrder(report) << "\n"
          << "  palette:       " << PaletteSize(report) << " entries of 3 bytes\n";
    } else {
      out << "  info header:   " << HeaderKindLong(i.biSize) << ": biSize " << i.biSize
          << ", biWidth " << i.biWidth << ", biHeight " << i.biHeight << ", biPlanes "
          << i.biPlanes << ", biBitCount " << i.biBitCount << ", biCompression "
          << i.biCompression << ", biSizeImage " << i.biSizeImage << ", biXPelsPerMeter "
          << i.biXPelsPerMeter << ", biYPelsPerMeter " << i.biYPelsPerMeter << ", biClrUsed "
          << i.biClrUsed << ", biClrImportant " << i.biClrImportant << "\n"
          << "  compression:   " << CompressionNameLong(i) << "\n";
      // The masks line is printed only when ChannelMasksOf finds masks.
      if (const std::optional<ChannelMasks> masks = ChannelMasksOf(report)) {
        out << "  channel masks: red " << MaskText(masks->red) << ", green "
            << MaskText(masks->green) << ", blue " << MaskText(masks->blue);
        if (masks->alpha) out << ", alpha " << MaskText(*masks->alpha);
        out << "\n";
      }
      out << "  depth:         " << i.biBitCount << " bits per pixel\n"
          << "  size:          " << i.biWidth << " x " << i.biHeight << "\n"
          << "  row order:     " << RowOrder(report) << "\n"
          << "  resolution:    " << ResolutionText(i.biXPelsPerMeter, i.biYPelsPerMeter) << "\n"
          << "  palette:       ";
      // A count of zero or less prints "none" rather than "0 entries".
      if (PaletteSize(report) > 0) {
        out << PaletteSize(report) << " entries\n";
      } else {
        out << "none\n";
      }
    }
  }
  // This line is printed for every report, including those whose headers were not read, so an
  // unopenable or empty file still gets its reason.
  out << "  loads:         "
      << (ReportLoads(report) ? (OwnForm(report) ? "yes, kept in its own form" : "yes")
                        : "no: " + ReportReason(path, report))
      << "\n";
  return out.str();
}

}  // namespace quindle
