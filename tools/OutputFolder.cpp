#include "OutputFolder.h"

#if defined(_WIN32)
#include "files/SystemPathWindows.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "ToolPath.h"
#include "jobs/TextEscaping.h"

namespace quindle::tool {
namespace {

namespace fs = std::filesystem;

// The folder as the file functions take it: on Windows absolute and prefixed
// \\?\ when long, since std::filesystem does not add the prefix itself.
fs::path SystemFolder(const std::string& folder) {
#if defined(_WIN32)
  platform::SystemPath system;
  if (!platform::ToSystemPath(folder.c_str(), system)) return system.path;
#endif
  return PathFromUtf8(folder);
}

// Whether files can be made in the folder, before any work is done. Windows
// decides that by the folder's access list when a file is created, so there
// the first output reports it.
std::error_code WritableFolder([[maybe_unused]] const fs::path& folder) {
#if !defined(_WIN32)
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return std::error_code(errno, std::generic_category());
  }
#endif
  return {};
}

}  // namespace

std::string PrepareOutputFolder(const std::string& folder) {
  const fs::path path = SystemFolder(folder);
  std::error_code error;
  if (fs::exists(path, error) && !fs::is_directory(path, error)) {
    return "the output folder exists but is not a folder";
  }
  fs::create_directories(path, error);
  if (error) return "cannot create the output folder: " + error.message();
  if (const std::error_code denied = WritableFolder(path)) {
    return "cannot write into the output folder: " + denied.message();
  }
  return {};
}

std::string OutputFileIsAFolder(const std::string& output) {
  std::error_code error;
  if (output == "-" || !fs::is_directory(SystemFolder(output), error)) return {};
  return "-o names the output file, but " + Shown(output) +
         " is a folder; to write into a folder, use --output-dir DIR";
}

}  // namespace quindle::tool
