/*
 * Adapts C streams to the brightness jobs: the input FILE becomes a FileSource, and the output
 * becomes either a FileSink or a path that the job itself replaces. Only the stream-to-stream path
 * flushes, because the job does not flush a FileSink itself.
 */
#include "StreamBrightness.h"

#include <cerrno>

#include "files/ByteSink.h"
#include "files/ByteSource.h"

namespace quindle::tool {

BrightnessJobOutcome BrightenStream(std::FILE* input, std::FILE* output, std::int32_t redPercent,
                                 std::int32_t greenPercent, std::int32_t bluePercent,
                                 std::uint64_t maxOutputBytes) {
  FileSource source(input);
  FileSink sink(output);
  BrightnessJobOutcome outcome =
      BrightenStreamJob(source, sink, redPercent, greenPercent, bluePercent, maxOutputBytes);
  // errno is cleared first so that a failed flush reports its own cause, or EIO when it leaves
  // none.
  errno = 0;
  // The flush happens only after success, so an earlier failure is not replaced by a flush error.
  if (outcome.Succeeded() && std::fflush(output) != 0) {
    outcome.saveError = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
  }
  return outcome;
}

BrightnessJobOutcome BrightenStreamIntoFile(std::FILE* input, const char* outputPath,
                                         std::int32_t redPercent, std::int32_t greenPercent,
                                         std::int32_t bluePercent,
                                         const std::function<void()>& beforeCommit,
                                         std::uint64_t maxOutputBytes) {
  FileSource source(input);
  // This path does no flush of its own, since the job writes the output file.
  return BrightenIntoFileJob(source, outputPath, redPercent, greenPercent, bluePercent,
                             beforeCommit, maxOutputBytes);
}

}  // namespace quindle::tool
