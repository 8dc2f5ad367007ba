#pragma once

#include <string>
#include <vector>

namespace quindle::tool {

// The command a mistyped word most likely meant: the one it begins, or the
// nearest within two edits; empty when none is close.
std::string NearestCommand(const std::string& typed, const std::vector<std::string>& commands);

}  // namespace quindle::tool
