// The WebAssembly module's entry points: whole files in memory in, a result
// with bytes or a refusal in the tool's words out. JavaScript copies a file
// into memory from malloc, calls one job, reads the result through the
// accessors and frees it.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bmp/BmpReader.h"
#include "bmp/BmpWriter.h"
#include "export/BrightenFile.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "jobs/HeaderJson.h"
#include "jobs/HeaderReport.h"
#include "jobs/RefusalReason.h"
#include "utilities/ScaleImage.h"

namespace {

using quindle::LoadStatus;

// How a job ended, as JavaScript sees it.
enum Status : std::int32_t {
  kDone = 0,
  kRefused = 1,    // the input is not a file the reader accepts
  kCannotDo = 2,   // the input is accepted but the job cannot finish
};

struct WebResult {
  Status status = kDone;
  std::vector<std::uint8_t> bytes;
  std::string message;   // why not, when the status is not kDone
  std::string warnings;  // one per line
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Collects the written file in a vector sized for it up front: the output of
// a job is about as long as its input, and growing a vector of tens of
// megabytes step by step would copy it again and again.
class VectorSink final : public quindle::ByteSink {
 public:
  explicit VectorSink(std::size_t expected) { bytes_.reserve(expected); }
  bool Write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + size);
    return true;
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::span<const std::uint8_t> Input(const std::uint8_t* data, std::size_t size) {
  return {data, data == nullptr ? 0 : size};
}

quindle::HeaderReport Inspect(std::span<const std::uint8_t> input) {
  const std::size_t first = std::min(input.size(), quindle::kInspectedBytes);
  return quindle::InspectBytes({input.begin(), input.begin() + static_cast<std::ptrdiff_t>(first)});
}

// Why a load failed, in the tool's words; running out of memory is no fault
// of the file.
WebResult* Refusal(std::span<const std::uint8_t> input, LoadStatus status, const char* name) {
  auto result = std::make_unique<WebResult>();
  result->status = status == LoadStatus::OutOfMemory ? kCannotDo : kRefused;
  result->message = quindle::LoadFailureReason(Inspect(input), status, name);
  return result.release();
}

WebResult* CannotDo(std::string message) {
  auto result = std::make_unique<WebResult>();
  result->status = kCannotDo;
  result->message = std::move(message);
  return result.release();
}

// A file cut short still loads, its missing rows white; say so.
std::string CutShortWarning(std::span<const std::uint8_t> input) {
  const quindle::HeaderReport report = Inspect(input);
  const quindle::InfoHeader& info = report.info;
  const std::uint64_t stride =
      (static_cast<std::uint64_t>(info.biWidth) * info.biBitCount + 31) / 32 * 4;
  const std::uint64_t needed = report.file.bfOffBits + stride * static_cast<std::uint64_t>(info.biHeight);
  if (input.size() >= needed) return {};
  return "the file ends before its last pixel row (" + std::to_string(input.size()) + " of " +
         std::to_string(needed) + " bytes); the missing pixels are white";
}

}  // namespace

extern "C" {

// Brightness as `quindle-bmp brightness` applies it; the bytes are the file it
// writes. `name` is the file's name, used in messages.
[[gnu::used]] WebResult* QuindleWebBrighten(const std::uint8_t* data, std::size_t size,
                                            const char* name, std::int32_t red,
                                            std::int32_t green, std::int32_t blue) {
  const std::span<const std::uint8_t> input = Input(data, size);
  quindle::MemorySource source(input);
  quindle::BrightnessOutcome outcome;
  auto result = std::make_unique<WebResult>();
  try {
    VectorSink sink(input.size());
    outcome = quindle::BrightenStream(source, sink, red, green, blue);
    result->bytes = sink.Take();
  } catch (const std::bad_alloc&) {
    outcome.load = LoadStatus::OutOfMemory;
  }
  if (outcome.load != LoadStatus::Loaded) return Refusal(input, outcome.load, name);
  result->warnings = CutShortWarning(input);
  return result.release();
}

// The header report as `quindle-bmp info --json` prints it for one file.
[[gnu::used]] WebResult* QuindleWebInfo(const std::uint8_t* data, std::size_t size,
                                        const char* name) {
  const std::string json = quindle::HeaderJson(name, Inspect(Input(data, size)));
  auto result = std::make_unique<WebResult>();
  result->bytes.assign(json.begin(), json.end());
  return result.release();
}

// Rescaling as `quindle-bmp scale` does it: mode 'P' (percent), 'W' (width),
// 'H' (height) or 'F' (fit into a square), with its size.
[[gnu::used]] WebResult* QuindleWebScale(const std::uint8_t* data, std::size_t size,
                                         const char* name, std::int32_t mode,
                                         std::int32_t newSize) {
  if (mode != 'P' && mode != 'W' && mode != 'H' && mode != 'F') return CannotDo("no such way to scale");
  if (newSize < 1) return CannotDo("the new size must be at least 1");
  const std::span<const std::uint8_t> input = Input(data, size);
  quindle::BitmapImage image;
  quindle::MemorySource source(input);
  LoadStatus status = LoadStatus::OutOfMemory;
  try {
    status = quindle::LoadFromSource(image, source);
  } catch (const std::bad_alloc&) {
  }
  if (status != LoadStatus::Loaded) return Refusal(input, status, name);
  auto result = std::make_unique<WebResult>();
  try {
    if (!quindle::ScaleImage(image, static_cast<char>(mode), newSize)) {
      return CannotDo("the new size would exceed the limit of 268435456 pixels");
    }
    VectorSink sink(54 + (static_cast<std::size_t>(image.Width()) * 3 + 3) / 4 * 4 *
                           static_cast<std::size_t>(image.Height()));
    quindle::SaveToSink(image, sink);
    result->bytes = sink.Take();
  } catch (const std::bad_alloc&) {
    return CannotDo("not enough memory for the new size");
  }
  result->warnings = CutShortWarning(input);
  result->width = image.Width();
  result->height = image.Height();
  return result.release();
}

// The pixels as the reader loads them, for display: rows top to bottom, four
// bytes red, green, blue, 255 per pixel.
[[gnu::used]] WebResult* QuindleWebDecode(const std::uint8_t* data, std::size_t size,
                                          const char* name) {
  const std::span<const std::uint8_t> input = Input(data, size);
  quindle::BitmapImage image;
  quindle::MemorySource source(input);
  LoadStatus status = LoadStatus::OutOfMemory;
  auto result = std::make_unique<WebResult>();
  try {
    status = quindle::LoadFromSource(image, source);
    if (status == LoadStatus::Loaded) {
      const auto width = static_cast<std::size_t>(image.Width());
      const auto height = static_cast<std::size_t>(image.Height());
      result->bytes.resize(width * height * 4);
      // The grid is column-major. Bands of columns are read side by side, so
      // the rows are written in runs and each column read in order.
      constexpr std::size_t kBand = 64;
      const std::span<const quindle::ColorQuad> grid = image.Pixels();
      for (std::size_t first = 0; first < width; first += kBand) {
        const std::size_t last = std::min(width, first + kBand);
        for (std::size_t y = 0; y < height; ++y) {
          std::uint8_t* out = result->bytes.data() + 4 * (y * width + first);
          for (std::size_t x = first; x < last; ++x, out += 4) {
            const quindle::ColorQuad pixel = grid[x * height + y];
            out[0] = pixel.red;
            out[1] = pixel.green;
            out[2] = pixel.blue;
            out[3] = 255;
          }
        }
      }
    }
  } catch (const std::bad_alloc&) {
    status = LoadStatus::OutOfMemory;
  }
  if (status != LoadStatus::Loaded) return Refusal(input, status, name);
  result->warnings = CutShortWarning(input);
  result->width = image.Width();
  result->height = image.Height();
  return result.release();
}

[[gnu::used]] std::int32_t QuindleWebStatus(const WebResult* result) { return result->status; }
[[gnu::used]] const std::uint8_t* QuindleWebBytes(const WebResult* result) {
  return result->bytes.data();
}
[[gnu::used]] std::size_t QuindleWebSize(const WebResult* result) { return result->bytes.size(); }
[[gnu::used]] const char* QuindleWebMessage(const WebResult* result) {
  return result->message.c_str();
}
[[gnu::used]] const char* QuindleWebWarnings(const WebResult* result) {
  return result->warnings.c_str();
}
[[gnu::used]] std::int32_t QuindleWebWidth(const WebResult* result) { return result->width; }
[[gnu::used]] std::int32_t QuindleWebHeight(const WebResult* result) { return result->height; }
[[gnu::used]] void QuindleWebFree(WebResult* result) { std::unique_ptr<WebResult> owned(result); }

}  // extern "C"
