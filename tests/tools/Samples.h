#pragma once

#include <filesystem>
#include <string>

#include "support/TestFiles.h"

namespace quindle::testing {

// A file of the BMP Suite, such as "g/pal8.bmp".
inline std::filesystem::path Suite(const std::string& name) { return DataDir() / "bmpsuite" / name; }

// The 24-bit sample card, 320 x 240.
inline std::filesystem::path Card24() { return SourceDir() / "examples" / "testcard-24.bmp"; }

}  // namespace quindle::testing
