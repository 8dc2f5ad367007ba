#pragma once

#include <string>
#include <vector>

namespace quindle::tool {

// Windows shells pass `*.bmp` as it was typed, so the tool expands it as a
// POSIX shell would: `*` and `?` in the last part of an argument that is not
// an option stand for the names in that folder that match, in order, names
// beginning with a dot only when the pattern does too; letters match in
// either case, as Windows names do. A pattern that matches nothing stays as
// it was typed, and is then reported as a file that cannot be opened.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments);

}  // namespace quindle::tool
