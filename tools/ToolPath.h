#pragma once

#include <filesystem>
#include <string>

namespace quindle::tool {

// The tool's paths are UTF-8 (WTF-8 on Windows); std::filesystem would read a
// std::string through the ANSI code page on Windows and lose most names.
std::filesystem::path PathFromUtf8(const std::string& path);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace quindle::tool
