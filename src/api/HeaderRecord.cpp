/*
 * Turns a HeaderReport into the quindle_bmp_header_info that the C interface hands out. The texts
 * that the info's char pointers point to live in the record's own strings. Fill zeroes every
 * field. It then copies the core header's fields when the report has one, and otherwise the info
 * header's fields with the palette size and any channel masks.
 */
#include "api/HeaderRecord.h"

#include <optional>

#include "jobs/HeaderDescription.h"
#include "jobs/InfoText.h"

namespace quindle::api {

void HeaderRecord::Fill(const HeaderReport& report, const std::string& name) {
  // Zeroing first means a report whose headers were not read leaves every numeric field 0.
  info_ = {};
  const bool loads = ReportLoads(report);
  reason_ = loads ? std::string() : ReportReason(name, report);
  json_ = ReportJson(name, report);
  kind_.clear();
  compression_.clear();
  info_.loads = loads ? 1 : 0;
  info_.headers_read = report.HeadersRead() ? 1 : 0;
  if (report.HeadersRead()) {
    const FileHeader& f = report.file;
    const InfoHeader& i = report.info;
    kind_ = HeaderKind(i.biSize);
    info_.header_size = i.biSize;
    info_.file_size = f.bfSize;
    info_.pixel_offset = f.bfOffBits;
    if (const std::optional<CoreHeader> core = CoreHeaderOf(report)) {
      info_.width = core->bcWidth;
      info_.height = core->bcHeight;
      info_.depth = core->bcBitCount;
      // A core header has no compression field, so only the name is set and the numeric code stays
      // 0.
      compression_ = "none";
    } else {
      info_.width = i.biWidth;
      info_.height = i.biHeight;
      info_.top_down = i.biHeight < 0 ? 1 : 0;
      info_.depth = i.biBitCount;
      info_.compression = i.biCompression;
      compression_ = CompressionName(i);
      info_.x_pixels_per_meter = i.biXPelsPerMeter;
      info_.y_pixels_per_meter = i.biYPelsPerMeter;
      info_.palette_size = static_cast<std::uint32_t>(PaletteEntries(i.biBitCount));
      if (const std::optional<ChannelMasks> masks = ChannelMasksOf(report)) {
        info_.has_masks = 1;
        info_.red_mask = masks->red;
        info_.green_mask = masks->green;
        info_.blue_mask = masks->blue;
        info_.has_alpha_mask = masks->alpha ? 1 : 0;
        info_.alpha_mask = masks->alpha.value_or(0);
      }
    }
  }
  // The pointers are set last, once each string holds its final value. They stay valid only until
  // the next Fill, which may move the strings' buffers.
  info_.reason = reason_.c_str();
  info_.kind = kind_.c_str();
  info_.compression_name = compression_.c_str();
  info_.json = json_.c_str();
}

}  // namespace quindle::api
