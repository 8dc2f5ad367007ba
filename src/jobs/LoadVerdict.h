#pragma once

#include <cstdint>
#include <vector>

#include "bmp/BmpReader.h"

namespace quindle {

// Load's verdict on a file's first bytes (up to the 54 of both headers), as
// ReadHeaders gives it: the jobs take every file Load accepts through the
// module's own job, and only the others through the reading mode. A short
// OS/2 2.x header (16 to 39 bytes), which Load reads but writes back as a
// 40-byte one, counts as refused (UnsupportedCompression, a form Load does
// not keep), so that the reading mode keeps it.
LoadStatus JudgeAsLoad(const std::vector<std::uint8_t>& start);

}  // namespace quindle
