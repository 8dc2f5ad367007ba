/*
 * Opens a command-line input on POSIX. "-" reads standard input without owning it, and any other
 * path is opened read-only and closed by the destructor. A failed open or a folder is recorded for
 * the message and leaves no stream.
 */
#include "InputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quindle::tool {

bool CanReadTwice(const std::string& path) {
  struct stat status = {};
  // A path that stat cannot inspect, such as a missing one, counts as readable twice.
  if (stat(path.c_str(), &status) != 0) return true;
  return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

InputStream::InputStream(const std::string& path) : path_(path) {
  if (path == "-") {
    descriptor_ = STDIN_FILENO;
  } else {
    descriptor_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    owned_ = descriptor_ >= 0;
    if (descriptor_ < 0) {
      openFailure_.openError = std::error_code(errno, std::generic_category());
      return;
    }
  }
  struct stat status = {};
  if (fstat(descriptor_, &status) == 0 && S_ISDIR(status.st_mode)) {
    openFailure_.folder = true;
    return;
  }
  peeked_ = std::make_unique<PeekedInput>(descriptor_);
}

}  // namespace quindle::tool
