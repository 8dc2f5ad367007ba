#pragma once

#include <filesystem>
#include <string>

namespace quindle::tool {

// The tool's paths are UTF-8 (WTF-8 on Windows); std::filesystem would read a
// std::string through the ANSI code page on Windows and lose most names.
std::filesystem::path PathFromUtf8(const std::string& path);
std::string Utf8FromPath(const std::filesystem::path& path);

// What two names in one folder have in common when they name one file: the
// name itself, and on Windows the name with its letters in upper case, as the
// file system compares them.
std::string FolderEntryKey(const std::string& name);

// Examples of a help text with their paths as this system writes them:
// "scans/*.bmp" becomes "scans\\*.bmp" on Windows.
std::string ExamplesForThisSystem(std::string examples);

}  // namespace quindle::tool
