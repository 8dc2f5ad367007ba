// What the WebAssembly module adds to the C interface: the pixels of a file
// for display. Every job (brightness, the header report, scaling, their
// errors and warnings) goes through the C interface's memory entry points,
// which the module exports as they are; the C interface has no entry point
// that hands out decoded pixels, and a page must show them as the engine
// reads them, not as a browser would.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "api/MallocSink.h"
#include "bmp/BmpReader.h"
#include "files/ByteSource.h"
#include "jobs/DecodeJob.h"
#include "jobs/HeaderReport.h"
#include "jobs/RefusalReason.h"
#include "jobs/RowsWarning.h"
#include "quindle-bmp.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

// The JavaScript wrapper writes and reads these structures by byte offset
// (web/npm/index.js); a change here must change it there.
static_assert(sizeof(void*) == 4 && sizeof(std::size_t) == 4);
static_assert(sizeof(quindle_bmp_input) == 24 && offsetof(quindle_bmp_input, kind) == 0 &&
              offsetof(quindle_bmp_input, data) == 8 && offsetof(quindle_bmp_input, size) == 12);
static_assert(sizeof(quindle_bmp_output) == 24 && offsetof(quindle_bmp_output, kind) == 0 &&
              offsetof(quindle_bmp_output, data) == 8 && offsetof(quindle_bmp_output, size) == 12);
static_assert(offsetof(quindle_bmp_header_info, width) == 20 &&
              offsetof(quindle_bmp_header_info, height) == 24 &&
              offsetof(quindle_bmp_header_info, json) == 88);
static_assert(offsetof(quindle_bmp_statistics, rows_present) == 8 &&
              offsetof(quindle_bmp_statistics, cut_short) == 24 &&
              offsetof(quindle_bmp_statistics, pixels) == 32 &&
              offsetof(quindle_bmp_statistics, histogram) == 40 &&
              offsetof(quindle_bmp_statistics, least) == 6184 &&
              offsetof(quindle_bmp_statistics, most) == 6196 &&
              offsetof(quindle_bmp_statistics, mean) == 6208 &&
              offsetof(quindle_bmp_statistics, gray_world) == 6232 &&
              offsetof(quindle_bmp_statistics, white_patch) == 6244 &&
              offsetof(quindle_bmp_statistics, point_found) == 6256 &&
              offsetof(quindle_bmp_statistics, point_colour) == 6260 &&
              offsetof(quindle_bmp_statistics, neutral) == 6264 &&
              sizeof(quindle_bmp_statistics) == 6280);

