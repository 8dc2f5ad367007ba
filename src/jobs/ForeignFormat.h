#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quindle {

// The name of the image format (or other well-known kind of file) whose
// signature the first bytes of a file carry, such as "PNG" or "JPEG"; empty
// when none is recognised.
std::string ForeignFormatName(std::span<const std::uint8_t> firstBytes);

// Whether a file name ends in the extension of another image format (.png,
// .jpg, ...), so that a BMP written there would be misnamed; gives the
// format's name, or empty.
std::string ForeignExtensionFormat(const std::string& path);

}  // namespace quindle
