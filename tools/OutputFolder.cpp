#include "OutputFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "jobs/TextEscaping.h"

namespace quindle::tool {

std::string PrepareOutputFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
    return "the output folder exists but is not a folder";
  }
  fs::create_directories(folder, error);
  if (error) return "cannot create the output folder: " + error.message();
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return "cannot write into the output folder: " +
           std::error_code(errno, std::generic_category()).message();
  }
  return {};
}

std::string OutputFileIsAFolder(const std::string& output) {
  std::error_code error;
  if (output == "-" || !std::filesystem::is_directory(output, error)) return {};
  return "-o names the output file, but " + Shown(output) +
         " is a folder; to write into a folder, use --output-dir DIR";
}

}  // namespace quindle::tool
