// The C interface: arguments checked, no exception crosses it, and every
// detail of a call lands in the caller's result object.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include "api/Jobs.h"
#include "api/ResultObject.h"
#include "jobs/BalanceChoice.h"
#include "quindle-bmp.h"

namespace {

using quindle::api::JobReport;

// Only the error code and message are set; the rest keeps JobReport's defaults. The lambdas in the
// calls below return this, so a refused argument is filed in the result like any other outcome.
JobReport ArgumentError(const char* what) {
  JobReport job;
  job.error = QUINDLE_BMP_ERROR_ARGUMENT;
  job.message = what;
  return job;
}

// An enumeration's value as the integer the caller stored: a C caller may
// store any int, and loading one outside the enumeration as the enumeration
// is undefined in C++.
template <typename Enum>
int ValueOf(const Enum& stored) {
  // memcpy copies exactly an int's bytes, so the enumeration must be exactly that size for the
  // copy neither to overrun nor to leave bytes unread.
  static_assert(sizeof(Enum) == sizeof(int));
  int value = 0;
  std::memcpy(&value, &stored, sizeof value);
  return value;
}

// Empty when the input can be read from.
const char* InputProblem(const quindle_bmp_input* input) {
  // Returns nullptr when the input is usable. A null pointer is checked first, then the fields
  // that the stored kind needs.
  if (input == nullptr) return "no input given";
  switch (ValueOf(input->kind)) {
    case QUINDLE_BMP_INPUT_PATH:
      return input->path == nullptr ? "the input path is null" : nullptr;
    case QUINDLE_BMP_INPUT_MEMORY:
      // A null data pointer is accepted with size 0, as an empty input: data null with size 0
      // passes, while data null with size 5 is refused.
      return input->data == nullptr && input->size > 0 ? "the input data is null" : nullptr;
    case QUINDLE_BMP_INPUT_CALLBACK:
      return input->read == nullptr ? "the input read callback is null" : nullptr;
  }
  // The switch has no default, so any kind value outside the three cases ends here.
  return "unknown input kind";
}

// Same pattern as InputProblem. A memory output needs both pointers, since the buffer and its
// length are both handed back through them.
const char* OutputProblem(const quindle_bmp_output* output) {
  if (output == nullptr) return "no output given";
  switch (ValueOf(output->kind)) {
    case QUINDLE_BMP_OUTPUT_PATH:
      return output->path == nullptr ? "the output path is null" : nullptr;
    case QUINDLE_BMP_OUTPUT_MEMORY:
      return output->data == nullptr || output->size == nullptr
                 ? "the output data or size pointer is null"
                 : nullptr;
    case QUINDLE_BMP_OUTPUT_CALLBACK:
      return output->write == nullptr ? "the output write callback is null" : nullptr;
  }
  return "unknown output kind";
}

// The output limit of calls made with `result`.
std::uint64_t MaxOutputBytes(const quindle_bmp_result* result) {
  // Without a result object the default limit applies; otherwise the value
  // quindle_bmp_result_set_max_output_bytes last stored, or the default from construction.
  return result == nullptr ? QUINDLE_BMP_DEFAULT_MAX_OUTPUT_BYTES : result->maxOutputBytes;
}

// Runs a job and files its report; memory running out anywhere is a result,
// and no exception leaves the library.
template <typename Job>
quindle_bmp_error Run(quindle_bmp_result* result, const Job& job) {
  // Stays default-constructed unless the job returns.
  JobReport report;
  try {
    report = job();
  } catch (const std::bad_alloc&) {
    // Cleared so the filed report holds only the memory error and its message.
    report = {};
    report.error = QUINDLE_BMP_ERROR_NO_MEMORY;
    report.message = "not enough memory";
  } catch (const std::length_error&) {
    // A size beyond what a container can hold: memory, in the caller's terms.
    report = {};
    report.error = QUINDLE_BMP_ERROR_NO_MEMORY;
    report.message = "not enough memory";
  }
  // Copied before the report is moved into the result, since the moved-from report is not read
  // again.
  const quindle_bmp_error error = report.error;
  // With a null result the report is dropped, and only the error code reaches the caller.
  if (result != nullptr) {
    // If filing the report throws std::bad_alloc, the call still returns, with the memory error
    // instead of the job's code.
    try {
      result->report = std::move(report);
    } catch (const std::bad_alloc&) {
      return QUINDLE_BMP_ERROR_NO_MEMORY;
    }
  }
  return error;
}

}  // namespace

