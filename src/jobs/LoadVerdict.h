#pragma once

#include <cstdint>
#include <vector>

#include "bmp/BmpReader.h"

namespace quindle {

// Load's verdict on a file's first bytes (up to the 54 of both headers), as
// ReadHeaders gives it: the jobs take every file Load accepts through the
// module's own job, and only the others through the reading mode.
LoadStatus JudgeAsLoad(const std::vector<std::uint8_t>& start);

}  // namespace quindle
