#pragma once

#include <string>

#include "bmp/BmpForm.h"
#include "jobs/HeaderReport.h"

namespace quindle {

// The ImageMagick command of this system, found once on PATH: "magick"
// (ImageMagick 7), else "convert" (ImageMagick 6), else empty.
const std::string& ImageMagickCommand();

// The command that re-saves a file as an uncompressed, bottom-up BMP with the
// system's ImageMagick, empty without one; "-" stands for standard input and
// output.
std::string ConversionCommand(const std::string& path);

// Why a file does not load, in one line, with the command that fixes it where
// there is one. `status` may differ from the report's: a load can also run
// out of memory.
std::string LoadFailureReason(const HeaderReport& report, LoadStatus status,
                              const std::string& path);

// The same for the tool's jobs, which read what Load refuses
// when the reading mode reads it: `form` is that mode's verdict.
std::string ReadFailureReason(const HeaderReport& report, LoadStatus status, FormStatus form,
                              const std::string& path);

}  // namespace quindle