extern "C" {

const char* quindle_bmp_version(void) { return QUINDLE_BMP_VERSION; }

// ValueOf lets an int outside the enumeration reach "unknown error" instead of being loaded as the
// enumeration.
const char* quindle_bmp_error_text(quindle_bmp_error error) {
  switch (ValueOf(error)) {
    case QUINDLE_BMP_OK:
      return "success";
    case QUINDLE_BMP_ERROR_ARGUMENT:
      return "invalid argument";
    case QUINDLE_BMP_ERROR_NOT_BMP:
      return "not a BMP file";
    case QUINDLE_BMP_ERROR_UNSUPPORTED:
      return "a kind of BMP file that is not supported";
    case QUINDLE_BMP_ERROR_TOO_LARGE:
      return "the image exceeds the limit of 268435456 pixels";
    case QUINDLE_BMP_ERROR_NO_MEMORY:
      return "not enough memory";
    case QUINDLE_BMP_ERROR_READ:
      return "cannot read the input";
    case QUINDLE_BMP_ERROR_WRITE:
      return "cannot write the output";
  }
  return "unknown error";
}

// Buffers the library hands out come from the C heap (MallocSink grows them with realloc), so
// freeing them here keeps allocation and release in one allocator.
void quindle_bmp_free(void* data) { std::free(data); }

quindle_bmp_result* quindle_bmp_result_new(void) {
  // Nothrow new returns null on failure, so no exception leaves through the C interface.
  return new (std::nothrow) quindle_bmp_result;
}

void quindle_bmp_result_free(quindle_bmp_result* result) {
  // The unique_ptr deletes the result when it goes out of scope; deleting null does nothing, so a
  // null handle is accepted.
  std::unique_ptr<quindle_bmp_result> owned(result);
}

void quindle_bmp_result_set_max_output_bytes(quindle_bmp_result* result,
                                             uint64_t max_output_bytes) {
  if (result != nullptr) result->maxOutputBytes = max_output_bytes;
}

quindle_bmp_error quindle_bmp_result_error(const quindle_bmp_result* result) {
  // A null handle is reported as an argument error.
  return result == nullptr ? QUINDLE_BMP_ERROR_ARGUMENT : result->report.error;
}

const char* quindle_bmp_result_message(const quindle_bmp_result* result) {
  // The pointer refers to the result's own string, so it stays valid only until the next call that
  // files a report in this result, or until the result is freed.
  return result == nullptr ? "" : result->report.message.c_str();
}

int quindle_bmp_result_errno(const quindle_bmp_result* result) {
  return result == nullptr ? 0 : result->report.systemError;
}

size_t quindle_bmp_result_warning_count(const quindle_bmp_result* result) {
  return result == nullptr ? 0 : result->report.warnings.size();
}

const char* quindle_bmp_result_warning(const quindle_bmp_result* result, size_t index) {
  // An index at or past the count gives null, as does a null result.
  if (result == nullptr || index >= result->report.warnings.size()) return nullptr;
  return result->report.warnings[index].c_str();
}

const quindle_bmp_header_info* quindle_bmp_result_info(const quindle_bmp_result* result) {
  // hasHeader is cleared at the start of every call given this result and set only by
  // quindle_bmp_info, so a header from an earlier call never shows after a later one.
  return result != nullptr && result->hasHeader ? &result->header.Info() : nullptr;
}

quindle_bmp_error quindle_bmp_brighten(const quindle_bmp_input* input,
                                       const quindle_bmp_output* output, int32_t red_percent,
                                       int32_t green_percent, int32_t blue_percent,
                                       quindle_bmp_result* result) {
  if (result != nullptr) result->hasHeader = false;
  return Run(result, [&] {
    // Input is checked before output, and the first problem found becomes the message.
    if (const char* problem = InputProblem(input)) return ArgumentError(problem);
    if (const char* problem = OutputProblem(output)) return ArgumentError(problem);
    return quindle::api::BrightenJob(*input, *output, red_percent, green_percent, blue_percent,
                                     MaxOutputBytes(result));
  });
}

quindle_bmp_error quindle_bmp_scale(const quindle_bmp_input* input,
                                    const quindle_bmp_output* output,
                                    quindle_bmp_scale_mode mode, int32_t size,
                                    quindle_bmp_result* result) {
  if (result != nullptr) result->hasHeader = false;
  return Run(result, [&] {
    if (const char* problem = InputProblem(input)) return ArgumentError(problem);
    if (const char* problem = OutputProblem(output)) return ArgumentError(problem);
    // The size is checked before the mode, so a bad size with an unknown mode reports the size.
    if (size < 1) return ArgumentError("the size must be at least 1");
    // Maps the C enumeration to the letter ScaleJob takes: percent 'P' (the start value), width
    // 'W', height 'H', fit 'F'.
    char letter = 'P';
    switch (ValueOf(mode)) {
      case QUINDLE_BMP_SCALE_PERCENT:
        break;
      case QUINDLE_BMP_SCALE_WIDTH:
        letter = 'W';
        break;
      case QUINDLE_BMP_SCALE_HEIGHT:
        letter = 'H';
        break;
      case QUINDLE_BMP_SCALE_FIT:
        letter = 'F';
        break;
      default:
        return ArgumentError("unknown scale mode");
    }
    return quindle::api::ScaleJob(*input, *output, letter, size, MaxOutputBytes(result));
  });
}

quindle_bmp_error quindle_bmp_info(const quindle_bmp_input* input, quindle_bmp_result* result) {
  // The header has nowhere to go without a result, so nothing runs and only the code is returned.
  if (result == nullptr) return QUINDLE_BMP_ERROR_ARGUMENT;
  result->hasHeader = false;
  return Run(result, [&] {
    if (const char* problem = InputProblem(input)) return ArgumentError(problem);
    JobReport job = quindle::api::InfoJob(*input, result->header);
    // Reached only when InfoJob returns; if it throws, Run files the memory error and hasHeader
    // stays false.
    result->hasHeader = true;
    return job;
  });
}

quindle_bmp_error quindle_bmp_measure(const quindle_bmp_input* input, double white_percentile,
                                      int32_t point_x, int32_t point_y,
                                      quindle_bmp_statistics* statistics,
                                      quindle_bmp_result* result) {
  if (result != nullptr) result->hasHeader = false;
  return Run(result, [&] {
    if (const char* problem = InputProblem(input)) return ArgumentError(problem);
    if (statistics == nullptr) return ArgumentError("no statistics to fill given");
    // A value of 0 selects the library default, so 0 is never checked against the range below.
    if (white_percentile == 0) white_percentile = quindle::kDefaultWhitePercentile;
    // Written this way round, NaN is refused too.
    if (!(white_percentile > 0 && white_percentile <= 100)) {
      return ArgumentError("the white percentile must lie above 0 and at most 100");
    }
    return quindle::api::MeasureJob(*input, white_percentile, point_x, point_y, *statistics);
  });
}

void quindle_bmp_neutral_percentages(uint8_t red, uint8_t green, uint8_t blue,
                                     int32_t percentages[3]) {
  // A null array is ignored and nothing is written.
  if (percentages == nullptr) return;
  const quindle::ChannelPercentages chosen =
      quindle::NeutralPercentages(quindle::MakeColor(red, green, blue));
  // Written in red, green, blue order, the same order as quindle_bmp_brighten's percentages.
  percentages[0] = chosen.red;
  percentages[1] = chosen.green;
  percentages[2] = chosen.blue;
}

}  // extern "C"
