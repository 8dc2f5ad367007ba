#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <system_error>

#include "files/ByteSink.h"
#include "image/BitmapImage.h"

namespace quindle {

// Writes the image as a BMP file at its own depth: depths 1, 4, 8, 24 and 32
// uncompressed (indexed pixels mapped to the nearest palette colour), depth 16
// with 5-6-5 channel masks; rows bottom-up.
//
// The output goes through a ReplacingFile: a regular target is replaced only
// once every byte is written and flushed (false, with the target untouched
// and no temporary left, when any step fails); a FIFO or a device is written
// into as opening it for writing would.
bool Save(const BitmapImage& image, const char* path);
// The same, giving the system's reason for a failure (empty on success).
std::error_code SaveWithReason(const BitmapImage& image, const char* path);

// Writes the whole file to a sink or an open stream; false when any write
// falls short.
bool SaveToSink(const BitmapImage& image, ByteSink& sink);
bool SaveToStream(const BitmapImage& image, std::FILE* stream);

// What the headers of a written file say of its image.
struct WrittenFormat {
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::int32_t depth = 24;
  std::int32_t xPixelsPerMeter = 0;
  std::int32_t yPixelsPerMeter = 0;
};

// The bytes of the whole file written in `format`.
std::int64_t WrittenFileSize(const WrittenFormat& format);

// The headers, then the palette (2^depth entries) or the 5-6-5 masks, as
// every written file starts.
bool WriteFileStart(ByteSink& sink, const WrittenFormat& format,
                    std::span<const ColorQuad> palette);

}  // namespace quindle
