#pragma once

#include <cstdint>
#include <functional>
#include <system_error>

#include "bmp/BmpForm.h"
#include "bmp/BmpReader.h"
#include "bmp/RowsReport.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"

namespace quindle {

// How one brightness job of the tool and the doors ended.
struct BrightnessJobOutcome {
  LoadStatus load = LoadStatus::CannotOpen;  // Load's verdict on the headers
  FormStatus form = FormStatus::ReadError;   // the reading mode's, when that reader refuses
  bool keptForm = false;                     // copied in the file's own form
  std::error_code openError;                 // why the input could not be opened or read
  std::error_code saveError;                 // why the output could not be written
  // What the input held of its rows; a file in its own form whose pixel data
  // ends early stays cut short.
  RowsReport rows;

  bool Read() const { return load == LoadStatus::Loaded || form == FormStatus::Read; }
  bool Succeeded() const { return Read() && !openError && !saveError; }
};

// The brightness job of the tool and the doors. A file Load
// accepts gives exactly the exported function's bytes; any other file the
// reading mode reads keeps its own form, with only its pixel values mapped.
// Both stream in file order in a fixed memory budget.
//
// From file to file; the output is replaced only once completely written.
// `beforeCommit`, when given, is called just before the output takes its
// place (a tool holds its end there until the output is in place).
BrightnessJobOutcome BrightenFileJob(const char* inputPath, const char* outputPath,
                                     std::int32_t redPercent, std::int32_t greenPercent,
                                     std::int32_t bluePercent,
                                     const std::function<void()>& beforeCommit = {});
// From a source (a pipe) into a file; `inputRead`, when given, is called once
// the whole input is read and before the output takes its place.
BrightnessJobOutcome BrightenIntoFileJob(ByteSource& input, const char* outputPath,
                                         std::int32_t redPercent, std::int32_t greenPercent,
                                         std::int32_t bluePercent,
                                         const std::function<void()>& inputRead = {});
// From a source to a sink; bytes may have reached the sink when it fails.
BrightnessJobOutcome BrightenStreamJob(ByteSource& input, ByteSink& output,
                                       std::int32_t redPercent, std::int32_t greenPercent,
                                       std::int32_t bluePercent);

}  // namespace quindle
