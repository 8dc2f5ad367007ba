#pragma once

#include <string>

#include "jobs/HeaderReport.h"

namespace quindle {

// The command that re-saves a file the reader refuses as an uncompressed,
// bottom-up BMP with ImageMagick; "-" stands for standard input and output.
std::string ConversionCommand(const std::string& path);

// Why a file does not load, in one line, with the command that fixes it where
// there is one. `status` may differ from the report's: a load can also run
// out of memory.
std::string LoadFailureReason(const HeaderReport& report, LoadStatus status,
                              const std::string& path);

}  // namespace quindle
