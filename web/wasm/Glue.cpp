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
#include "jobs/BrightnessJob.h"
#include "jobs/DecodeJob.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "jobs/InfoText.h"
#include "jobs/HeaderReport.h"
#include "jobs/RefusalReason.h"
#include "jobs/RowsWarning.h"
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

// Why a read failed, in the tool's words; running out of memory is no fault
// of the file. `form` is the reading mode's verdict when Load refused.
WebResult* Refusal(std::span<const std::uint8_t> input, LoadStatus status, quindle::FormStatus form,
                   const char* name) {
  auto result = std::make_unique<WebResult>();
  result->status = status == LoadStatus::OutOfMemory ? kCannotDo : kRefused;
  result->message = quindle::ReadFailureReason(Inspect(input), status, form, name);
  return result.release();
}

WebResult* CannotDo(std::string message) {
  auto result = std::make_unique<WebResult>();
  result->status = kCannotDo;
  result->message = std::move(message);
  return result.release();
}

// A decoded file cut short: its missing rows are white; say so as the tool does.
std::string CutShortWarning(const quindle::DecodeJobOutcome& outcome,
                            const quindle::BitmapImage& image) {
  quindle::RowsReport rows;
  rows.rowsDeclared = image.Height();
  rows.rowsPresent = outcome.keptForm ? outcome.rowsPresent : image.Height();
  rows.dataEndsEarly = outcome.keptForm && outcome.cutShort;
  return quindle::RowsWarning(rows);
}

// Decodes every form the tool reads.
quindle::DecodeJobOutcome Decode(std::span<const std::uint8_t> input, quindle::BitmapImage& image) {
  quindle::MemorySource source(input);
  quindle::DecodeJobOutcome outcome;
  try {
    outcome = quindle::DecodeJob(source, image);
  } catch (const std::bad_alloc&) {
    outcome.load = LoadStatus::OutOfMemory;
  }
  return outcome;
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
  quindle::BrightnessJobOutcome outcome;
  auto result = std::make_unique<WebResult>();
  try {
    VectorSink sink(input.size());
    outcome = quindle::BrightenStreamJob(source, sink, red, green, blue);
    result->bytes = sink.Take();
  } catch (const std::bad_alloc&) {
    outcome.load = LoadStatus::OutOfMemory;
  }
  if (!outcome.Read() || outcome.openError) return Refusal(input, outcome.load, outcome.form, name);
  if (outcome.saveError) return CannotDo("not enough memory");
  result->warnings = quindle::RowsWarning(outcome.rows, outcome.keptForm);
  return result.release();
}

// The header report as `quindle-bmp info --json` prints it for one file.
[[gnu::used]] WebResult* QuindleWebInfo(const std::uint8_t* data, std::size_t size,
                                        const char* name) {
  const std::string json = quindle::ReportJson(name, Inspect(Input(data, size)));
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
  const quindle::DecodeJobOutcome decoded = Decode(input, image);
  if (!decoded.Read() || decoded.openError) {
    return Refusal(input, decoded.load, decoded.status, name);
  }
  const std::string warning = CutShortWarning(decoded, image);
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
  result->warnings = warning;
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
  const quindle::DecodeJobOutcome decoded = Decode(input, image);
  const bool read = decoded.Read() && !decoded.openError;
  auto result = std::make_unique<WebResult>();
  try {
    if (read) {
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
    return CannotDo("not enough memory to show the image");
  }
  if (!read) return Refusal(input, decoded.load, decoded.status, name);
  result->warnings = CutShortWarning(decoded, image);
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
