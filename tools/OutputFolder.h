#pragma once

#include <string>

namespace quindle::tool {

// Makes sure the folder of a batch's results exists and may be written into,
// creating it and any missing parents as `mkdir -p` would. Returns why not,
// or empty.
std::string PrepareOutputFolder(const std::string& folder);

}  // namespace quindle::tool
