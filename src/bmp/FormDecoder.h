#pragma once

#include <cstdint>
#include <span>

#include "bmp/BmpForm.h"
#include "bmp/DecodedRows.h"
#include "files/ByteSource.h"
#include "image/BitmapImage.h"

namespace quindle {

// What decoding a file in its own form found.
struct FormDecodeResult {
  bool cutShort = false;
  std::int64_t rowsPresent = 0;
};

// The depth a decoded file is held and written at: its own, with 2-bit
// indices held as 4-bit ones.
std::int32_t DecodedDepth(const BmpForm& form);

// Decodes the pixels of a file ReadForm has read up to the end of its form
// (`consumed` bytes) into `image`: top row first whatever the row order, run
// lengths expanded (runs past a row's end clipped, pixels a stream skips or
// never reaches given palette entry 0), direct-colour fields scaled to eight
// bits. Rows a file cut short does not hold stay white. FormStatus::Read, or
// TooManyPixels for a grid above the limit, or ReadError.
FormStatus DecodeForm(const BmpForm& form, std::int64_t consumed, ByteSource& source,
                      BitmapImage& image, FormDecodeResult& result);

// The same rows handed to `rows` as the file stores them, only those and the
// columns it wants: a row at a time whatever the file declares. Uncompressed
// rows are not read past the last row wanted (the result then counts the
// rows read); a run-length stream is read to its end.
FormStatus DecodeFormRows(const BmpForm& form, std::int64_t consumed, ByteSource& source,
                          DecodedRows& rows, FormDecodeResult& result);

}  // namespace quindle
