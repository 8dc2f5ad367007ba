#pragma once

namespace quindle::tool {

// The tool itself, given its arguments as UTF-8 (WTF-8 on Windows, where
// names may hold unpaired surrogates); returns the exit status.
int ToolMain(int argc, char** argv);

}  // namespace quindle::tool
