/*
 * Formats the tool's messages for standard error. File names pass through Shown unless they are
 * "-", file messages carry the tool's prefix, and a usage error names the subcommand in both the
 * message and the help hint.
 */
#include "Messages.h"

#include <cstdio>

#include "jobs/ForeignFormat.h"
#include "jobs/TextEscaping.h"

namespace quindle::tool {

int UsageError(const CLI::App& command, const std::string& message) {
  std::fprintf(stderr, "quindle-bmp %s: %s\nRun 'quindle-bmp help %s' for more information.\n",
               command.get_name().c_str(), message.c_str(), command.get_name().c_str());
  return 2;
}

std::string InputName(const std::string& path) {
  return path == "-" ? "standard input" : Shown(path);
}

std::string OutputName(const std::string& path) {
  return path == "-" ? "standard output" : Shown(path);
}

std::string FileMessage(const std::string& name, const std::string& text) {
  return "quindle-bmp: " + name + ": " + text;
}

void WarnIfForeignExtension(const std::string& outputPath) {
  // Standard output has no name, so there is no extension to warn about.
  if (outputPath == "-") return;
  const std::string format = ForeignExtensionFormat(outputPath);
  if (format.empty()) return;
  // Shown is used directly because "-" has already returned.
  std::fprintf(stderr, "%s\n",
               FileMessage(Shown(outputPath), "warning: the name says " + format +
                                                  ", but the file is written as a BMP")
                   .c_str());
}

}  // namespace quindle::tool
