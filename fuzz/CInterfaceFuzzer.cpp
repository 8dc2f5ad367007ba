// The C interface library through its memory and callback doors: every input
// kind, read in pieces of any size, with read and write failures injected,
// must give the library's own streamed bytes or a clean failure, and never
// leak, crash or write past a buffer.
#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "jobs/BrightnessJob.h"
#include "jobs/HeaderReport.h"
#include "quindle-bmp.h"

namespace {

using quindle::fuzz::Check;

// State for the read callback: piece caps each read, and failAt is the byte position from which
// reads fail; SIZE_MAX means never.
struct Reading {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position = 0;
  std::size_t piece;
  std::size_t failAt;
};

std::ptrdiff_t Read(void* context, void* buffer, std::size_t size) {
  auto& reading = *static_cast<Reading*>(context);
  // Once the position reaches failAt, this and every later call return -EIO.
  if (reading.position >= reading.failAt) return -EIO;
  // The smallest of the request, the piece, the bytes left and the bytes before the fault: a
  // request of 4096 with piece 7 and 100 bytes left returns 7; at the end of the data it returns
  // 0.
  const std::size_t count = std::min({size, reading.piece, reading.size - reading.position,
                                      reading.failAt - reading.position});
  std::memcpy(buffer, reading.data + reading.position, count);
  reading.position += count;
  return static_cast<std::ptrdiff_t>(count);
}

struct Writing {
  std::vector<std::uint8_t> bytes;
  std::size_t failAt;
};

// A write that would take the total past failAt returns ENOSPC and appends nothing of that chunk,
// so the bytes kept stop at a chunk boundary.
int Write(void* context, const void* data, std::size_t size) {
  auto& writing = *static_cast<Writing*>(context);
  if (writing.bytes.size() + size > writing.failAt) return ENOSPC;
  const auto* begin = static_cast<const std::uint8_t*>(data);
  writing.bytes.insert(writing.bytes.end(), begin, begin + size);
  return 0;
}

// Owns one result object for the call; copying is deleted so the handle is freed exactly once.
struct Result {
  quindle_bmp_result* handle = quindle_bmp_result_new();
  Result() { Check(handle != nullptr, "no result object"); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result() { quindle_bmp_result_free(handle); }
};

// Whether a rescale would make a large grid, which is slow and covered by the
// ordinary tests; sides as the file declares them.
bool ScalesLarge(const std::uint8_t* data, std::size_t size, quindle_bmp_scale_mode mode,
                 std::int64_t side) {
  // Too short to hold the width and height at offsets 18 and 22, so not counted as large.
  if (size < 26) return false;
  const auto side32 = [data](std::size_t offset) {
    const auto value = static_cast<std::int32_t>(quindle::LoadLittleEndian32(data + offset));
    // The absolute value, at least 1, so top-down negative heights and zero sides still give
    // positive sizes and the divisions below never divide by zero.
    return std::max<std::int64_t>(1, std::abs(std::int64_t{value}));
  };
  const std::int64_t width = side32(18);
  const std::int64_t height = side32(22);
  std::int64_t pixels = side * side;
  // By percentage: a 200 × 100 image at 300 % gives 20000 × 90000 / 10000 = 180000 pixels, under
  // the limit.
  if (mode == QUINDLE_BMP_SCALE_PERCENT) pixels = width * height * side * side / 10000;
  // The side is the new width; the height follows the aspect ratio, with one extra row for the
  // truncated division.
  if (mode == QUINDLE_BMP_SCALE_WIDTH) pixels = side * (height * side / width + 1);
  if (mode == QUINDLE_BMP_SCALE_HEIGHT) pixels = side * (width * side / height + 1);
  // The limit is 262144 pixels.
  return pixels > (std::int64_t{1} << 18);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quindle;
  fuzz::InputReader input(data, size);
  const std::int32_t red = input.I32();
  const std::int32_t green = input.I32();
  const std::int32_t blue = input.I32();
  const std::uint32_t control = input.U32();
  const std::uint32_t faults = input.U32();
  if (!fuzz::DeclaresFewPixels(input.Data(), input.Size())) return -1;
  const std::uint8_t* bmp = input.Data();
  const std::size_t bmpSize = input.Size();

  // The job is control modulo 3, which also depends on the bits read below, so the job and those
  // options are not independent.
  const unsigned job = control % 3;                     // brighten, scale, info
  const bool fromCallback = (control >> 2) & 1;
  const bool toCallback = (control >> 3) & 1;
  // Eight bits give read pieces of 1 to 256 bytes; the bits from 14 up give a scale size of 1 to
  // 300.
  const std::size_t piece = ((control >> 4) & 0xff) + 1;
  const auto mode = static_cast<quindle_bmp_scale_mode>((control >> 12) & 3);
  const auto scaleSize = static_cast<std::int32_t>((control >> 14) % 300 + 1);
  const bool readFault = (faults & 1) != 0;
  const bool writeFault = (faults & 2) != 0;
  // Read and write faults share this one position, so when both are on they trigger at the same
  // byte count.
  const std::size_t faultAt = faults >> 2;
  if (job == 1 && ScalesLarge(bmp, bmpSize, mode, scaleSize)) return -1;

  Reading reading{bmp, bmpSize, 0, piece, readFault ? faultAt : SIZE_MAX};
  quindle_bmp_input in{};
  if (fromCallback) {
    in.kind = QUINDLE_BMP_INPUT_CALLBACK;
    in.read = Read;
    in.context = &reading;
  } else {
    in.kind = QUINDLE_BMP_INPUT_MEMORY;
    in.data = bmp;
    in.size = bmpSize;
  }
  unsigned char* memory = nullptr;
  std::size_t memorySize = 0;
  Writing writing{{}, writeFault ? faultAt : SIZE_MAX};
  quindle_bmp_output out{};
  if (toCallback) {
    out.kind = QUINDLE_BMP_OUTPUT_CALLBACK;
    out.write = Write;
    out.context = &writing;
  } else {
    out.kind = QUINDLE_BMP_OUTPUT_MEMORY;
    out.data = &memory;
    out.size = &memorySize;
  }

  Result result;
  // The info job writes no output; it must always produce a report, and may fail only through an
  // injected read fault.
  if (job == 2) {
    const quindle_bmp_error error = quindle_bmp_info(&in, result.handle);
    const quindle_bmp_header_info* info = quindle_bmp_result_info(result.handle);
    Check(info != nullptr && info->json != nullptr && info->reason != nullptr, "no report");
    Check(error == QUINDLE_BMP_OK || (error == QUINDLE_BMP_ERROR_READ && readFault),
          "info failed without a read fault");
    // Info must stop reading after the headers and colour area, at most kInspectedBytes.
    Check(reading.position <= quindle::kInspectedBytes, "info read beyond the headers and colour area");
    return 0;
  }

  const quindle_bmp_error error =
      job == 0 ? quindle_bmp_brighten(&in, &out, red, green, blue, result.handle)
               : quindle_bmp_scale(&in, &out, mode, scaleSize, result.handle);
  Check(quindle_bmp_result_error(result.handle) == error, "the result disagrees with the code");
  // The message is empty exactly when the call succeeded.
  Check((error == QUINDLE_BMP_OK) == (*quindle_bmp_result_message(result.handle) == '\0'),
        "a message on success or none on failure");
  // Copied out before the memory is freed below.
  const std::vector<std::uint8_t> produced =
      toCallback ? writing.bytes : std::vector<std::uint8_t>(memory, memory + memorySize);
  quindle_bmp_free(memory);
  if (error != QUINDLE_BMP_OK) {
    // On failure the memory pointer must still be null when output went to memory.
    Check(memory == nullptr || toCallback, "a failed call handed out memory");
    Check(error != QUINDLE_BMP_ERROR_READ || readFault, "a read error without a read fault");
    Check(error != QUINDLE_BMP_ERROR_WRITE || writeFault, "a write error without a write fault");
    // Every argument built here is one the library should accept, so an argument error is itself a
    // broken invariant.
    Check(error != QUINDLE_BMP_ERROR_ARGUMENT, "valid arguments refused");
  }
  // Only the brighten job without injected faults is compared against the reference below.
  if (job != 0 || readFault || writeFault) return 0;

  // Without faults, the bytes are those of the job the tool runs.
  MemorySource source({bmp, bmpSize});
  MemorySink reference;
  // The streamed job the tool runs, fed the same bytes, gives the reference result and bytes.
  const BrightnessJobOutcome outcome = BrightenStreamJob(source, reference, red, green, blue);
  Check(outcome.Succeeded() == (error == QUINDLE_BMP_OK), "the door and the job disagree");
  if (error == QUINDLE_BMP_OK) Check(produced == reference.Bytes(), "the door's bytes differ");
  return 0;
}
