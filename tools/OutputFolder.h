#pragma once

#include <string>

namespace quindle::tool {

// Makes sure the folder of a batch's results exists and may be written into,
// creating it and any missing parents as `mkdir -p` would. Returns why not,
// or empty.
std::string PrepareOutputFolder(const std::string& folder);

// The usage error for -o naming a folder (the option named the output folder
// in earlier versions), or empty.
std::string OutputFileIsAFolder(const std::string& output);

}  // namespace quindle::tool
