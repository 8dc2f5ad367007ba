#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <system_error>

#include "bmp/BmpForm.h"
#include "bmp/BmpReader.h"
#include "bmp/RowsReport.h"
#include "files/ByteSink.h"
#include "files/ByteSource.h"
#include "jobs/OutputLimit.h"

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
  // Set when the output limit refused the file; nothing was written.
  std::optional<LargeOutput> tooLarge;

  bool Read() const { return load == LoadStatus::Loaded || form == FormStatus::Read; }
  bool Succeeded() const { return Read() && !openError && !saveError && !tooLarge; }
};

// The brightness job of the tool and the doors. A file Load
// accepts gives exactly the exported function's bytes; any other file the
// reading mode reads keeps its own form, with only its pixel values mapped.
// Both stream in file order in a fixed memory budget. A file in the module's
// form whose output `maxOutputBytes` refuses (see OutputLimit.h) is not
// written: `tooLarge` says why. A file kept in its own form never grows.
//
// From file to file; the output is replaced only once completely written.
// `beforeCommit`, when given, is called just before the output takes its
// place (a tool holds its end there until the output is in place).
BrightnessJobOutcome BrightenFileJob(const char* inputPath, const char* outputPath,
                                     std::int32_t redPercent, std::int32_t greenPercent,
                                     std::int32_t bluePercent,
                                     const std::function<void()>& beforeCommit = {},
                                     std::uint64_t maxOutputBytes = kNoOutputLimit);
// From a source (a pipe) into a file; `inputRead`, when given, is called once
// the whole input is read and before the output takes its place.
BrightnessJobOutcome BrightenIntoFileJob(ByteSource& input, const char* outputPath,
                                         std::int32_t redPercent, std::int32_t greenPercent,
                                         std::int32_t bluePercent,
                                         const std::function<void()>& inputRead = {},
                                         std::uint64_t maxOutputBytes = kNoOutputLimit);
// From a source to a sink; bytes may have reached the sink when it fails.
BrightnessJobOutcome BrightenStreamJob(ByteSource& input, ByteSink& output,
                                       std::int32_t redPercent, std::int32_t greenPercent,
                                       std::int32_t bluePercent,
                                       std::uint64_t maxOutputBytes = kNoOutputLimit);

}  // namespace quindle
