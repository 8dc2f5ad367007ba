#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace quindle::tool {

// Prints "quindle-bmp COMMAND: message" with the usual hint; returns the
// usage status 2.
int UsageError(const CLI::App& command, const std::string& message);

// How a file is named in a message: escaped for the terminal, and "-" as
// "standard input" or "standard output".
std::string InputName(const std::string& path);
std::string OutputName(const std::string& path);

// "quindle-bmp: NAME: text", NAME already as InputName or OutputName gives it.
std::string FileMessage(const std::string& name, const std::string& text);

// Warns once on standard error when the name of a file about to be written
// ends in another image format's extension: the file is a BMP all the same.
void WarnIfForeignExtension(const std::string& outputPath);

}  // namespace quindle::tool