namespace {

using quindle::LoadStatus;

// How decoding ended, as JavaScript sees it.
enum Status : std::int32_t {
  kDone = 0,
  kRefused = 1,    // the input is not a file the reader accepts
  kCannotDo = 2,   // the input is accepted but there is no memory to show it
};

struct Decoded {
  Status status = kDone;
  quindle::api::MallocBuffer rgba;
  std::size_t size = 0;
  std::string message;   // why not, when the status is not kDone
  std::string warnings;  // one per line
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Memory inputs are named "-" in messages, as the C interface names them.
std::unique_ptr<Decoded> Refusal(std::span<const std::uint8_t> input, LoadStatus status,
                                 quindle::FormStatus form) {
  const std::size_t first = std::min(input.size(), quindle::kInspectedBytes);
  auto result = std::make_unique<Decoded>();
  result->status = status == LoadStatus::OutOfMemory ? kCannotDo : kRefused;
  result->message = quindle::ReadFailureReason(
      quindle::InspectBytes({input.begin(), input.begin() + static_cast<std::ptrdiff_t>(first)}),
      status, form, "-");
  return result;
}

// A file cut short in its own form says so; in the module's form its missing
// rows are simply white.
std::string CutShortWarning(const quindle::DecodeJobOutcome& outcome,
                            const quindle::BitmapImage& image) {
  quindle::RowsReport rows;
  rows.rowsDeclared = image.Height();
  rows.rowsPresent = outcome.keptForm ? outcome.rowsPresent : image.Height();
  rows.dataEndsEarly = outcome.keptForm && outcome.cutShort;
  return quindle::RowsWarning(rows);
}

// One pixel: blue, green, red, alpha in memory to red, green, blue, 255.
void WriteRgbaPixel(const quindle::ColorQuad* pixel, std::uint8_t* out) {
  std::uint32_t word;
  std::memcpy(&word, pixel, 4);
  word = ((word >> 16) & 0xFFu) | (word & 0xFF00u) | ((word & 0xFFu) << 16) | 0xFF000000u;
  std::memcpy(out, &word, 4);
}

#if defined(__wasm_simd128__)
// Four columns of four pixels to four rows of four: a 4 x 4 transposition
// of 32-bit pixels, then each pixel's bytes reordered and alpha set.
void WriteRgbaBlock(const quindle::ColorQuad* column, std::size_t height, std::uint8_t* out,
                    std::size_t width) {
  const v128_t c0 = wasm_v128_load(column);
  const v128_t c1 = wasm_v128_load(column + height);
  const v128_t c2 = wasm_v128_load(column + 2 * height);
  const v128_t c3 = wasm_v128_load(column + 3 * height);
  const v128_t t0 = wasm_i32x4_shuffle(c0, c1, 0, 4, 1, 5);
  const v128_t t1 = wasm_i32x4_shuffle(c2, c3, 0, 4, 1, 5);
  const v128_t t2 = wasm_i32x4_shuffle(c0, c1, 2, 6, 3, 7);
  const v128_t t3 = wasm_i32x4_shuffle(c2, c3, 2, 6, 3, 7);
  const v128_t rows[4] = {wasm_i64x2_shuffle(t0, t1, 0, 2), wasm_i64x2_shuffle(t0, t1, 1, 3),
                          wasm_i64x2_shuffle(t2, t3, 0, 2), wasm_i64x2_shuffle(t2, t3, 1, 3)};
  const v128_t alpha = wasm_i32x4_splat(static_cast<std::int32_t>(0xFF000000u));
  for (std::size_t k = 0; k < 4; ++k) {
    const v128_t rgb = wasm_i8x16_shuffle(rows[k], rows[k], 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11,
                                          14, 13, 12, 15);
    wasm_v128_store(out + 4 * k * width, wasm_v128_or(rgb, alpha));
  }
}
#endif

// Rows top to bottom, four bytes red, green, blue, 255 per pixel, from the
// column-major grid: bands of 16 columns are read side by side, so every
// row is written a whole cache line at a time and each column read in
// order; with SIMD128 in blocks of 4 x 4 pixels.
void WriteRgba(const quindle::BitmapImage& image, std::uint8_t* rgba) {
  const auto width = static_cast<std::size_t>(image.Width());
  const auto height = static_cast<std::size_t>(image.Height());
  constexpr std::size_t kBand = 16;
  const quindle::ColorQuad* grid = image.Pixels().data();
  for (std::size_t first = 0; first < width; first += kBand) {
    const std::size_t last = std::min(width, first + kBand);
    std::size_t y = 0;
#if defined(__wasm_simd128__)
    const std::size_t blockLast = first + (last - first) / 4 * 4;
    for (; y + 4 <= height; y += 4) {
      for (std::size_t x = first; x < blockLast; x += 4) {
        WriteRgbaBlock(grid + x * height + y, height, rgba + 4 * (y * width + x), width);
      }
      for (std::size_t row = y; row < y + 4; ++row) {
        for (std::size_t x = blockLast; x < last; ++x) {
          WriteRgbaPixel(grid + x * height + row, rgba + 4 * (row * width + x));
        }
      }
    }
#endif
    for (; y < height; ++y) {
      for (std::size_t x = first; x < last; ++x) {
        WriteRgbaPixel(grid + x * height + y, rgba + 4 * (y * width + x));
      }
    }
  }
}

// The size an image is shown at within a box of at most `boxWidth` x
// `boxHeight` pixels: its own when it fits, else shrunk keeping its shape,
// never below one pixel a side.
std::pair<std::size_t, std::size_t> ShownSize(std::size_t width, std::size_t height,
                                              std::size_t boxWidth, std::size_t boxHeight) {
  if (width <= boxWidth && height <= boxHeight) return {width, height};
  // In 64 bits: a side times a box side passes 32. The side that must
  // shrink most sets the factor for both.
  const std::uint64_t w = width, h = height, bw = boxWidth, bh = boxHeight;
  if (w * bh >= h * bw) {
    return {boxWidth, static_cast<std::size_t>(std::max<std::uint64_t>(1, (h * bw + w / 2) / w))};
  }
  return {static_cast<std::size_t>(std::max<std::uint64_t>(1, (w * bh + h / 2) / h)), boxHeight};
}

// Every shown pixel the average of the block of file pixels it covers, the
// blocks cut at whole pixels. The grid is read column by column, in memory
// order, into one shown column's sums at a time.
void WriteShrunkRgba(const quindle::BitmapImage& image, std::size_t shownWidth,
                     std::size_t shownHeight, std::uint8_t* rgba) {
  const auto width = static_cast<std::size_t>(image.Width());
  const auto height = static_cast<std::size_t>(image.Height());
  const quindle::ColorQuad* grid = image.Pixels().data();
  std::vector<std::uint64_t> sums(3 * shownHeight);
  std::vector<std::uint32_t> rowsIn(shownHeight);
  for (std::size_t y = 0, row = 0; row < shownHeight; ++row) {
    const auto end = static_cast<std::size_t>(std::uint64_t{row + 1} * height / shownHeight);
    rowsIn[row] = static_cast<std::uint32_t>(end - y);
    y = end;
  }
  for (std::size_t column = 0, x = 0; column < shownWidth; ++column) {
    const auto columnEnd = static_cast<std::size_t>(std::uint64_t{column + 1} * width / shownWidth);
    const std::size_t columnsIn = columnEnd - x;
    std::fill(sums.begin(), sums.end(), 0);
    for (; x < columnEnd; ++x) {
      const quindle::ColorQuad* pixel = grid + x * height;
      for (std::size_t row = 0; row < shownHeight; ++row) {
        std::uint64_t* sum = &sums[3 * row];
        for (std::uint32_t n = 0; n < rowsIn[row]; ++n, ++pixel) {
          sum[0] += pixel->red;
          sum[1] += pixel->green;
          sum[2] += pixel->blue;
        }
      }
    }
    for (std::size_t row = 0; row < shownHeight; ++row) {
      const std::uint64_t count = std::uint64_t{columnsIn} * rowsIn[row];
      std::uint8_t* out = rgba + 4 * (row * shownWidth + column);
      for (std::size_t channel = 0; channel < 3; ++channel) {
        out[channel] = static_cast<std::uint8_t>((sums[3 * row + channel] + count / 2) / count);
      }
      out[3] = 255;
    }
  }
}

// The pixels for display, at most `boxWidth` x `boxHeight` (0 for no bound):
// a large file is shrunk as it is decoded, so a page shows it without
// holding its pixels a second time at full size.
std::unique_ptr<Decoded> Decode(std::span<const std::uint8_t> input, std::size_t boxWidth,
                                std::size_t boxHeight) {
  quindle::BitmapImage image;
  quindle::DecodeJobOutcome outcome;
  try {
    quindle::MemorySource source(input);
    outcome = quindle::DecodeJob(source, image);
  } catch (const std::bad_alloc&) {
    outcome.load = LoadStatus::OutOfMemory;
  }
  if (!outcome.Read() || outcome.openError) return Refusal(input, outcome.load, outcome.status);
  const auto width = static_cast<std::size_t>(image.Width());
  const auto height = static_cast<std::size_t>(image.Height());
  const auto [shownWidth, shownHeight] =
      ShownSize(width, height, boxWidth == 0 ? width : std::max<std::size_t>(boxWidth, 1),
                boxHeight == 0 ? height : std::max<std::size_t>(boxHeight, 1));
  auto result = std::make_unique<Decoded>();
  result->size = shownWidth * shownHeight * 4;
  // Every byte is written below: no zeroing first.
  result->rgba.reset(static_cast<unsigned char*>(std::malloc(std::max<std::size_t>(result->size, 1))));
  if (!result->rgba) {
    result->status = kCannotDo;
    result->message = "not enough memory to show the image";
    return result;
  }
  if (shownWidth == width && shownHeight == height) {
    WriteRgba(image, result->rgba.get());
  } else {
    WriteShrunkRgba(image, shownWidth, shownHeight, result->rgba.get());
  }
  result->warnings = CutShortWarning(outcome, image);
  result->width = static_cast<std::int32_t>(shownWidth);
  result->height = static_cast<std::int32_t>(shownHeight);
  return result;
}

}  // namespace

extern "C" {

// The pixels as the reader loads them, for display, within a box of
// `boxWidth` x `boxHeight` (0: no bound). Null only when there is no memory
// for the result itself.
[[gnu::used]] Decoded* QuindleWebDecode(const std::uint8_t* data, std::size_t size,
                                        std::size_t boxWidth, std::size_t boxHeight) {
  try {
    return Decode({data, data == nullptr ? 0 : size}, boxWidth, boxHeight).release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

[[gnu::used]] std::int32_t QuindleWebDecodedStatus(const Decoded* result) { return result->status; }
[[gnu::used]] const std::uint8_t* QuindleWebDecodedPixels(const Decoded* result) {
  return result->rgba.get();
}
[[gnu::used]] std::size_t QuindleWebDecodedSize(const Decoded* result) { return result->size; }
[[gnu::used]] const char* QuindleWebDecodedMessage(const Decoded* result) {
  return result->message.c_str();
}
[[gnu::used]] const char* QuindleWebDecodedWarnings(const Decoded* result) {
  return result->warnings.c_str();
}
[[gnu::used]] std::int32_t QuindleWebDecodedWidth(const Decoded* result) { return result->width; }
[[gnu::used]] std::int32_t QuindleWebDecodedHeight(const Decoded* result) { return result->height; }
[[gnu::used]] void QuindleWebDecodedFree(Decoded* result) { std::unique_ptr<Decoded> owned(result); }

}  // extern "C"
