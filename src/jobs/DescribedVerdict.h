#pragma once

#include <cstdint>
#include <vector>

#include "bmp/BmpReader.h"

namespace quindle {

// The described reader's verdict on a file's first bytes (up to the 54 of
// both headers), as ReadHeaders gives it: the jobs take every file it accepts
// through it, and only the others through the reading mode.
LoadStatus JudgeDescribed(const std::vector<std::uint8_t>& start);

}  // namespace quindle
