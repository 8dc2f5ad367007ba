#pragma once

#include <cstdint>
#include <functional>
#include <system_error>

#include "bmp/BmpReader.h"
#include "bmp/RowsReport.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"

namespace quindle {

// How one brightness job ended.
struct BrightnessOutcome {
  LoadStatus load = LoadStatus::CannotOpen;
  std::error_code openError;  // why the input could not be opened or read
  std::error_code saveError;  // why the output could not be written
  RowsReport rows;            // what the input held, once its rows were read
  bool Succeeded() const { return load == LoadStatus::Loaded && !saveError; }
};

// The whole job behind the exported function: read the input, scale every
// pixel's red, green and blue by its percentage once, and write the result at
// the same depth, row by row without holding the image.
// Nothing is written unless the input's headers are accepted, and the output
// is replaced only when the input was read without error and the output
// completely written. `beforeCommit`, when given, is called just before the
// output takes its place (a tool holds its end there until the output is in
// place).
BrightnessOutcome BrightenFile(const char* inputPath, const char* outputPath,
                               std::int32_t redPercent, std::int32_t greenPercent,
                               std::int32_t bluePercent,
                               const std::function<void()>& beforeCommit = {});

// The same job from a source (standard input, a pipe) into a file that
// replaces outputPath. `inputRead`, when given, is called once the whole
// input is read and before the output takes its place.
BrightnessOutcome BrightenIntoFile(ByteSource& input, const char* outputPath,
                                   std::int32_t redPercent, std::int32_t greenPercent,
                                   std::int32_t bluePercent,
                                   const std::function<void()>& inputRead = {});

// The same job from a source to a sink (standard input and output, memory).
// Bytes may have reached the sink when it fails.
BrightnessOutcome BrightenStream(ByteSource& input, ByteSink& output, std::int32_t redPercent,
                                 std::int32_t greenPercent, std::int32_t bluePercent);

}  // namespace quindle
