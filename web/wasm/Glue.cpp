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
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "api/MallocSink.h"
#include "bmp/BmpReader.h"
#include "bmp/FormDecoder.h"
#include "files/ByteSource.h"
#include "jobs/DecodeJob.h"
#include "jobs/ScaleJob.h"
#include "jobs/HeaderReport.h"
#include "jobs/RefusalReason.h"
#include "jobs/RowsWarning.h"
#include "quindle-bmp.h"
#include "utilities/ShownRows.h"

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
                            const quindle::FormDecodeResult& found, std::int32_t height) {
  quindle::RowsReport rows;
  rows.rowsDeclared = height;
  rows.rowsPresent = outcome.keptForm ? found.rowsPresent : height;
  rows.dataEndsEarly = outcome.keptForm && found.cutShort;
  return quindle::RowsWarning(rows);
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

// The pixels for display, at most `boxWidth` x `boxHeight` (0 for no bound):
// decoded a row at a time and shrunk as the rows arrive, so a page shows a
// large file without holding its pixels a second time.
std::unique_ptr<Decoded> Decode(std::span<const std::uint8_t> input, std::size_t boxWidth,
                                std::size_t boxHeight) {
  quindle::MemorySource source(input);
  quindle::StreamedScale stream(source);
  quindle::DecodeJobOutcome outcome;
  try {
    outcome = stream.Start();
    // The reading mode holds no more pixels than the reader's limit.
    if (outcome.keptForm && stream.PlanOwnSize() != quindle::ScaleStatus::Scaled) {
      outcome.status = quindle::FormStatus::TooManyPixels;
    }
  } catch (const std::bad_alloc&) {
    outcome.load = LoadStatus::OutOfMemory;
  }
  if (!outcome.Read() || outcome.openError) return Refusal(input, outcome.load, outcome.status);
  const auto width = static_cast<std::size_t>(stream.Width());
  const auto height = static_cast<std::size_t>(stream.Height());
  const auto [shownWidth, shownHeight] =
      ShownSize(width, height, boxWidth == 0 ? width : std::max<std::size_t>(boxWidth, 1),
                boxHeight == 0 ? height : std::max<std::size_t>(boxHeight, 1));
  auto result = std::make_unique<Decoded>();
  result->size = shownWidth * shownHeight * 4;
  // Every byte is written below: no zeroing first.
  result->rgba.reset(static_cast<unsigned char*>(std::malloc(std::max<std::size_t>(result->size, 1))));
  quindle::FormDecodeResult found;
  bool shown = false;
  if (result->rgba) {
    try {
      quindle::ShownRows rows(stream.Width(), stream.Height(), shownWidth, shownHeight,
                              !stream.TopDown(), result->rgba.get());
      found = stream.Decode(rows);
      shown = rows.Done();
    } catch (const std::bad_alloc&) {
    }
  }
  if (!shown) {
    result->rgba.reset();
    result->status = kCannotDo;
    result->message = "not enough memory to show the image";
    return result;
  }
  result->warnings = CutShortWarning(outcome, found, stream.Height());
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
