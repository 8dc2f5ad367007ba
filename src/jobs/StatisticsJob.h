#pragma once

#include <cstdint>
#include <optional>
#include <system_error>

#include "bmp/BmpForm.h"
#include "bmp/BmpReader.h"
#include "bmp/PixelTally.h"
#include "files/ByteSource.h"

namespace quindle {

// How one statistics pass of the tool and the doors ended.
struct StatisticsJobOutcome {
  LoadStatus load = LoadStatus::CannotOpen;  // Load's verdict on the headers
  FormStatus form = FormStatus::ReadError;   // the reading mode's, when Load refuses
  bool keptForm = false;                     // read by the reading mode
  std::error_code openError;                 // why the input could not be opened or read
  std::int32_t width = 0;
  std::int32_t height = 0;                   // rows, positive
  PixelTally tally;

  bool Read() const { return load == LoadStatus::Loaded || form == FormStatus::Read; }
  bool Succeeded() const { return Read() && !openError; }
};

// Counts the colours of every file the brightness job reads, decoded from
// the rows that job maps, in file order and in the same fixed memory: what a
// balance is chosen from. `point`, when given, asks for the colour there.
StatisticsJobOutcome MeasureStreamJob(ByteSource& input, std::optional<PixelPoint> point = {});
StatisticsJobOutcome MeasureFileJob(const char* inputPath, std::optional<PixelPoint> point = {});

}  // namespace quindle
