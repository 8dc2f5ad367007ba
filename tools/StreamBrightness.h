#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "jobs/BrightnessJob.h"

namespace quindle::tool {

// Brightness from a stream positioned at the start of a BMP file: the input is
// read once from front to back, so it may be a pipe. `maxOutputBytes` as for
// BrightenStreamJob.
//
// Into another stream, written in order (a pipe too), flushed at the end:
BrightnessJobOutcome BrightenStream(std::FILE* input, std::FILE* output, std::int32_t redPercent,
                                 std::int32_t greenPercent, std::int32_t bluePercent,
                                 std::uint64_t maxOutputBytes);
// Into a file, which is replaced only once completely written; `beforeCommit`
// as for BrightenFileJob:
BrightnessJobOutcome BrightenStreamIntoFile(std::FILE* input, const char* outputPath,
                                         std::int32_t redPercent, std::int32_t greenPercent,
                                         std::int32_t bluePercent,
                                         const std::function<void()>& beforeCommit,
                                         std::uint64_t maxOutputBytes);

}  // namespace quindle::tool
