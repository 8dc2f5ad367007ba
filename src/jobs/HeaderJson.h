#pragma once

#include <string>

#include "jobs/HeaderReport.h"

namespace quindle {

// One file's header report as a JSON object: its name, whether it loads and
// why not, both headers field by field, the masks, depth, size, resolution
// and palette size.
std::string HeaderJson(const std::string& path, const HeaderReport& report);

}  // namespace quindle
